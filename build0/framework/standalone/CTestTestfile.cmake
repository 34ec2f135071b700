# CMake generated Testfile for 
# Source directory: /work/main/framework/standalone
# Build directory: /work/main/build0/framework/standalone
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/framework/standalone/dobrix_standalone_tests[1]_include.cmake")
include("/work/main/build0/framework/standalone/dobrix_standalone_thread_tests[1]_include.cmake")
include("/work/main/build0/framework/standalone/dobrix_standalone_jack_tests[1]_include.cmake")
include("/work/main/build0/framework/standalone/dobrix_standalone_x11_tests[1]_include.cmake")
add_test([=[jack_server_start]=] "/work/main/framework/standalone/tests/jack/jack_server.sh" "start" "dobrix-test-004fa32a61e5" "/work/main/build0/framework/standalone/jack_server")
set_tests_properties([=[jack_server_start]=] PROPERTIES  FIXTURES_SETUP "jack_server" LABELS "jack" _BACKTRACE_TRIPLES "/work/main/framework/standalone/CMakeLists.txt;31;add_test;/work/main/framework/standalone/CMakeLists.txt;0;")
add_test([=[jack_server_stop]=] "/work/main/framework/standalone/tests/jack/jack_server.sh" "stop" "dobrix-test-004fa32a61e5" "/work/main/build0/framework/standalone/jack_server")
set_tests_properties([=[jack_server_stop]=] PROPERTIES  FIXTURES_CLEANUP "jack_server" LABELS "jack" _BACKTRACE_TRIPLES "/work/main/framework/standalone/CMakeLists.txt;34;add_test;/work/main/framework/standalone/CMakeLists.txt;0;")
