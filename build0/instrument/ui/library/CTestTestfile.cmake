# CMake generated Testfile for 
# Source directory: /work/main/instrument/ui/library
# Build directory: /work/main/build0/instrument/ui/library
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/instrument/ui/library/dobrix_library_tests[1]_include.cmake")
