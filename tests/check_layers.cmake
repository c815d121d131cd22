# Checks that the source reads top-down: each folder includes headers only from itself and the
# folders below it, so that no include runs back up from a library to a program, or from the
# core and the platform layer to what is built on them.
#
#   cmake -DSOURCE_DIR=/path/to/snes-color -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# A folder and the folders it may include from; a header is found by its base name, first in
# the including folder (as a quoted include is), then in the others.
set(layers
    "color:"
    "text:"
    "console:"
    "platform:text"
    "io:text"
    "search:io"
    "palette_formats:color text io"
    "command_line:color text io palette_formats"
    "image:color text io"
    "reduction:color text io search image console"
    "dialogue:color text platform"
    "converter_run:color text platform io palette_formats command_line image"
    "palette:color text platform io palette_formats command_line converter_run"
    "tile_conversion:color text io search palette_formats image console reduction"
    "sprite_conversion:color text io search palette_formats image console tile_conversion"
    "tiles:color text platform io search palette_formats command_line image console reduction tile_conversion converter_run"
    "sprites:color text platform io search palette_formats command_line image console reduction tile_conversion sprite_conversion converter_run")

set(folders)
foreach(layer IN LISTS layers)
  string(REGEX REPLACE ":.*" "" folder "${layer}")
  list(APPEND folders ${folder})
  file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR}/${folder} ${SOURCE_DIR}/${folder}/*.hpp
       ${SOURCE_DIR}/${folder}/*.h)
  set(headers_of_${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    list(APPEND headers_of_${folder} ${name})
  endforeach()
endforeach()

set(breaches)
foreach(layer IN LISTS layers)
  string(REGEX REPLACE ":.*" "" folder "${layer}")
  string(REGEX REPLACE "^[^:]*:" "" below "${layer}")
  separate_arguments(below)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include [<\"]")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^#include [<\"]([^>\"]+)[>\"].*$" "\\1" path "${include}")
      get_filename_component(name ${path} NAME)
      if(name IN_LIST headers_of_${folder})
        continue()
      endif()
      foreach(other IN LISTS folders)
        if(NOT other STREQUAL folder AND name IN_LIST headers_of_${other} AND NOT other IN_LIST below)
          file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
          list(APPEND breaches "${shown} includes ${path} of ${other}/")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(breaches)
  list(JOIN breaches "\n  " breaches)
  message(FATAL_ERROR "includes that run back up:\n  ${breaches}")
endif()
