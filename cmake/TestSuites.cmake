# Run by CTest before it runs tests: lists the test suites of one GoogleTest program and adds one
# test per suite. A suite's tests share one process: a sanitized test program takes about half a
# second of processor time to start and end, which would otherwise be paid once per test case.
# Set before including: PELMORANT_TEST_PROGRAM (the program's path).
execute_process(COMMAND "${PELMORANT_TEST_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
get_filename_component(program_name "${PELMORANT_TEST_PROGRAM}" NAME)
if(NOT status EQUAL 0)
  # A program that cannot list its tests fails as a test of its own, with what it printed.
  add_test("${program_name}.ListsItsTests" "${PELMORANT_TEST_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end in a dot (a comment may follow for typed suites).
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${PELMORANT_TEST_PROGRAM}" "--gtest_filter=${suite}.*")
  endif()
endforeach()
