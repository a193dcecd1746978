# Helpers shared by every module's CMakeLists.txt.

# Warnings for our own code only; third-party headers come in as SYSTEM.
set(VEL_WARNINGS -Wall -Wextra)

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
endfunction()

# vel_add_test(<Name> SOURCES ... [LINKS ...])
# One GoogleTest program per module, run by ctest as one test.
function(vel_add_test name)
  if(NOT VEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEL_WARNINGS} -ffp-contract=off)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VEL_SHARED_DATA_DIR="${CMAKE_SOURCE_DIR}/../shared/data"
    VEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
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
