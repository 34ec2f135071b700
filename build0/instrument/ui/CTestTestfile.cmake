# CMake generated Testfile for 
# Source directory: /work/main/instrument/ui
# Build directory: /work/main/build0/instrument/ui
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/instrument/ui/dobrix_ui_tests[1]_include.cmake")
subdirs("param")
subdirs("library")
subdirs("testing")
