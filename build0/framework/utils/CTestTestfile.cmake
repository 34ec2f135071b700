# CMake generated Testfile for 
# Source directory: /work/main/framework/utils
# Build directory: /work/main/build0/framework/utils
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/framework/utils/varne_utils_tests[1]_include.cmake")
