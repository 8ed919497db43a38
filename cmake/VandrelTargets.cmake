# Helpers that keep the per-folder CMake files to one line each.

# Off by default: a packager's compiler may warn where ours does not.
# scripts/build (the project's own builds) turns it on.
option(VANDREL_WERROR "Turn compiler warnings into errors" OFF)
# -Wshadow=local: a local that hides another local or a parameter. Plain
# -Wshadow also flags the constructor parameter named after the member it
# initialises, the idiom of the whole tree.
# It is GCC's alone: clang (the fuzz build) would refuse it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VANDREL_WARNINGS -Wall -Wextra -Wshadow=local -Wno-unused-parameter)
else()
  set(VANDREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
endif()
if(VANDREL_WERROR)
  list(APPEND VANDREL_WARNINGS -Werror)
endif()

# Test code is built for quick compiling: it runs no hot loops (speed is
# measured under bench/, at the program's own level), and line tables are
# enough to read a failing test's backtrace. The code under test keeps the
# build type's flags.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  set(VANDREL_TEST_CODE_OPTIONS -O1 -g1)
endif()

# One precompiled header, compiled once and reused by every target.
add_library(vandrel_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_precompile_headers(vandrel_pch PUBLIC ${PROJECT_SOURCE_DIR}/cmake/pch.h)
target_link_libraries(vandrel_pch PUBLIC Qt6::Core fmt::fmt Threads::Threads)
target_compile_options(vandrel_pch PUBLIC ${VANDREL_WARNINGS})
target_compile_definitions(vandrel_pch PUBLIC QT_NO_KEYWORDS)

# Unity builds of the libraries and test programs: each compiles its sources in
# batches, so the templates and inline code of the shared headers are
# instantiated and optimised once per batch instead of once per file (most of
# a file's compile time here). Names in anonymous namespaces must therefore be
# unique within a library or test program.
option(VANDREL_UNITY_BUILD "Compile the libraries and test programs in batches" ON)
function(vandrel_unity_build target)
  if(VANDREL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A type of a file's anonymous namespace used by that file's own class is
    # fine; GCC warns only because the file is included into its batch.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# vandrel_subsystem(NAME [DIR dir] [PCH target] [EXCLUDE dirs...] [DEPS libs...]):
# a static library of every .cpp below src/<dir> (default: src/<NAME>), less
# those below the EXCLUDE folders (a sub folder that is a library of its own),
# compiled with the precompiled header of the PCH target (default: vandrel_pch).
function(vandrel_subsystem name)
  cmake_parse_arguments(ARG "" "DIR;PCH" "DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  if(NOT ARG_PCH)
    set(ARG_PCH vandrel_pch)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
  if(NOT sources)
    # A subsystem not yet written still links, so dependants need no edits.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  endif()
  add_library(vandrel_${name} STATIC ${sources})
  target_include_directories(vandrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vandrel_${name} PUBLIC vandrel_pch ${ARG_DEPS})
  target_precompile_headers(vandrel_${name} REUSE_FROM ${ARG_PCH})
  vandrel_unity_build(vandrel_${name})
endfunction()

# vandrel_tests(dir [WINDOW] [DEPS libs...]): one GoogleTest program of every
# .cpp below tests/<dir>, its cases labelled <dir>. WINDOW: its cases run Qt's
# windows, whose own threads ThreadSanitizer cannot follow (Sanitizers.cmake).
function(vandrel_tests dir)
  cmake_parse_arguments(ARG "WINDOW" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "test_${dir}")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vandrel_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE ${VANDREL_TEST_CODE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM vandrel_pch)
  vandrel_unity_build(${target})
  set(window_suppressions)
  if(ARG_WINDOW AND VANDREL_TSAN_WINDOW_SUPPRESSIONS)
    # The later suppressions= in TSAN_OPTIONS wins; the programs these cases
    # start (the window) inherit it.
    set(window_suppressions ENVIRONMENT_MODIFICATION
        TSAN_OPTIONS=string_append::suppressions=${VANDREL_TSAN_WINDOW_SUPPRESSIONS})
  endif()
  # Cases of parameterised tests are named by their generators, not by the
  # bytes of their parameter.
  # A sanitized test program on a busy machine takes longer than the default
  # five seconds to list its cases, and a listing that times out fails them all.
  gtest_discover_tests(${target}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/offscreen-screen.json
               LABELS ${dir} ${window_suppressions})
endfunction()
