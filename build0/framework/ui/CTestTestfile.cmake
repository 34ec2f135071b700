# CMake generated Testfile for 
# Source directory: /work/main/framework/ui
# Build directory: /work/main/build0/framework/ui
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/framework/ui/varne_ui_tests[1]_include.cmake")
include("/work/main/build0/framework/ui/varne_ui_offscreen_tests[1]_include.cmake")
include("/work/main/build0/framework/ui/varne_ui_x11_tests[1]_include.cmake")
