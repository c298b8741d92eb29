# Helpers that keep every folder's CMakeLists short and alike.

# Precompiled headers: the big standard and third-party headers nearly every file pulls in (the
# JSON library behind kit::Value above all, GoogleTest in the suites) are parsed once per build
# instead of once per file. Two families, each compiled once in a target of its own and reused by
# every library or suite: all our targets share the same flags, which a shared header needs.
# FILMFRAME_PCH=OFF builds without them, which shows a file that forgets an include it needs.
# The fuzz build leaves them out: its instrumented code has flags of its own.
option(FILMFRAME_PCH "Precompile the heavy standard and third-party headers" ON)

set(ff_pch_code_headers
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>
  <nlohmann/json.hpp>)
set(ff_pch_tests_headers ${ff_pch_code_headers} <gtest/gtest.h>)

# Test code is compiled without optimisation, in both configurations: its speed hardly matters
# (the code it drives is optimised in its libraries), and a suite's many small functions, templates
# and GoogleTest macros cost about 40% less to compile than at -O1. The suites' precompiled header
# is made the same way, as it must be to serve them.
function(ff_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# ff_precompile(<target> code|tests): the target reuses that family's precompiled header.
function(ff_precompile target family)
  if(family STREQUAL tests)
    ff_test_code(${target})
  endif()
  if(NOT FILMFRAME_PCH OR FILMFRAME_BUILD_FUZZ)
    return()
  endif()
  if(NOT TARGET ff_pch_${family})
    # The family's owner: one empty source, compiled with the same warnings as the code.
    set(stub ${PROJECT_BINARY_DIR}/ff_pch_${family}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// Compiles the ${family} family's precompiled header.\n")
    add_library(ff_pch_${family} STATIC ${stub})
    target_link_libraries(ff_pch_${family} PRIVATE nlohmann_json::nlohmann_json Threads::Threads)
    if(family STREQUAL tests)
      target_link_libraries(ff_pch_${family} PRIVATE GTest::gtest)
      ff_test_code(ff_pch_${family})
    endif()
    target_precompile_headers(ff_pch_${family} PRIVATE ${ff_pch_${family}_headers})
    ff_warnings(ff_pch_${family})
    target_compile_options(ff_pch_${family} PRIVATE -pthread)
  endif()
  target_precompile_headers(${target} REUSE_FROM ff_pch_${family})
  # Cairo's and GLib's compile flags bring -pthread (so _REENTRANT) to the targets above them;
  # a precompiled header only serves code compiled with the same macros.
  target_compile_options(${target} PRIVATE -pthread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 drops a header's `#pragma GCC diagnostic` from the precompiled header, among them
    # the ones libstdc++ puts around std::string's copying, whose false alarms then land on
    # every string concatenation of ours.
    target_compile_options(${target} PRIVATE
      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# Unity builds: a library or suite compiles its files in batches, one translation unit per batch, so
# the headers, templates and inline functions they share are parsed, instantiated and emitted once
# per batch instead of once per file (most of a file's cost here); the fuzz build too, which CI
# makes from nothing on every run. FILMFRAME_UNITY=OFF compiles file by file, which shows a file
# that leans on an include or a name of its batch-mates.
option(FILMFRAME_UNITY "Compile each library and suite in batches of files" ON)

function(ff_unity target batch)
  if(FILMFRAME_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # Within a batch every file but the batch's own is an included one, where GCC takes a type of
    # a file's anonymous namespace inside one of its classes for a header's mistake.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Warnings apply to our own code only.
function(ff_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(FILMFRAME_SANITIZE)
    # GCC 12 reports false "maybe uninitialized" inside libstdc++ (std::regex, std::function)
    # once the sanitizers instrument it.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# ff_library(NAME <target> DIR <folder> [DEPS <targets...>])
# One library from every .cpp below DIR (headers live beside them, included as "folder/File.h"
# from src/).
function(ff_library)
  cmake_parse_arguments(A "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(sources)
    add_library(${A_NAME} STATIC ${sources})
    target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
    ff_warnings(${A_NAME})
    ff_precompile(${A_NAME} code)
    ff_unity(${A_NAME} 16)
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
endfunction()

# ff_tests(NAME <target> DIR <folder> LABEL <label> [DEPS <targets...>])
# One GoogleTest binary from every .cpp in DIR; each case becomes a CTest test carrying LABEL. A
# case keeps a core busy: it takes one of the "cpu" slots scripts/test gives ctest, one per core.
function(ff_tests)
  cmake_parse_arguments(A "" "NAME;DIR;LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${A_NAME} ${sources})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} ff_testmain GTest::gtest GTest::gmock)
  ff_warnings(${A_NAME})
  ff_precompile(${A_NAME} tests)
  ff_unity(${A_NAME} 32)
  # A case under the sanitizers runs several times slower, the longest near two minutes alone.
  set(case_timeout 120)
  if(FILMFRAME_SANITIZE)
    set(case_timeout 360)
  endif()
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${A_LABEL} TIMEOUT ${case_timeout} RESOURCE_GROUPS cpu:1
    ENVIRONMENT "FILMFRAME_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
