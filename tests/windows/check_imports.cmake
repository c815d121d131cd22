# Checks that a Windows executable names in its import table only DLLs that every Windows system
# has, so that it runs on its own, with no runtime DLLs beside it:
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=snes-color.exe -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" entries "${dump}")
if(NOT entries)
  message(FATAL_ERROR "${PROGRAM} has no import table")
endif()

set(foreign)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${entry}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" name)
  message(STATUS "imports ${dll}")
  if(NOT name MATCHES "^(kernel32|msvcrt|advapi32|user32|ntdll|ucrtbase|api-ms-win-.+)\\.dll$")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${PROGRAM} needs DLLs that Windows does not ship: ${foreign}")
endif()
