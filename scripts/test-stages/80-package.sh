# What a user and a downstream project get: the installed tree, a consumer project built
# against it, the manual pages, the two Debian packages (checked by lintian, installed and each
# program run through pipes, then removed again), the .tar.gz of fully static programs run in an empty
# root, and the Windows .zip from a cross build. A part whose tools or rights the machine lacks
# is skipped with the reason, and then the stage counts as skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=${SNES_COLOR_PACKAGE_WORK:-$root/build/package} # or a folder of the caller's own
build=$work/build   # the .deb and the installed tree, linked as Debian wants it
static=$work/static # the .tar.gz, its programs linked fully statically
prefix=$work/root
packages=$work/packages
skipped=()
# The programs, each a binary, a manual page and a run that shows it works (expect_runs).
programs=(snes-color snes-palette snes-tiles snes-sprites)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

skip() {
  echo "skipped: $*"
  skipped+=("$*")
}

# The files of each install and package, relative to its prefix (or to /usr for a .deb).
development_files() {
  printf '%s\n' include/snes_color.hpp share/cmake/snes_color/snes_colorConfig.cmake \
    share/cmake/snes_color/snes_colorConfigVersion.cmake share/cmake/snes_color/snes_colorTargets.cmake
}
program_files() {
  printf 'bin/%s\n' "${programs[@]}"
  printf 'share/man/man1/%s.1.gz\n' "${programs[@]}"
}
tree_files() { # the installed tree and the .tar.gz
  program_files
  development_files
  echo share/doc/snes-color/LICENSE
}
debian_files() { # PACKAGE: what Debian asks of every package
  printf '%s\n' "share/doc/$1/changelog.gz" "share/doc/$1/copyright"
}
snes_color_deb_files() {
  program_files
  debian_files snes-color
  echo share/lintian/overrides/snes-color
}
development_deb_files() {
  development_files
  debian_files libsnes-color-dev
}
zip_files() {
  echo LICENSE.txt
  printf 'bin/%s.exe\n' "${programs[@]}"
  printf '%s.txt\n' "${programs[@]}"
}

expect_files() { # WHAT EXPECTED: the file list on standard input must be that of EXPECTED
  local what=$1 actual expected
  actual=$(LC_ALL=C sort)
  expected=$("$2" | LC_ALL=C sort)
  [[ $actual == "$expected" ]] ||
    fail "$what holds other files than expected:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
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

expect_man_finds() { # DIRECTORY [MAN-OPTIONS...]: man finds every page in DIRECTORY/man1
  local directory=$1 page
  shift
  for page in "${programs[@]}"; do
    [[ $(man "$@" -w "$page") == "$directory/man1/$page.1.gz" ]] ||
      fail "man $* -w $page does not find $directory/man1/$page.1.gz"
  done
}

field() { dpkg-deb --field "$1" "$2"; } # DEB FIELD

any_exists() { # PATH...: whether any of the paths exists
  local path
  for path; do
    [[ -e $path ]] && return 0
  done
  return 1
}

menu=$'What conversion type do you want?\n 1 - RGB to SNES\n 2 - SNES to RGB\n\n'

# COMMAND...: snes-color's output through a pipe, byte for byte, for one conversion each way,
# and the whole table of conversations from the pipe test. The command is a path, or a path
# with the words that run it, such as an empty root's.
expect_converts() {
  cmp <(printf '1\n255\n0\n0\n' | "$@") <(printf '%s' "$menu" \
    $'\n\nEnter Red: \n\nEnter Green: \n\nEnter Blue: \n\nSnes Color = 1F00\n') ||
    fail "$*: RGB to SNES through a pipe"
  cmp <(printf '2\n1F00\n' | "$@") \
    <(printf '%s' "$menu" $'\n\nEnter Snes Color: Red - 248\nGreen - 0\nBlue - 0\n') ||
    fail "$*: SNES to RGB through a pipe"
  "$build/tests/dialogue/program_pipe_test" --gtest_brief=1 "$@" || fail "$*: pipe test"
}

# COMMAND...: snes-palette's output through a pipe, byte for byte, for a GIMP palette of red.
expect_palette_converts() {
  cmp <(printf 'GIMP Palette\n255 0 0\n' | "$@" --from gpl) <(printf '001F\n') ||
    fail "$*: a GIMP palette to words through a pipe"
}

# COMMAND...: snes-tiles' decoding of 16 tiles of 2 bpp to a sheet through a pipe, and the sheet
# encoded again through a pipe, which gives back the same bytes.
tiles_data=$work/tiles.bin
expect_tiles_convert() {
  cmp <("$@" --decode -q -b 2 <"$tiles_data" | "$@" -q -b 2 --keep-indices --no-dedup -t -) \
    "$tiles_data" || fail "$*: tiles to a sheet and back through pipes"
}

# COMMAND...: snes-sprites' conversion of a sheet through a pipe (the 16 tiles of 2 bpp decoded
# by the build's snes-tiles, 128x8 pixels of four greys, cut into frames of 16x8), its table of
# metasprites and its tile data the bytes that the build's own snes-sprites writes of it.
sprites_sheet=$work/sheet.png
sprites_table=$work/sheet.table
sprites_tiles=$work/sheet.chr
expect_sprites_convert() {
  cmp <("$@" -q --frame 16x8 --origin 8,7 -s - <"$sprites_sheet") "$sprites_table" ||
    fail "$*: a sheet to metasprites through a pipe"
  cmp <("$@" -q --frame 16x8 --origin 8,7 -t - - <"$sprites_sheet") "$sprites_tiles" ||
    fail "$*: a sheet to tile data through a pipe"
}

# PROGRAM COMMAND...: the run of expect_converts, expect_palette_converts,
# expect_tiles_convert or expect_sprites_convert that PROGRAM answers, through COMMAND.
expect_runs() {
  local program=$1
  shift
  case $program in
    snes-color) expect_converts "$@" ;;
    snes-palette) expect_palette_converts "$@" ;;
    snes-tiles) expect_tiles_convert "$@" ;;
    snes-sprites) expect_sprites_convert "$@" ;;
    *) fail "no run to check $program by" ;;
  esac
}

# DIRECTORY PREFIX...: every program of DIRECTORY run as expect_runs runs it, each through
# the words PREFIX and then the program's path.
expect_all_run() {
  local directory=$1 program
  shift
  for program in "${programs[@]}"; do
    expect_runs "$program" "$@" "$directory/$program"
  done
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
# Every byte value once, LF, CR and Ctrl-Z among them.
for ((byte = 0; byte < 256; ++byte)); do
  printf "\\x$(printf %02x $(((byte * 37 + 11) & 255)))"
done >"$tiles_data"

echo "--- build, install into $prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSNES_COLOR_WARNINGS_AS_ERRORS=ON
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"
(cd "$prefix" && find . -type f -printf '%P\n') | expect_files "the installed tree" tree_files
# The sheet and what the build's snes-sprites makes of it, which every other build must make too.
"$build/tiles/snes-tiles" --decode -q -b 2 <"$tiles_data" >"$sprites_sheet"
"$build/sprites/snes-sprites" -q --frame 16x8 --origin 8,7 -s "$sprites_table" -t "$sprites_tiles" \
  "$sprites_sheet"
[[ $(wc -c <"$sprites_table") -gt 8 && $(wc -c <"$sprites_tiles") -gt 0 ]] ||
  fail "snes-sprites made nothing of the sheet"
expect_all_run "$prefix/bin"

echo "--- consumer against the installed tree, and through FetchContent"
consumer consumer-installed -DCMAKE_PREFIX_PATH="$prefix"
grep -qx "snes_color_DIR:PATH=$prefix/share/cmake/snes_color" "$work/consumer-installed/CMakeCache.txt" ||
  fail "the consumer did not find the package in $prefix"
consumer consumer-fetched -DSNES_COLOR_SOURCE_DIR="$root"

echo "--- manual pages"
for program in "${programs[@]}"; do
  expect_no_man_warnings "$prefix/share/man/man1/$program.1.gz"
done
expect_man_finds "$prefix/share/man" -M "$prefix/share/man"

echo "--- the .deb packages"
(cd "$build" && cpack -G DEB -B "$packages")
deb=$(package_file 'snes-color_*.deb')
dev_deb=$(package_file 'libsnes-color-dev_*.deb')
deb_files() { dpkg-deb --fsys-tarfile "$1" | tar t | grep -v '/$' | sed 's|^\./usr/||'; } # DEB
deb_files "$deb" | expect_files "$deb" snes_color_deb_files
deb_files "$dev_deb" | expect_files "$dev_deb" development_deb_files
dpkg-deb --info "$deb"
dpkg-deb --info "$dev_deb"
for package in "$deb" "$dev_deb"; do
  [[ $(field "$package" Priority) == optional ]] || fail "priority of $package"
  [[ $(field "$package" Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer of $package"
  # A synopsis, and a long description under it.
  (($(field "$package" Description | wc -l) > 2)) || fail "description of $package"
done
[[ $(field "$deb" Package) == snes-color ]] || fail "package name of $deb"
[[ $(field "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "architecture of $deb"
[[ $(field "$deb" Section) == graphics ]] || fail "section of $deb"
# The programs load libc alone, so that is all the package may need.
[[ $(field "$deb" Depends) =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || fail "depends of $deb: $(field "$deb" Depends)"
[[ $(field "$dev_deb" Package) == libsnes-color-dev ]] || fail "package name of $dev_deb"
[[ $(field "$dev_deb" Architecture) == all ]] || fail "architecture of $dev_deb"
[[ $(field "$dev_deb" Section) == libdevel ]] || fail "section of $dev_deb"
# The core is header-only: its package needs nothing at all.
[[ -z $(field "$dev_deb" Depends) ]] || fail "depends of $dev_deb: $(field "$dev_deb" Depends)"
for package in "$deb" "$dev_deb"; do
  dpkg-deb --fsys-tarfile "$package" | tar xO --wildcards './usr/share/doc/*/changelog.gz' |
    gzip -dc | dpkg-parsechangelog -l- -SVersion | grep -qx "$(field "$package" Version)" ||
    fail "the changelog of $package has no entry for its version"
done

echo "--- lintian"
if ! command -v lintian >/dev/null; then
  skip "lintian is not installed, so the .deb packages are not checked by it"
else
  lintian --version
  # Info tags may stay; an error or a warning fails the stage.
  status=0
  report=$(lintian --display-info --fail-on error,warning "$deb" "$dev_deb" 2>&1) || status=$?
  if [[ -n $report ]]; then
    echo "$report"
  fi
  if ((status != 0)) || grep -q '^[EW]: ' <<<"$report"; then
    fail "lintian reports errors or warnings on the .deb packages (status $status)"
  fi
  # What the package overrides, with its reason, shown rather than hidden.
  overridden=$(lintian --show-overrides "$deb" "$dev_deb" 2>/dev/null | grep '^O: ' || true)
  echo "lintian: no error, no warning; overridden in the package: ${overridden:-nothing}"
fi

echo "--- installing the .deb packages"
installed=()
for name in snes-color libsnes-color-dev; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || true)
  if [[ -n $status && $status != not-installed ]]; then
    installed+=("$name ($status)")
  fi
done
if ((EUID != 0)); then
  skip "installing the .deb packages with dpkg needs root"
elif ((${#installed[@]})); then
  skip "already on this machine, left alone: ${installed[*]}"
elif any_exists /usr/include/snes_color.hpp "${programs[@]/#//usr/bin/}"; then
  skip "snes-color's files exist in /usr outside any package; they are left alone"
else
  trap 'dpkg --purge snes-color libsnes-color-dev >/dev/null' EXIT
  # The -dev package first, on its own: it needs nothing, not even the programs.
  dpkg --install "$dev_deb"
  consumer consumer-system
  grep -qx 'snes_color_DIR:PATH=/usr/share/cmake/snes_color' "$work/consumer-system/CMakeCache.txt" ||
    fail "the consumer did not find the package under /usr"
  dpkg --install "$deb"
  # The installed files themselves, not whichever copy comes first on the PATH (one in
  # /usr/local/bin would hide them).
  for program in "${programs[@]}"; do
    [[ -x /usr/bin/$program ]] || fail "the package did not install /usr/bin/$program"
  done
  expect_all_run /usr/bin
  [[ $(printf '1 255 0 0\n' | /usr/bin/snes-color | sed -n 's/^Snes Color = //p') == 1F00 ]] ||
    fail "the script example"
  if grep -Eqs '^path-exclude=?/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    skip "dpkg on this machine is set to drop manual pages, so the installed pages are not checked"
  else
    expect_man_finds /usr/share/man
    for program in "${programs[@]}"; do
      expect_no_man_warnings "/usr/share/man/man1/$program.1.gz"
    done
  fi
  trap - EXIT
  dpkg --purge snes-color libsnes-color-dev
  for file in "${programs[@]/#//usr/bin/}" /usr/include/snes_color.hpp \
    /usr/share/cmake/snes_color /usr/share/doc/snes-color /usr/share/doc/libsnes-color-dev; do
    [[ ! -e $file ]] || fail "dpkg --purge left $file"
  done
fi

echo "--- the .tar.gz of static programs"
cmake -S . -B "$static" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSNES_COLOR_WARNINGS_AS_ERRORS=ON \
  -DSNES_COLOR_STATIC=ON -DSNES_COLOR_BUILD_TESTS=OFF
cmake --build "$static"
(cd "$static" && cpack -G TGZ -B "$packages")
tarball=$(package_file 'snes-color-*-Linux.tar.gz')
top=$(basename "$tarball" .tar.gz)
tar tzf "$tarball" | grep -v '/$' | sed "s|^$top/||" | expect_files "$tarball" tree_files
(cd "$work" && tar xzf "$tarball")
for program in "${programs[@]}"; do
  file "$work/$top/bin/$program" | grep -q 'statically linked' ||
    fail "$top/bin/$program is not statically linked: $(file -b "$work/$top/bin/$program")"
done
expect_all_run "$work/$top/bin"
# Run where nothing else is: a root folder that holds the program alone, so no library, loader
# or configuration file of this machine's can help it.
if unshare -r true 2>/dev/null; then
  isolate=("$(command -v unshare)" -r --root)
elif ((EUID == 0)); then
  isolate=("$(command -v chroot)")
else
  isolate=()
  skip "neither unshare -r (user namespaces) nor chroot (root) is available," \
    "so the static programs are not run in an empty root"
fi
if ((${#isolate[@]})); then
  for program in "${programs[@]}"; do
    mkdir "$work/empty-$program"
    cp "$work/$top/bin/$program" "$work/empty-$program/"
    [[ $(ls -A "$work/empty-$program") == "$program" ]] || fail "$work/empty-$program is not empty"
  done
  for program in "${programs[@]}"; do
    expect_runs "$program" "${isolate[@]}" "$work/empty-$program" "/$program"
  done
  echo "the static programs run in an empty root (${isolate[*]})"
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
  cmake -E tar tf "$zip" | grep -v '/$' | sed "s|^$top/||" | expect_files "$zip" zip_files
  (cd "$work" && cmake -E tar xf "$zip")
  for program in "${programs[@]}"; do
    file "$work/$top/bin/$program.exe" | grep -q 'PE32+ executable (console) x86-64' ||
      fail "$top/bin/$program.exe is not a 64-bit Windows console program"
    # The manual page as text: its own name line, every line ending in CR LF, ASCII only.
    page=$work/$top/$program.txt
    grep -q "^       $program - " "$page" || fail "$top/$program.txt is not the page of $program"
    ! grep -qv $'\r$' "$page" || fail "$top/$program.txt has a line that does not end in CR LF"
    ! LC_ALL=C grep -q '[^ -~'$'\r\t'']' "$page" || fail "$top/$program.txt holds bytes beyond ASCII"
  done
  # The packaged converters themselves, run once, where wine is there to run them (snes-color's
  # console is tested under wine by the windows stage).
  if [[ -x /usr/lib/wine/wine64 ]]; then
    wine=(env WINEPREFIX="$work/wineprefix" WINEDEBUG=-all /usr/lib/wine/wine64)
    for program in "${programs[@]:1}"; do
      expect_runs "$program" "${wine[@]}" "$work/$top/bin/$program.exe"
    done
  else
    skip "wine (/usr/lib/wine/wine64) is not installed to run the packaged programs"
  fi
fi

ls -l "$packages"/*.*
if ((${#skipped[@]})); then
  printf 'skipped: %s\n' "${skipped[@]}"
  exit 77
fi
