# Lists the Windows ZIP package and checks that it holds exactly the program
# and the README, at its root: cmake -DPACKAGE=... -P list_package.cmake
if(NOT EXISTS "${PACKAGE}")
  message(FATAL_ERROR "no package at ${PACKAGE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${PACKAGE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "cannot list ${PACKAGE}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
list(REMOVE_ITEM entries "")
list(SORT entries)
if(NOT entries STREQUAL "README.md;zorvan-convert.exe")
  message(FATAL_ERROR "${PACKAGE} holds: ${entries}")
endif()
message(STATUS "${PACKAGE}: ${entries}")
