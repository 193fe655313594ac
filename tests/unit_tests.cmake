# zorvan_unit_tests(NAME LINKS libs... SOURCES files...): a GoogleTest program
# of one layer's tests, listed to CTest test by test.
function(zorvan_unit_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;SOURCES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} zorvan_test_support GTest::gtest_main zorvan_warnings)
  gtest_discover_tests(${name})
endfunction()
