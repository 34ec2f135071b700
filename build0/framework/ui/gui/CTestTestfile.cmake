# CMake generated Testfile for 
# Source directory: /work/main/framework/ui/gui
# Build directory: /work/main/build0/framework/ui/gui
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/framework/ui/gui/varne_gui_tests[1]_include.cmake")
include("/work/main/build0/framework/ui/gui/varne_gui_x11_tests[1]_include.cmake")
