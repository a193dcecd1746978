# Helpers shared by every module's CMakeLists.txt.

# Warnings for our own code only; third-party headers come in as SYSTEM.
set(VEL_WARNINGS -Wall -Wextra)

# Sources that cannot share a unity batch with the others of their target
# (file-local names, macros or using-directives that would meet another
# file's): paths relative to the source root.
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)

# vel_unity_build(<target>)
# With VEL_UNITY_BUILD the target's sources are compiled in batches of
# VEL_UNITY_BUILD_BATCH_SIZE: a batch parses the headers its sources share
# once, which is most of the compile time of this tree. The sources listed in
# VEL_UNITY_SKIP are compiled on their own. GCC warns of a type from an
# anonymous namespace used by a class of another file (a gtest fixture and
# its tests) once the file is no longer the main file of its translation
# unit: inside one batch that warning says nothing, so it is off there.
function(vel_unity_build target)
  if(NOT VEL_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${VEL_UNITY_BUILD_BATCH_SIZE})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(relative IN_LIST VEL_UNITY_SKIP)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vel_precompile_headers(<target> [<header> ...])
# Test programs parse the same standard library and GoogleTest headers in
# every translation unit, much of their compile time: with
# VEL_PRECOMPILE_HEADERS a program compiles them (and the extra headers
# given) once. That costs about as much as compiling one batch, so only
# programs of several batches gain (a benchmark, one source, would pay
# twice). Libraries are left out so that their headers keep including what
# they use.
set(VEL_PRECOMPILED_STD_HEADERS
  <algorithm> <array> <atomic> <cassert> <chrono> <cmath> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional>
  <iomanip> <iostream> <iterator> <limits> <list> <map> <memory> <mutex>
  <numeric> <optional> <queue> <random> <set> <sstream> <stdexcept> <string>
  <string_view> <thread> <tuple> <unordered_map> <unordered_set> <utility>
  <variant> <vector>)
function(vel_precompile_headers target)
  if(NOT VEL_PRECOMPILE_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${VEL_PRECOMPILED_STD_HEADERS} ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The compiler cache needs a header file without a time stamp.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Xclang -fno-pch-timestamp>)
  endif()
endfunction()

# vel_add_library(<Name> SOURCES ... [LINKS ...] [PRIVATE_LINKS ...] [EXACT_FP])
# One shared library per deliverable, public headers under include/.
# EXACT_FP builds with -ffp-contract=off so that exact zero tests and
# determinant signs do not change under fused multiply-add.
function(vel_add_library name)
  cmake_parse_arguments(ARG "EXACT_FP" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE ${VEL_WARNINGS})
  if(ARG_EXACT_FP)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN")
  vel_unity_build(${name})
endfunction()

# vel_add_test(<Name> SOURCES ... [LINKS ...] [SANITIZED_SHARDS <n>]
#              [RELEASE_SHARDS <n>])
# One GoogleTest program per module, run by ctest as one test. In sanitizer
# builds a program given SANITIZED_SHARDS runs as that many ctest tests,
# each a GoogleTest shard of its cases ("<Name>.shard<k>of<n>"): unoptimised
# and instrumented, one long program would otherwise hold a single core for
# most of the run, close to its time limit. RELEASE_SHARDS does the same in
# the other builds, for the programs whose real-data tests take minutes.
function(vel_add_test name)
  if(NOT VEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SANITIZED_SHARDS;RELEASE_SHARDS" "SOURCES;LINKS" ${ARGN})
  # Every program checks, under CI, that the shared data its real-data
  # tests read is there (outside the unity batches, so no batch shifts).
  set(data_check ${CMAKE_SOURCE_DIR}/cmake/test/SharedDataCheck.cpp)
  set_source_files_properties(${data_check} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(${name} ${ARG_SOURCES} ${data_check})
  # The tests assign and move objects to themselves on purpose (they must
  # stay whole): clang's warnings about that say nothing here.
  # The test code itself is optimised less than the libraries it checks
  # (which keep -O2): it compiles in about a sixth less time.
  target_compile_options(${name} PRIVATE ${VEL_WARNINGS} -ffp-contract=off
    $<$<CXX_COMPILER_ID:Clang>:-Wno-self-assign-overloaded -Wno-self-move>
    $<$<CONFIG:Release>:-O1>)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VEL_SHARED_DATA_DIR="${CMAKE_SOURCE_DIR}/../shared/data"
    VEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  vel_unity_build(${name})
  # Worth it from three translation units on (batches, when unity builds).
  list(LENGTH ARG_SOURCES source_count)
  set(units_for_header 2)
  if(VEL_UNITY_BUILD)
    math(EXPR units_for_header "2 * ${VEL_UNITY_BUILD_BATCH_SIZE}")
  endif()
  if(source_count GREATER units_for_header)
    vel_precompile_headers(${name} <gtest/gtest.h>)
  endif()
  # Unoptimised sanitizer builds (with the fuzzer's coverage hooks) run the
  # largest programs several times slower.
  if(VEL_SANITIZE OR VEL_FUZZ)
    set(shards "${ARG_SANITIZED_SHARDS}")
    set(timeout 1200)
  else()
    set(shards "${ARG_RELEASE_SHARDS}")
    set(timeout 300)
  endif()
  if(shards GREATER 1)
    math(EXPR last_shard "${shards} - 1")
    foreach(shard RANGE ${last_shard})
      math(EXPR shard_number "${shard} + 1")
      set(test_name "${name}.shard${shard_number}of${shards}")
      add_test(NAME ${test_name} COMMAND ${name})
      set_tests_properties(${test_name} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  endif()
endfunction()

# vel_add_fuzz_target(<Name> SOURCES ... [LINKS ...])
# A libFuzzer program (VEL_FUZZ builds only): the sources define
# LLVMFuzzerTestOneInput, the driver comes from -fsanitize=fuzzer.
function(vel_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEL_WARNINGS} -ffp-contract=off)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/store/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN/../lib")
  vel_unity_build(${name})
endfunction()

# vel_add_fuzz_seeds(<Name> SOURCES ... [LINKS ...])
# The program that writes the starting corpus of a fuzz target:
#   <Name> <corpus folder> <shared data folder>
function(vel_add_fuzz_seeds name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEL_WARNINGS} -ffp-contract=off)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/store/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN/../lib")
endfunction()
