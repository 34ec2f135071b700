if(EXISTS "/work/main/build0/instrument/plugin/program/dobrix_program_window_tests")
  if(NOT EXISTS "/work/main/build0/instrument/plugin/program/dobrix_program_window_tests[1]_tests.cmake" OR
     NOT "/work/main/build0/instrument/plugin/program/dobrix_program_window_tests[1]_tests.cmake" IS_NEWER_THAN "/work/main/build0/instrument/plugin/program/dobrix_program_window_tests" OR
     NOT "/work/main/build0/instrument/plugin/program/dobrix_program_window_tests[1]_tests.cmake" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[/work/main/build0/instrument/plugin/program/dobrix_program_window_tests]==]
      TEST_EXECUTOR [==[xvfb-run;-a;-s;-screen 0 1920x1080x24 -wr]==]
      TEST_WORKING_DIR [==[/work/main/build0/instrument/plugin/program]==]
      TEST_EXTRA_ARGS [==[]==]
      TEST_PROPERTIES [==[FIXTURES_REQUIRED;jack_server;RESOURCE_LOCK;jack_server;LABELS;gui-x11;RUN_SERIAL;TRUE;TIMEOUT;120;ENVIRONMENT;JACK_DEFAULT_SERVER=dobrix-test-004fa32a61e5]==]
      TEST_PREFIX [==[]==]
      TEST_SUFFIX [==[]==]
      TEST_FILTER [==[]==]
      NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==]
      TEST_LIST [==[dobrix_program_window_tests_TESTS]==]
      CTEST_FILE [==[/work/main/build0/instrument/plugin/program/dobrix_program_window_tests[1]_tests.cmake]==]
      TEST_DISCOVERY_TIMEOUT [==[60]==]
      TEST_XML_OUTPUT_DIR [==[]==]
    )
  endif()
  include("/work/main/build0/instrument/plugin/program/dobrix_program_window_tests[1]_tests.cmake")
else()
  add_test(dobrix_program_window_tests_NOT_BUILT dobrix_program_window_tests_NOT_BUILT)
endif()
