# Helpers so that every folder declares its targets the same way.
#
#   shell_library(name SOURCES ... DEPS ...)       static library, include root = repo root
#   shell_test(name SOURCES ... DEPS ... [LABELS threaded] [TIMEOUT s])
#   shell_bench(name SOURCES ... DEPS ...)
function(shell_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE shell_warnings)
endfunction()

function(shell_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main shell_warnings)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if("threaded" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY SHELL_THREADED_TESTS ${name})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
               ENVIRONMENT "SHELL_SOURCE_DIR=${PROJECT_SOURCE_DIR};SHELL_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

function(shell_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark shell_warnings)
  set_property(GLOBAL APPEND PROPERTY SHELL_BENCHES ${name})
endfunction()
