# CMake generated Testfile for 
# Source directory: /work/main/framework/params
# Build directory: /work/main/build0/framework/params
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/framework/params/varne_params_tests[1]_include.cmake")
