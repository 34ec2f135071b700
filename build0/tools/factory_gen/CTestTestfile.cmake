# CMake generated Testfile for 
# Source directory: /work/main/tools/factory_gen
# Build directory: /work/main/build0/tools/factory_gen
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[FactoryContent.Regenerate]=] "/usr/bin/cmake" "-DGENERATOR=/work/main/build0/tools/factory_gen/factory_gen" "-DASSETS=/work/main/assets" "-DWORK=/work/main/build0/tools/factory_gen/regenerated" "-P" "/work/main/tools/factory_gen/regenerate_check.cmake")
set_tests_properties([=[FactoryContent.Regenerate]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tools/factory_gen/CMakeLists.txt;8;add_test;/work/main/tools/factory_gen/CMakeLists.txt;0;")
