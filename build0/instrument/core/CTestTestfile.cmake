# CMake generated Testfile for 
# Source directory: /work/main/instrument/core
# Build directory: /work/main/build0/instrument/core
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/instrument/core/dobrix_core_tests[1]_include.cmake")
include("/work/main/build0/instrument/core/dobrix_core_thread_tests[1]_include.cmake")
add_test([=[DspUtil.FastMathGuard]=] "/usr/bin/c++" "-std=c++20" "-ffast-math" "-fsyntax-only" "-x" "c++" "-I/work/main" "/work/main/instrument/core/dsp_util.h")
set_tests_properties([=[DspUtil.FastMathGuard]=] PROPERTIES  PASS_REGULAR_EXPRESSION "the engine needs IEEE floating point" _BACKTRACE_TRIPLES "/work/main/instrument/core/CMakeLists.txt;8;add_test;/work/main/instrument/core/CMakeLists.txt;0;")
