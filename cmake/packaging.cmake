# Packages made by CPack from the install rules: on Linux a .tar.gz and a Debian package with
# everything that is installed; on Windows a .zip with the program alone, since the manual page
# is not installed there and users of the core take it from source.
set(SNES_COLOR_PACKAGE_MAINTAINER "snes-color maintainers <maintainers@users.noreply.c-seed-8d8d3e31.example>"
    CACHE STRING "Maintainer named in the packages, as 'Name <address>'")

set(CPACK_PACKAGE_NAME snes-color)
set(CPACK_PACKAGE_VENDOR "snes-color maintainers")
set(CPACK_PACKAGE_CONTACT ${SNES_COLOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts one colour between RGB and the SNES colour word (BGR555)")
# One string: separate arguments to set() would make a list, and CPack would join it with ';'.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "snes-color asks which way to convert, reads one RGB colour (three\n"
       "components, 0 to 255) or one SNES colour word, and prints the other\n"
       "notation. The word is shown and read as four hexadecimal digits with\n"
       "its low byte first, as it lies in the console's memory.\n"
       "\n"
       "The package also holds the colour core as a C++20 header with a CMake\n"
       "package, for programs of your own: find_package(snes_color) and link\n"
       "snes_color::snes_color.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL runtime)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The program is linked to load libc alone, so dpkg-shlibdeps finds libc6 as the one
  # dependency, with the version that the build machine's libc requires.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
