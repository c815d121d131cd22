# Read by cpack once for each generator, after the settings of packaging.cmake.
#
# CPack's DEB generator writes the project's one-line summary above the description of every
# package it makes. The two Debian packages here describe different things, so each has its
# synopsis as the first line of its own description, and the shared summary is left out.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
