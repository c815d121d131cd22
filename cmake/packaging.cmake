# Packages made by CPack from the install rules:
# - on Linux, two Debian packages, split as Debian splits them: snes-color with the programs and
#   their manual pages, libsnes-color-dev with the core's header and CMake package;
# - on Linux with SNES_COLOR_STATIC, a .tar.gz of the whole installed tree, its programs linked
#   fully statically so that they start on any Linux. Debian wants its packages linked
#   dynamically, so the .deb and the .tar.gz come from two builds;
# - on Windows, a .zip with the programs, their manual pages as text and the licence, since
#   users of the core take it from source.
set(SNES_COLOR_PACKAGE_MAINTAINER "snes-color maintainers <maintainers@users.noreply.c-seed-8d8d3e31.example>"
    CACHE STRING "Maintainer named in the packages, as 'Name <address>'")

set(CPACK_PACKAGE_NAME snes-color)
set(CPACK_PACKAGE_VENDOR "snes-color maintainers")
set(CPACK_PACKAGE_CONTACT ${SNES_COLOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts colours, palettes, pictures and sprite sheets between RGB and SNES formats")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL runtime licence)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(SNES_COLOR_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME snes-color)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
  # The programs are linked to load libc alone, so dpkg-shlibdeps finds libc6 as the one
  # dependency, with the version that the build machine's libc requires.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
  # One string: separate arguments to set() would make a list, and CPack would join it with ';'.
  string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
         "convert colours, palettes, pictures and sprites to and from SNES formats\n"
         "The Super Nintendo holds a colour as a 16-bit word with five bits each of\n"
         "red, green and blue (BGR555), a picture as 8x8 tiles, a tile map and\n"
         "sub-palettes, and a character as objects of its tiles. Four programs\n"
         "convert between those and what image editors use:\n"
         " * snes-color asks which way to convert, reads one RGB colour (three\n"
         "   components, 0 to 255) or one colour word, and prints the other\n"
         "   notation. The word is shown and read as four hexadecimal digits with\n"
         "   its low byte first, as it lies in the console's memory.\n"
         " * snes-palette converts a whole palette, up to 65,536 colours, between\n"
         "   GIMP, JASC-PAL, RIFF and Adobe palettes, hex lists, indexed PNG\n"
         "   images, assembler and C source, and raw CGRAM data as the console\n"
         "   loads it and emulators dump it.\n"
         " * snes-tiles makes a PNG picture into tile data (2, 4 or 8 bpp, or mode\n"
         "   7), a tile map and a palette, its tiles found once however flipped and\n"
         "   its colours packed into the fewest sub-palettes; and turns tile data\n"
         "   from a ROM or a VRAM dump back into a picture to edit.\n"
         " * snes-sprites makes a PNG sprite sheet into the objects' tile data,\n"
         "   their palette and a table of metasprites (bin, ca65 or C), each frame\n"
         "   covered by the fewest objects of the screen's two sizes, the objects\n"
         "   stored once however flipped and their colours packed into the fewest\n"
         "   sub-palettes.\n")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libsnes-color-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # A header and CMake files: the same on every architecture, and needing nothing at all.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE all)
  string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
         "C++20 header for SNES colour words (BGR555), with its CMake package\n"
         "The colour core of snes-color and snes-palette, for programs of your own:\n"
         "packing an RGB colour into the Super Nintendo's 16-bit colour word,\n"
         "truncated or rounded, unpacking it again (to 0..248 or to the full range\n"
         "0..255) and swapping its bytes. It is header-only and everything in it is\n"
         "constexpr.\n"
         "\n"
         "In CMake: find_package(snes_color) and link snes_color::snes_color.")

  # What Debian asks of every package: the licence as a machine-readable copyright file and
  # the history as changelog.gz, in the package's own documentation folder. They are made from
  # LICENSE and packaging/debian/changelog, and installed only into the packages (a plain
  # `cmake --install` leaves them out; asking for a component by name brings them).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE snes_color_licence)
  if(NOT snes_color_licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: a line 'Copyright (c) YEAR HOLDER' and then the terms expected")
  endif()
  set(SNES_COLOR_COPYRIGHT "${CMAKE_MATCH_1}")
  # The terms as a field's continuation lines: each indented by a space, an empty one as " .".
  string(REPLACE "\n\n" "\n.\n" SNES_COLOR_LICENSE_TERMS "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " SNES_COLOR_LICENSE_TERMS " ${SNES_COLOR_LICENSE_TERMS}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
                 ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
  unset(snes_color_licence)

  # A release without its entry in the changelog would ship the previous release's history.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog snes_color_release LIMIT_COUNT 1)
  if(NOT snes_color_release MATCHES "^snes-color \\(([^)]+)\\) "
     OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/debian/changelog: its first entry is not for version "
                        "${PROJECT_VERSION}: add one")
  endif()
  unset(snes_color_release)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
            ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMAND ${SNES_COLOR_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(snes_color_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} COMPONENT runtime
          EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}
          COMPONENT development EXCLUDE_FROM_ALL)
  # The lintian tags that the package earns on purpose, each with its reason in the file.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/snes-color.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} COMPONENT runtime EXCLUDE_FROM_ALL)
endif()

include(CPack)
