# Renders a manual page as a plain text file for Windows, where there is no man to read the page
# itself: ASCII only, 80 columns, neither hyphenated nor justified, lines ending in CR LF, so
# that any editor there shows it as it is. Run as
#   cmake -DMAN=/usr/bin/man -DPAGE=man/snes-color.1 -DTEXT=snes-color.txt -P render_manual_page.cmake
foreach(variable IN ITEMS MAN PAGE TEXT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "render_manual_page.cmake needs -D${variable}=...")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C
          ${MAN} --no-hyphenation --no-justification -E ascii -l ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR text STREQUAL "")
  message(FATAL_ERROR "man could not render ${PAGE} (${status}): ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
