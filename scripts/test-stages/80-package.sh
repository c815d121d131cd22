# What a user and a downstream project get: the installed tree, a consumer project built
# against it, the manual page, the .tar.gz and .deb (the .deb installed and run through a pipe,
# then removed again), and the Windows .zip from a cross build. A part whose tools or rights
# the machine lacks is skipped with the reason, and then the stage counts as skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$root/build/package
build=$work/build
prefix=$work/root
packages=$work/packages
skipped=()

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

skip() {
  echo "skipped: $*"
  skipped+=("$*")
}

# Every file that an install puts in place, relative to its prefix, and nothing else.
expected_files() {
  printf '%s\n' bin/snes-color include/snes_color.hpp \
    share/cmake/snes_color/snes_colorConfig.cmake \
    share/cmake/snes_color/snes_colorConfigVersion.cmake \
    share/cmake/snes_color/snes_colorTargets.cmake share/man/man1/snes-color.1
}

expect_files() { # WHAT: the file list on standard input must be expected_files
  local what=$1 actual
  actual=$(sort)
  [[ $actual == "$(expected_files)" ]] ||
    fail "$what holds other files than expected:"$'\n'"$actual"
}

# The one package file matching a pattern under $packages.
package_file() {
  local matches=("$packages"/$1)
  ((${#matches[@]} == 1)) && [[ -f ${matches[0]} ]] || fail "expected one package $1 in $packages"
  echo "${matches[0]}"
}

expect_no_man_warnings() { # PAGE
  local width warnings
  for width in 80 60; do
    warnings=$(MANWIDTH=$width man --warnings -l "$1" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man --warnings at width $width on $1:"$'\n'"$warnings"
  done
  MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q '^EXIT STATUS' || fail "$1 does not render"
}

field() { dpkg-deb --field "$deb" "$1"; } # FIELD of the .deb

menu=$'What conversion type do you want?\n 1 - RGB to SNES\n 2 - SNES to RGB\n\n'

# PROGRAM: the program's output through a pipe, byte for byte, for one conversion each way, and
# the whole table of conversations from the pipe test.
expect_converts() {
  local program=$1
  cmp <(printf '1\n255\n0\n0\n' | "$program") <(printf '%s' "$menu" \
    $'\n\nEnter Red: \n\nEnter Green: \n\nEnter Blue: \n\nSnes Color = 1F00\n') ||
    fail "$program: RGB to SNES through a pipe"
  cmp <(printf '2\n1F00\n' | "$program") \
    <(printf '%s' "$menu" $'\n\nEnter Snes Color: Red - 248\nGreen - 0\nBlue - 0\n') ||
    fail "$program: SNES to RGB through a pipe"
  "$build/tests/program_pipe_test" --gtest_brief=1 "$program" || fail "$program: pipe test"
}

consumer() { # NAME CMAKE-ARGUMENTS...: configures, builds and runs tests/consumer
  local dir=$work/$1
  shift
  cmake -S "$root/tests/consumer" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.log" ||
    { cat "$dir.log"; fail "configuring the consumer ($dir)"; }
  cmake --build "$dir" || fail "building the consumer ($dir)"
  "$dir/consumer" || fail "the consumer ($dir) reports an error"
}

rm -rf "$work"
mkdir -p "$work"

echo "--- build, install into $prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSNES_COLOR_WARNINGS_AS_ERRORS=ON
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"
(cd "$prefix" && find . -type f -printf '%P\n') | expect_files "the installed tree"
expect_converts "$prefix/bin/snes-color"

echo "--- consumer against the installed tree, and through FetchContent"
consumer consumer-installed -DCMAKE_PREFIX_PATH="$prefix"
grep -qx "snes_color_DIR:PATH=$prefix/share/cmake/snes_color" "$work/consumer-installed/CMakeCache.txt" ||
  fail "the consumer did not find the package in $prefix"
consumer consumer-fetched -DSNES_COLOR_SOURCE_DIR="$root"

echo "--- manual page"
expect_no_man_warnings "$prefix/share/man/man1/snes-color.1"

echo "--- .tar.gz and .deb"
(cd "$build" && cpack -G "TGZ;DEB" -B "$packages")
tarball=$(package_file 'snes-color-*-Linux.tar.gz')
top=$(basename "$tarball" .tar.gz)
tar tzf "$tarball" | grep -v '/$' | sed "s|^$top/||" | expect_files "$tarball"
deb=$(package_file 'snes-color_*.deb')
dpkg-deb --fsys-tarfile "$deb" | tar t | grep -v '/$' | sed 's|^\./usr/||' | expect_files "$deb"
dpkg-deb --info "$deb"
[[ $(field Package) == snes-color ]] || fail "package name"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture"
[[ $(field Section) == graphics ]] || fail "section"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer"
[[ -n $(field Description) ]] || fail "description"
# The program loads libc alone, so that is all the package may need.
[[ $(field Depends) =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || fail "depends: $(field Depends)"

echo "--- installing the .deb"
status=$(dpkg-query -W -f='${db:Status-Status}' snes-color 2>/dev/null || true)
if ((EUID != 0)); then
  skip "installing the .deb with dpkg needs root"
elif [[ -n $status && $status != not-installed ]]; then
  skip "a snes-color package is already on this machine ($status); it is left alone"
elif [[ -e /usr/bin/snes-color ]]; then
  skip "/usr/bin/snes-color exists outside any package; it is left alone"
else
  trap 'dpkg --purge snes-color >/dev/null' EXIT
  dpkg --install "$deb"
  [[ $(command -v snes-color) == /usr/bin/snes-color ]] || fail "snes-color is not on the PATH"
  expect_converts /usr/bin/snes-color
  [[ $(printf '1 255 0 0\n' | snes-color | sed -n 's/^Snes Color = //p') == 1F00 ]] ||
    fail "the script example"
  if grep -Eqs '^path-exclude=?/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    skip "dpkg on this machine is set to drop manual pages, so the installed page is not checked"
  else
    [[ $(man -w snes-color) == /usr/share/man/man1/snes-color.1 ]] || fail "man does not find the page"
    expect_no_man_warnings /usr/share/man/man1/snes-color.1
  fi
  consumer consumer-system
  grep -qx 'snes_color_DIR:PATH=/usr/share/cmake/snes_color' "$work/consumer-system/CMakeCache.txt" ||
    fail "the consumer did not find the package under /usr"
  trap - EXIT
  dpkg --purge snes-color
  [[ ! -e /usr/bin/snes-color && ! -e /usr/include/snes_color.hpp ]] || fail "dpkg --purge left files"
fi

echo "--- Windows .zip"
compiler=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
if [[ -f cmake/mingw-w64-x86_64.cmake ]]; then
  cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
else
  cross=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER="$compiler")
fi
if [[ -z $compiler ]]; then
  skip "the cross compiler x86_64-w64-mingw32-g++ is not installed"
else
  cmake -S . -B "$work/mingw" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSNES_COLOR_BUILD_TESTS=OFF \
    -DSNES_COLOR_WARNINGS_AS_ERRORS=ON "${cross[@]}"
  cmake --build "$work/mingw"
  (cd "$work/mingw" && cpack -G ZIP -B "$packages")
  zip=$(package_file 'snes-color-*-win64.zip')
  top=$(basename "$zip" .zip)
  [[ $(cmake -E tar tf "$zip" | grep -v '/$') == "$top/bin/snes-color.exe" ]] ||
    fail "$zip holds other files than $top/bin/snes-color.exe"
  (cd "$work" && cmake -E tar xf "$zip")
  file "$work/$top/bin/snes-color.exe" | grep -q 'PE32+ executable (console) x86-64' ||
    fail "$top/bin/snes-color.exe is not a 64-bit Windows console program"
fi

ls -l "$packages"/*.*
if ((${#skipped[@]})); then
  printf 'skipped: %s\n' "${skipped[@]}"
  exit 77
fi
