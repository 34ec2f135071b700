if(EXISTS "/work/main/build0/instrument/ui/library/dobrix_library_tests")
  if(NOT EXISTS "/work/main/build0/instrument/ui/library/dobrix_library_tests[1]_tests.cmake" OR
     NOT "/work/main/build0/instrument/ui/library/dobrix_library_tests[1]_tests.cmake" IS_NEWER_THAN "/work/main/build0/instrument/ui/library/dobrix_library_tests" OR
     NOT "/work/main/build0/instrument/ui/library/dobrix_library_tests[1]_tests.cmake" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[/work/main/build0/instrument/ui/library/dobrix_library_tests]==]
      TEST_EXECUTOR [==[]==]
      TEST_WORKING_DIR [==[/work/main/instrument/ui/library/tests]==]
      TEST_EXTRA_ARGS [==[]==]
      TEST_PROPERTIES [==[]==]
      TEST_PREFIX [==[]==]
      TEST_SUFFIX [==[]==]
      TEST_FILTER [==[]==]
      NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==]
      TEST_LIST [==[dobrix_library_tests_TESTS]==]
      CTEST_FILE [==[/work/main/build0/instrument/ui/library/dobrix_library_tests[1]_tests.cmake]==]
      TEST_DISCOVERY_TIMEOUT [==[60]==]
      TEST_XML_OUTPUT_DIR [==[]==]
    )
  endif()
  include("/work/main/build0/instrument/ui/library/dobrix_library_tests[1]_tests.cmake")
else()
  add_test(dobrix_library_tests_NOT_BUILT dobrix_library_tests_NOT_BUILT)
endif()
