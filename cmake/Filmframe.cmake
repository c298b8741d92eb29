# Helpers that keep every folder's CMakeLists short and alike.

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
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
endfunction()

# ff_tests(NAME <target> DIR <folder> LABEL <label> [DEPS <targets...>])
# One GoogleTest binary from every .cpp in DIR; each case becomes a CTest test carrying LABEL.
function(ff_tests)
  cmake_parse_arguments(A "" "NAME;DIR;LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${A_NAME} ${sources})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} ff_testmain GTest::gtest GTest::gmock)
  ff_warnings(${A_NAME})
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${A_LABEL} TIMEOUT 120
    ENVIRONMENT "FILMFRAME_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
