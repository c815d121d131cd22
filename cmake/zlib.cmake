# zlib for the PNG readers and writers: the CRC-32 of every chunk, inflate and deflate. Linked
# statically, so that the program still loads only the C library at run time and the Windows
# executable needs no zlib1.dll: on Debian the libz.a of zlib1g-dev, in the Windows cross
# build that of libz-mingw-w64-dev (found under the toolchain's CMAKE_FIND_ROOT_PATH).
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# A shared zlib found instead (an import library, or a ZLIB_LIBRARY given by hand) would make
# the program load it: refuse it here rather than ship it.
foreach(snes_color_zlib_library IN ITEMS ${ZLIB_LIBRARY_RELEASE} ${ZLIB_LIBRARY_DEBUG} ${ZLIB_LIBRARY})
  if(snes_color_zlib_library MATCHES "\\.(so|dll|dylib)(\\.|$)|\\.dll\\.a$")
    message(FATAL_ERROR "zlib must be linked statically (libz.a), found ${snes_color_zlib_library}; "
                        "install zlib1g-dev (libz-mingw-w64-dev for Windows) or set ZLIB_LIBRARY")
  endif()
endforeach()
unset(snes_color_zlib_library)
