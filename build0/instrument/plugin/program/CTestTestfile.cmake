# CMake generated Testfile for 
# Source directory: /work/main/instrument/plugin/program
# Build directory: /work/main/build0/instrument/plugin/program
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build0/instrument/plugin/program/dobrix_program_tests[1]_include.cmake")
include("/work/main/build0/instrument/plugin/program/dobrix_program_x11_tests[1]_include.cmake")
include("/work/main/build0/instrument/plugin/program/dobrix_program_jack_tests[1]_include.cmake")
include("/work/main/build0/instrument/plugin/program/dobrix_program_window_tests[1]_include.cmake")
