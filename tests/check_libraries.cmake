# Checks that a Linux program loads the C library alone: loading the C++ runtime or anything
# else would cost more than a whole run of the program.
#
#   cmake -DREADELF=readelf -DPROGRAM=snes-palette -P check_libraries.cmake
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" entries "${dynamic}")
set(foreign)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^Shared library: \\[(.*)\\]$" "\\1" library "${entry}")
  message(STATUS "loads ${library}")
  if(NOT library MATCHES "^(libc\\.so\\.6|ld-linux-x86-64\\.so\\.2|ld-linux-aarch64\\.so\\.1)$")
    list(APPEND foreign ${library})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${PROGRAM} loads more than the C library: ${foreign}")
endif()
