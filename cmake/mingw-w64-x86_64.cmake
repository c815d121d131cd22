# Cross-builds the 64-bit Windows executable on Linux with mingw-w64 (on Debian:
# g++-mingw-w64-x86-64-posix):
#
#   cmake -B build/mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# or the `mingw` preset. The program is then dialogue/snes-color.exe in the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SNES_COLOR_MINGW_TRIPLE x86_64-w64-mingw32)
# Debian names the compiler after its thread model; other systems ship only the plain name.
find_program(CMAKE_CXX_COMPILER NAMES ${SNES_COLOR_MINGW_TRIPLE}-g++-posix
                                      ${SNES_COLOR_MINGW_TRIPLE}-g++ REQUIRED)

# Libraries and headers come only from the cross environment, programs only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SNES_COLOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
