# CMake generated Testfile for 
# Source directory: /work/main/framework/core
# Build directory: /work/main/build0/framework/core
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/framework/core/varne_core_tests[1]_include.cmake")
