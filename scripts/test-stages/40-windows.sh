# The Windows executable, cross-built with mingw-w64: the preset that builds it, then its tests
# under wine (which build their own from the same toolchain file, so they see the current source).
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump /usr/lib/wine/wine64; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (Debian: g++-mingw-w64-x86-64-posix, wine64)"
    exit 77
  fi
done
cmake --workflow --preset mingw --fresh && exec cmake --workflow --preset windows --fresh
