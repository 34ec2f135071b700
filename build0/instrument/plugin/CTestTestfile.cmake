# CMake generated Testfile for 
# Source directory: /work/main/instrument/plugin
# Build directory: /work/main/build0/instrument/plugin
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/instrument/plugin/dobrix_plugin_tests[1]_include.cmake")
subdirs("program")
