# Makes the Windows ZIP package with cpack in the build folder, lists it and
# checks that it holds exactly the program and the README, at its root:
# cmake -DCPACK=<cpack> -DPACKAGE=<zip> -P list_package.cmake
file(REMOVE "${PACKAGE}")
execute_process(COMMAND "${CPACK}" --config CPackConfig.cmake -G ZIP
                OUTPUT_QUIET RESULT_VARIABLE packed)
if(NOT packed EQUAL 0 OR NOT EXISTS "${PACKAGE}")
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
