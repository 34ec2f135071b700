# CMake generated Testfile for 
# Source directory: /work/main
# Build directory: /work/main/build0
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("testing")
subdirs("framework/utils")
subdirs("framework/params")
subdirs("framework/core")
subdirs("assets")
subdirs("framework/ui/gui")
subdirs("framework/ui")
subdirs("framework/standalone")
subdirs("instrument/core")
subdirs("instrument/ui")
subdirs("instrument/plugin")
subdirs("tools/factory_gen")
subdirs("bench")
