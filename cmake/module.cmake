# One function makes every library of the tree: the folder's sources become a static library,
# and its tests/ folder, when present, a GoogleTest executable registered with CTest.

# Warnings are errors on our own code only; third-party headers come in as SYSTEM includes.
function(dobrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

# dobrix_module(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
function(dobrix_module target)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  dobrix_warnings(${target})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} dobrix_test_support
                                                  GTest::gmock GTest::gtest_main)
    dobrix_warnings(${target}_tests)
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
endfunction()
