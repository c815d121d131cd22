# How a program of this project is built and linked. The program uses nothing of the C++
# runtime library: no exceptions, no run-time type information. So it is not made to load it,
# since loading libstdc++ costs more than a whole run. On Windows the runtime is linked in, so
# that the executable runs on its own on a stock system.
add_library(snes_color_program_options INTERFACE)
if(NOT MSVC)
  target_compile_options(snes_color_program_options INTERFACE -fno-exceptions -fno-rtti)
endif()
if(MINGW)
  target_link_options(snes_color_program_options INTERFACE -static)
elseif(SNES_COLOR_STATIC)
  # Linked fully statically, a Linux program starts on any distribution of its architecture,
  # whatever its C library and however old. glibc links statically in full here: the programs
  # call nothing that loads modules at run time (no name service, iconv or locales).
  if(APPLE OR WIN32)
    message(FATAL_ERROR "SNES_COLOR_STATIC is for Linux; the Windows build is always static")
  endif()
  if(SNES_COLOR_SANITIZE)
    message(FATAL_ERROR "SNES_COLOR_STATIC and SNES_COLOR_SANITIZE exclude each other: "
                        "the sanitizers' runtime cannot be linked statically")
  endif()
  target_link_options(snes_color_program_options INTERFACE -static)
elseif(NOT WIN32 AND NOT APPLE)
  # GCC's helpers (a bit count on a processor without its instruction, say) come from the static
  # libgcc, so that a program does not load libgcc_s for them.
  target_link_options(snes_color_program_options INTERFACE LINKER:--as-needed
                      $<$<CXX_COMPILER_ID:GNU>:-static-libgcc>)
endif()
