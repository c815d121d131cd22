# Warnings for the project's own targets, linked PRIVATE so that users of the core are not
# handed them.
add_library(snes_color_warnings INTERFACE)
if(MSVC)
  target_compile_options(snes_color_warnings INTERFACE /W4 $<$<BOOL:${SNES_COLOR_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(
    snes_color_warnings
    INTERFACE -Wall
              -Wextra
              -Wpedantic
              -Wconversion
              -Wsign-conversion
              -Wshadow
              -Wold-style-cast
              -Wcast-qual
              -Wnon-virtual-dtor
              -Woverloaded-virtual
              -Wnull-dereference
              -Wdouble-promotion
              -Wimplicit-fallthrough
              $<$<BOOL:${SNES_COLOR_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
