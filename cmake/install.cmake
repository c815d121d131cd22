# What `cmake --install` puts in place: the programs and their manual pages for users, the core's
# header and a CMake package for projects that build on the core, and the licence. Tests, their
# support code and GoogleTest have no install rules, so they never end up in an installed tree or
# a package.
option(SNES_COLOR_INSTALL "Generate the install rules and the packaging" ${PROJECT_IS_TOP_LEVEL})
if(NOT SNES_COLOR_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)

install(TARGETS ${SNES_COLOR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
if(WIN32)
  # Beside bin\ in the .zip, as text files that open with a double click: the licence, and each
  # manual page as man shows it, rendered on the machine that builds.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT licence)
  find_program(SNES_COLOR_MAN man REQUIRED)
  set(snes_color_pages)
  foreach(program IN LISTS SNES_COLOR_PROGRAMS)
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/man/${program}.txt
      COMMAND ${CMAKE_COMMAND} -DMAN=${SNES_COLOR_MAN} -DPAGE=${PROJECT_SOURCE_DIR}/man/${program}.1
              -DTEXT=${PROJECT_BINARY_DIR}/man/${program}.txt
              -P ${PROJECT_SOURCE_DIR}/cmake/render_manual_page.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1 ${PROJECT_SOURCE_DIR}/cmake/render_manual_page.cmake
      COMMENT "Rendering the manual page ${program}(1) as text"
      VERBATIM)
    list(APPEND snes_color_pages ${PROJECT_BINARY_DIR}/man/${program}.txt)
  endforeach()
  add_custom_target(snes_color_manual_pages ALL DEPENDS ${snes_color_pages})
  install(FILES ${snes_color_pages} DESTINATION . COMPONENT runtime)
  unset(snes_color_pages)
else()
  # The manual pages are installed compressed, as Debian wants them and as man reads them
  # anywhere: gzip -9n compresses best and stores neither a name nor a time, so every build
  # makes the same bytes.
  find_program(SNES_COLOR_GZIP gzip REQUIRED)
  set(snes_color_pages)
  foreach(program IN LISTS SNES_COLOR_PROGRAMS)
    set(page ${program}.1)
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page}
              ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${SNES_COLOR_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND snes_color_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
  endforeach()
  add_custom_target(snes_color_manual_pages ALL DEPENDS ${snes_color_pages})
  install(FILES ${snes_color_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  unset(snes_color_pages)

  # The licence of the installed tree and of the .tar.gz; a Debian package holds it as its
  # copyright file instead (packaging.cmake).
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/snes-color
          COMPONENT licence)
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
