# One function makes every library of the tree: the folder's sources become a static library,
# and its tests/ folder, when present, a GoogleTest executable registered with CTest.

# Warnings are errors on our own code only; third-party headers come in as SYSTEM includes.
function(dobrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  # The fuzz tree is built by clang, whose warnings differ from g++'s: the g++ trees judge them.
  if(DOBRIX_FUZZ)
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
endfunction()

# For tests that draw with OpenGL (ENVIRONMENT_MODIFICATION): Mesa's shader cache stays off, as
# Mesa would keep it in the account's home (found from the account record, whatever HOME says).
set(DOBRIX_GL_TEST_ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=set:true")

# Builds every concurrency stress test binary, and nothing else (the ThreadSanitizer tree).
add_custom_target(thread_tests)

# dobrix_module(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
function(dobrix_module target)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  dobrix_warnings(${target})

  # Stress tests of concurrent code (tests/*_threads_test.cpp) get a binary of their own with the
  # label "threads", which the ThreadSanitizer tree runs.
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  file(GLOB thread_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_threads_test.cpp)
  if(thread_tests)
    list(REMOVE_ITEM tests ${thread_tests})
  endif()
  dobrix_test_binary(${target}_tests "${tests}" "" ${target} ${M_TEST_DEPS})
  dobrix_test_binary(${target}_thread_tests "${thread_tests}" threads ${target} ${M_TEST_DEPS})
endfunction()

function(dobrix_test_binary name sources label)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} dobrix_test_support GTest::gmock GTest::gtest_main)
  dobrix_warnings(${name})
  dobrix_test_pch_for(${name})
  set(properties)
  if(label)
    set(properties PROPERTIES LABELS ${label})
  endif()
  if(label STREQUAL "threads")
    add_dependencies(thread_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests ${properties})
endfunction()
