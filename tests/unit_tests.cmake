# zorvan_unit_tests(NAME LINKS libs... SOURCES files...): a GoogleTest program
# of one layer's tests, listed to CTest test by test.
function(zorvan_unit_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;SOURCES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} zorvan_test_support GTest::gtest_main zorvan_warnings)
  gtest_discover_tests(${name})
endfunction()

# zorvan_runs_programs(TARGET PROGRAMS targets...): the test program TARGET
# runs the built programs named: they are built before it, and each one's
# path reaches its code as ZORVAN_PROGRAM_<name, "-" made "_"> (read through
# tests/support/built_programs.h). Under Wine the Linux path gets drive Z:,
# which Wine maps to "/", so that CreateProcessW finds the program.
function(zorvan_runs_programs target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROGRAMS")
  set(drive "")
  if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    set(drive "Z:")
  endif()
  foreach(program IN LISTS arg_PROGRAMS)
    string(MAKE_C_IDENTIFIER "${program}" macro)
    target_compile_definitions(${target} PRIVATE ZORVAN_PROGRAM_${macro}="${drive}$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
  endforeach()
endfunction()
