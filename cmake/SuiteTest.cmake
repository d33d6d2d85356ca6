# suite_add_test(<name> SOURCES <files...> LIBRARIES <targets...> [LONG_TESTS <Suite.Test>...])
# Builds one GoogleTest program with the shared Qt-aware main and registers
# each of its tests with CTest. Tests always run on Qt's offscreen platform.
#
# LONG_TESTS names tests that work through large inputs: each is registered
# on its own with the label `long` and a time-out that leaves room for a
# sanitizer build on two busy cores. `ctest` runs them with the rest;
# `ctest -LE long` leaves them out.
set(SUITE_LONG_TEST_TIMEOUT 1800)

function(suite_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LONG_TESTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE suite_test_main ${ARG_LIBRARIES})
  set(environment "QT_QPA_PLATFORM=offscreen;SUITE_SOURCE_DIR=${PROJECT_SOURCE_DIR};SUITE_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  set(filter "")
  if(ARG_LONG_TESTS)
    list(JOIN ARG_LONG_TESTS ":" long)
    set(filter TEST_FILTER "-${long}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    ${filter}
    PROPERTIES ENVIRONMENT "${environment}"
               TIMEOUT 300)
  foreach(test IN LISTS ARG_LONG_TESTS)
    add_test(NAME ${test} COMMAND ${name} --gtest_filter=${test})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "${environment}"
      LABELS long
      TIMEOUT ${SUITE_LONG_TEST_TIMEOUT})
  endforeach()
endfunction()
