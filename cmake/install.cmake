# What `cmake --install` puts in place: the programs and their manual pages for users, the core's
# header and a CMake package for projects that build on the core. Tests, their support code and
# GoogleTest have no install rules, so they never end up in an installed tree or a package.
option(SNES_COLOR_INSTALL "Generate the install rules and the packaging" ${PROJECT_IS_TOP_LEVEL})
if(NOT SNES_COLOR_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)

install(TARGETS snes-color snes-palette RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/man/snes-color.1 ${PROJECT_SOURCE_DIR}/man/snes-palette.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()

# The core is header-only, so its package is the same on every architecture and lives under
# share/ rather than lib/.
set(SNES_COLOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_DATADIR}/cmake/snes_color
    CACHE STRING "Where the CMake package of the core is installed, relative to the prefix")
install(TARGETS snes_color EXPORT snes_colorTargets FILE_SET HEADERS COMPONENT development)
install(EXPORT snes_colorTargets NAMESPACE snes_color:: DESTINATION ${SNES_COLOR_INSTALL_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/snes_colorConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/snes_colorConfig.cmake
                              INSTALL_DESTINATION ${SNES_COLOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/snes_colorConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/snes_colorConfig.cmake
              ${PROJECT_BINARY_DIR}/snes_colorConfigVersion.cmake
        DESTINATION ${SNES_COLOR_INSTALL_CMAKEDIR} COMPONENT development)

# Packaging belongs to the project being built; a project that pulls this one in keeps its own.
if(PROJECT_IS_TOP_LEVEL)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
endif()
