# Small helpers shared by every folder's CMakeLists.txt.

# harnwick_missing_tool(TOOL CONSEQUENCE): a program that scripts/install-deps installs is not
# here. With HARNWICK_REQUIRE_TOOLS set in the environment (scripts/test sets it) the configuration
# stops, naming it; otherwise it says what is left out and goes on.
function(harnwick_missing_tool tool consequence)
  set(required "$ENV{HARNWICK_REQUIRE_TOOLS}")
  if(NOT required STREQUAL "" AND NOT required STREQUAL "0")
    message(FATAL_ERROR "missing tool: ${tool} (scripts/install-deps installs it; HARNWICK_REQUIRE_TOOLS is set): "
                        "${consequence}")
  endif()
  message(STATUS "missing tool: ${tool}: ${consequence}")
endfunction()

# A test is counted as skipped by its exit status alone: 77, which a GoogleTest executable
# (cmake/gtest_main.cpp) and a page suite (web/tests/e2e/missingTool.mjs) give only when they
# skipped and nothing failed. No output makes a failed test a skip: no test here has a
# SKIP_REGULAR_EXPRESSION (harnwick_test takes out the one gtest_discover_tests sets).
set(HARNWICK_SKIP_PROPERTIES SKIP_RETURN_CODE 77)
set(HARNWICK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

if(HARNWICK_TESTS)
  add_library(harnwick_gtest_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gtest_main.cpp)
  target_link_libraries(harnwick_gtest_main PUBLIC GTest::gtest)
endif()

# harnwick_library(NAME SOURCES... [DEPS ...]): a static library whose public headers live in
# the folder's include/ directory.
function(harnwick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# harnwick_test(NAME SOURCES... [DEPS ...] [LABELS ...]): a GoogleTest executable registered
# with CTest, one CTest entry per test case.
function(harnwick_test name)
  if(NOT HARNWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock harnwick_gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" ${HARNWICK_SKIP_PROPERTIES})
  # The test list that discovery writes after each build, without its skip pattern: this command
  # comes after discovery's own, so it runs after it.
  get_property(list_number TARGET ${name} PROPERTY CTEST_DISCOVERED_TEST_COUNTER)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DFILE=${CMAKE_CURRENT_BINARY_DIR}/${name}[${list_number}]_tests.cmake"
            -P ${HARNWICK_CMAKE_DIR}/drop_skip_pattern.cmake
    VERBATIM)
endfunction()

# harnwick_node_suite(NAME FILE [WORKING_DIRECTORY DIR] [PROPERTIES ...]): a node:test suite (one
# file) registered with CTest. HARNWICK_NODE runs the file itself, not under `node --test`, whose
# runner would give its own status for the suite's: a failed test ends the process with 1, a skip
# of the whole suite with 77.
function(harnwick_node_suite name file)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  add_test(NAME ${name} COMMAND ${HARNWICK_NODE} ${file} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES} ${HARNWICK_SKIP_PROPERTIES})
endfunction()

# harnwick_benchmark(NAME SOURCES... [DEPS ...]): a Google Benchmark executable (not a test).
function(harnwick_benchmark name)
  if(NOT HARNWICK_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
endfunction()

# harnwick_folder(LIB DEPS ... [TEST_DEPS ...]): the standard shape of a C++ folder.
#  - src/*.cpp                 -> static library LIB (headers in include/)
#  - tests/support/*.cpp       -> LIB_testsupport, linked into this folder's tests
#  - tests/*_test.cpp          -> one GoogleTest executable each; *_e2e_test.cpp get the label "e2e"
#  - tests/*_bench.cpp         -> one Google Benchmark executable each (not run as tests)
#  - tests/fuzz/NAME_fuzz.cpp  -> libFuzzer target NAME_fuzz with HARNWICK_FUZZ (clang); its corpus
#                                 tests/fuzz/NAME_corpus/ is always replayed as an ordinary test
#  Tests, benchmarks and fuzz targets may also sit one folder down (tests/FAMILY/..., one folder
#  per family); their names must stay unique within the folder.
function(harnwick_folder lib)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  if(NOT HARNWICK_TESTS)
    set(ARG_TEST_DEPS)  # test-support libraries are built only with the tests
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*/*.cpp)
  harnwick_library(${lib} SOURCES ${srcs} DEPS ${ARG_DEPS})

  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  set(support_lib)
  if(support AND HARNWICK_TESTS)
    add_library(${lib}_testsupport STATIC ${support})
    target_include_directories(${lib}_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
    target_link_libraries(${lib}_testsupport PUBLIC ${lib} ${ARG_TEST_DEPS} GTest::gtest Threads::Threads)
    set(support_lib ${lib}_testsupport)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    set(labels unit)
    if(stem MATCHES "_e2e_test$")
      set(labels e2e)
    endif()
    harnwick_test(${lib}_${stem} SOURCES ${t} DEPS ${lib} ${support_lib} ${ARG_TEST_DEPS} LABELS ${labels})
  endforeach()

  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_bench.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*/*_bench.cpp)
  foreach(b ${benches})
    get_filename_component(stem ${b} NAME_WE)
    harnwick_benchmark(${lib}_${stem} SOURCES ${b} DEPS ${lib} ${support_lib} ${ARG_TEST_DEPS})
  endforeach()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*/fuzz/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(stem ${f} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    get_filename_component(fuzz_dir ${f} DIRECTORY)
    set(corpus ${fuzz_dir}/${name}_corpus)
    if(HARNWICK_FUZZ)
      add_executable(${stem} ${f})
      target_compile_options(${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_options(${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_libraries(${stem} PRIVATE ${lib})
    elseif(HARNWICK_TESTS)
      add_executable(${stem}_replay ${f} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_link_libraries(${stem}_replay PRIVATE ${lib})
      add_test(NAME ${stem}_corpus COMMAND ${stem}_replay ${corpus})
      set_tests_properties(${stem}_corpus PROPERTIES LABELS fuzz)
    endif()
  endforeach()
endfunction()

# harnwick_embed(TARGET SYMBOL FILE): compiles FILE's bytes into TARGET as
#   std::string_view SYMBOL();   (declare it in a header of the folder, namespace harnwick)
function(harnwick_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
