# CMake generated Testfile for 
# Source directory: /work/main/instrument/ui/param
# Build directory: /work/main/build0/instrument/ui/param
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
