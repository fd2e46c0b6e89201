# Helpers so that every folder declares its targets the same way.
#
#   shell_library(name [SOURCES ...] DEPS ...)    static library of this folder; without SOURCES it
#                                                 builds every .cpp of the folder (a subfolder is a
#                                                 target of its own). Include root = repo root.
#   shell_test(name SOURCES ... DEPS ... [LABELS threaded] [TIMEOUT s])
#   shell_bench(name SOURCES ... DEPS ...)
#   shell_fuzz(name SOURCES ... DEPS ...)         libFuzzer target (fuzz build only); its seed corpus
#                                                 is fuzz/<area>/corpus/<name>/ (scripts/fuzz runs
#                                                 every target for a bounded time)
#   shell_add_area_folders()                      adds every subfolder with a CMakeLists.txt (the
#                                                 area folders of tests/, bench/, fuzz/), those of
#                                                 SHELL_ONLY_AREAS only when it is set
#
# Layering: folders are added bottom to top (the top CMakeLists.txt), and a target may name only
# targets that exist when it is declared, i.e. targets of its own or a lower folder. A dependency on
# a higher folder stops the configure step with the names of both.

function(_shell_check_deps name)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^\\$<" OR dep MATCHES "^-")
      continue()
    endif()
    if(NOT TARGET ${dep})
      file(RELATIVE_PATH _here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
      message(FATAL_ERROR "${name} (${_here}/) uses '${dep}', which is not a target of a folder below "
                          "it. A folder may use only the folders added before it (see the layer list "
                          "in the top CMakeLists.txt and docs/ARCHITECTURE.md).")
    endif()
  endforeach()
endfunction()

function(shell_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  _shell_check_deps(${name} ${A_DEPS})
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
  set_property(GLOBAL APPEND PROPERTY SHELL_TESTS ${name})
  if("threaded" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY SHELL_THREADED_TESTS ${name})
  endif()
  # The properties travel to the discovery script as one flat list, so no value may be a list
  # (one label, one environment variable), and an empty LABELS is left out (it would take the
  # next word as its value).
  list(LENGTH A_LABELS _count)
  if(_count GREATER 1)
    message(FATAL_ERROR "${name}: one label at most (LABELS ${A_LABELS})")
  endif()
  set(_props TIMEOUT ${A_TIMEOUT} ENVIRONMENT "SHELL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(A_LABELS)
    list(APPEND _props LABELS ${A_LABELS})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ${_props})
endfunction()

function(shell_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark shell_warnings)
  set_property(GLOBAL APPEND PROPERTY SHELL_BENCHES ${name})
endfunction()

function(shell_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} shell_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY SHELL_FUZZERS ${name})
  set_property(GLOBAL APPEND PROPERTY SHELL_FUZZ_LIST "${name}|${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
endfunction()

function(shell_add_area_folders)
  file(GLOB _dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _dirs)
  foreach(d IN LISTS _dirs)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${d} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${d})
      if(SHELL_ONLY_AREAS AND NOT _rel IN_LIST SHELL_ONLY_AREAS)
        continue()
      endif()
      if(NOT _rel IN_LIST SHELL_SKIP_FOLDERS)
        add_subdirectory(${d})
      endif()
    endif()
  endforeach()
endfunction()
