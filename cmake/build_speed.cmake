# What keeps a fresh build of the three trees short: ccache when the machine has it, a fast
# linker, unity batches, a precompiled GoogleTest header shared by every test binary, and test
# discovery at test time instead of at build time.

find_program(DOBRIX_CCACHE ccache)
if(DOBRIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # The sloppiness lets ccache cache sources compiled with the precompiled header.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${DOBRIX_CCACHE})
endif()

# LLVM's linker (package lld, installed by scripts/setup) links a test binary several times faster
# than GNU ld, and links are a large part of a fresh build. It only joins objects: the code and
# data of every library stay the same.
find_program(DOBRIX_LLD ld.lld)
if(DOBRIX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Each target compiles its sources a batch at a time: the headers are parsed, and the inline
# code they share is optimised, once per batch instead of once per file. File-local names must
# therefore be unique within a target.
option(DOBRIX_UNITY "Compile each target's sources in unity batches" ON)
set(CMAKE_UNITY_BUILD ${DOBRIX_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8 CACHE STRING "Sources per unity batch (0: all of a target)")

# Discovering the tests runs every test binary (the window tests under their own X server);
# doing it when ctest starts keeps it out of the build and runs it only for what is tested.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Test sources, many and heavy with assertion macros, are compiled at -O0: a sixth less time than
# -O1 in the Release tree, 40 % less in the sanitizer trees, where instrumented code takes long to
# optimise. The libraries they test keep the tree's optimisation, and no result changes with it
# (no contraction, no fast-math, at any level).
set(DOBRIX_TEST_OPT -O0)
# The undefined-behaviour checks on every use of a pointer (null, alignment, dynamic type) make
# test sources take a third longer to compile still; the libraries keep them, and test sources keep
# the arithmetic checks.
if(DOBRIX_SANITIZE MATCHES "undefined")
  list(APPEND DOBRIX_TEST_OPT
       -fno-sanitize=null,nonnull-attribute,returns-nonnull-attribute,alignment,vptr)
endif()
# Test binaries take larger batches than libraries: their sources share most of what they include.
set(DOBRIX_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch of a test binary")

# The precompiled header of the test binaries, built once and reused by each of them.
add_library(dobrix_test_pch STATIC ${PROJECT_SOURCE_DIR}/testing/pch.cpp)
target_compile_options(dobrix_test_pch PRIVATE ${DOBRIX_TEST_OPT})
target_link_libraries(dobrix_test_pch PUBLIC GTest::gmock GTest::gtest)
# Test binaries are compiled as the compiler's default (no position-independence flag), the
# header with them: a header made with other code-model flags cannot be used.
set_target_properties(dobrix_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
dobrix_warnings(dobrix_test_pch)
target_precompile_headers(dobrix_test_pch PRIVATE
  <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring>
  <filesystem> <functional> <map> <memory> <optional> <span> <string> <string_view> <thread>
  <utility> <variant> <vector>)

# dobrix_test_pch_for(<target>): a test binary compiles with the shared precompiled header.
function(dobrix_test_pch_for target)
  target_precompile_headers(${target} REUSE_FROM dobrix_test_pch)
  target_compile_options(${target} PRIVATE ${DOBRIX_TEST_OPT})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF
                                             UNITY_BUILD_BATCH_SIZE ${DOBRIX_TEST_UNITY_BATCH_SIZE})
endfunction()
