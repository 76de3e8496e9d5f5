# Shared build settings and helpers.

set(QX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

set(QX_IS_CLANG OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QX_IS_CLANG ON)
endif()

option(QX_PCH "Precompiled headers for the libraries and the test executables" ON)
option(QX_UNITY_TESTS "Unity builds of the test executables" ON)
option(QX_UNITY_LIBS "Unity builds of the libraries" OFF)
set(QX_UNITY_LIBS_BATCH 16 CACHE STRING "Sources per translation unit of a library's unity build")
set(QX_UNITY_TESTS_BATCH 16 CACHE STRING "Sources per translation unit of a test executable's unity build")
set(QX_SUPPORT_OPT "" CACHE STRING
  "Optimisation option for code that only drives tests (test, tool, fuzz-harness and benchmark sources); empty keeps the build type's")
option(QX_SHARED_LINK "Fuzz targets and benchmarks link one shared object of every library" OFF)
set(QX_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
option(QX_LLD "Link with LLVM's lld when it is installed (a sanitizer link takes a quarter of the time)" ON)
if(QX_LLD)
  find_program(QX_LLD_PROGRAM ld.lld)
  if(QX_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
if(QX_SHARED_LINK)
  # the libraries' objects go into the shared object too
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

add_library(qx_options INTERFACE)
target_compile_options(qx_options INTERFACE ${QX_WARNINGS})
target_compile_definitions(qx_options INTERFACE $<$<BOOL:${QX_SANITIZE}>:QX_SANITIZE=1>)
if(QX_SANITIZE)
  target_compile_options(qx_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(qx_options INTERFACE -fsanitize=address,undefined)
endif()

# ThreadSanitizer build (scripts/test-tsan.sh): the online libraries' suites, whose code runs
# threads, in a build of their own; it excludes the address and undefined-behaviour sanitizers.
# The game's global new/delete are left out there: the runtime brings its own.
if(QX_TSAN)
  target_compile_definitions(qx_options INTERFACE QX_TSAN=1)
  target_compile_options(qx_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qx_options INTERFACE -fsanitize=thread)
endif()

# Coverage hooks for the code the fuzz targets reach: the libraries and the targets themselves
# (not the test executables and tools, which never fuzz).
# Replaying a corpus needs none: the test command turns them off.
option(QX_FUZZ_COVERAGE "libFuzzer coverage hooks on the libraries and the fuzz targets" ON)
add_library(qx_fuzz_coverage INTERFACE)
if(QX_SANITIZE AND QX_IS_CLANG AND QX_FUZZ AND QX_FUZZ_COVERAGE)
  target_compile_options(qx_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

# qx_library(<name> <folder> [PUBLIC_INCLUDE dirs...] [DEPS libs...] [EXCLUDE regex...] [ONLY regex])
# One static library per layout folder; every .cpp/.c below the folder is part of it (ONLY keeps
# just the sources matching the expression).
function(qx_library name folder)
  cmake_parse_arguments(A "" "ONLY" "PUBLIC_INCLUDE;DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  foreach(ex ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(A_ONLY)
    list(FILTER srcs INCLUDE REGEX "${A_ONLY}")
  endif()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  if(QX_UNITY_LIBS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QX_UNITY_LIBS_BATCH})
    qx_unity_exclusions(${name} ${srcs})
  endif()
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARY_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARY_DEPS ${A_DEPS})
  target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE} PRIVATE ${folder})
  target_link_libraries(${name} PUBLIC qx_options ${A_DEPS})
  target_link_libraries(${name} PRIVATE $<BUILD_INTERFACE:qx_fuzz_coverage>)
  # libraries on the engine precompile the engine's common headers, the others the standard ones
  if(name STREQUAL "zorvik" OR "zorvik" IN_LIST A_DEPS)
    qx_precompile(${name} engine.h)
  else()
    qx_precompile(${name} std.h)
  endif()
endfunction()

# Sources that cannot share a translation unit with their neighbours (a macro left defined, a
# third-party header's names) compile alone in a library's unity build. None do now: a file-local
# helper named like another file's goes in a named file-local namespace instead.
set(QX_UNITY_ALONE
)
function(qx_unity_exclusions target)
  foreach(src ${ARGN})
    foreach(alone ${QX_UNITY_ALONE})
      if(src MATCHES "${alone}$")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# qx_precompile(<target> <header in cmake/pch>): C++ sources of the target see the header first.
function(qx_precompile target header)
  if(QX_PCH)
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${QX_PCH_DIR}/${header}>")
    if(QX_IS_CLANG)
      # A header cached by ccache from another checkout has other file times: compare contents.
      target_compile_options(${target} PRIVATE -fpch-validate-input-files-content)
    endif()
  endif()
endfunction()

# qx_test_pch(<target> <header in cmake/pch>): the test executables share one precompiled header per
# header, made by a target of its own that has only the flags every suite has (a suite may add
# definitions, which clang accepts; none may lack one of the header's).
function(qx_test_pch target header)
  if(NOT QX_PCH)
    return()
  endif()
  string(REPLACE ".h" "" stem ${header})
  set(owner qx_test_pch_${stem})
  if(NOT TARGET ${owner})
    # objects only (no link to wait for), compiled as an executable's
    set(src ${CMAKE_BINARY_DIR}/${owner}.cpp)
    file(WRITE ${src} "")
    add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${src})
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    if(CMAKE_POSITION_INDEPENDENT_CODE)
      target_compile_options(${owner} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    if(header STREQUAL "tests.h")
      target_link_libraries(${owner} PRIVATE qx_testsupport GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${owner} PRIVATE qx_testmain GTest::gtest GTest::gmock)
    endif()
    target_include_directories(${owner} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    qx_precompile(${owner} ${header})
    qx_support_code(${owner})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  if(QX_IS_CLANG)
    target_compile_options(${target} PRIVATE -fpch-validate-input-files-content)
  endif()
endfunction()

# qx_support_code(<target>): test, tool, fuzz-harness and benchmark sources take QX_SUPPORT_OPT.
function(qx_support_code target)
  if(QX_SUPPORT_OPT)
    target_compile_options(${target} PRIVATE ${QX_SUPPORT_OPT})
  endif()
endfunction()

# qx_test_suite(<name> <folder> DEPS libs... [EXCLUDE regex...] [MAIN_ONLY]): one GoogleTest
# executable per test folder (EXCLUDE leaves out sources a suite of their own builds; MAIN_ONLY links
# just the suites' main, not the engine-based support, for suites of libraries below the engine).
function(qx_test_suite name folder)
  cmake_parse_arguments(A "MAIN_ONLY" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  foreach(ex ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_property(GLOBAL APPEND PROPERTY QX_TEST_TARGETS ${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(A_MAIN_ONLY)
    target_link_libraries(${name} PRIVATE ${A_DEPS} qx_testmain GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} qx_testsupport GTest::gtest GTest::gmock)
  endif()
  # the suite's own main lives in the support library; keep it linked
  target_link_options(${name} PRIVATE -Wl,--undefined=main)
  if(A_MAIN_ONLY)
    qx_test_pch(${name} std.h)
  else()
    qx_test_pch(${name} tests.h)
  endif()
  qx_support_code(${name})
  if(QX_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QX_UNITY_TESTS_BATCH})
  endif()
  # One ctest test per GoogleTest suite, listed when ctest starts.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QX_EXE [=[$<TARGET_FILE:${name}>]=])
set(QX_NAME [=[${name}]=])
set(QX_OUT [=[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]=])
set(QX_WORKDIR [=[${CMAKE_CURRENT_BINARY_DIR}]=])
include([=[${CMAKE_SOURCE_DIR}/cmake/QxSuiteTests.cmake]=])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Aggregate targets, one per build phase, so that a build can be timed phase by phase
# (scripts/test.sh): qx_phase_libraries, qx_phase_tools, qx_phase_tests, qx_phase_fuzz, qx_phase_bench.
function(qx_add_phase_targets)
  foreach(pair LIBRARY:libraries TOOL:tools TEST:tests FUZZ:fuzz BENCH:bench)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 kind)
    list(GET pair 1 lower)
    get_property(targets GLOBAL PROPERTY QX_${kind}_TARGETS)
    add_custom_target(qx_phase_${lower})
    if(targets)
      add_dependencies(qx_phase_${lower} ${targets})
    endif()
  endforeach()
endfunction()

# qx_link_libraries(<target> libs...): links the project's libraries, or, with QX_SHARED_LINK, the shared
# object qx_shared_libs that holds them all (their usage requirements still apply; nothing links twice).
function(qx_link_libraries target)
  if(QX_SHARED_LINK)
    target_link_libraries(${target} PRIVATE qx_shared_libs)
    foreach(lib ${ARGN})
      target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
      target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_OPTIONS>)
    endforeach()
  else()
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# qx_add_shared_libs(): with QX_SHARED_LINK, one shared object of every library (whole archives),
# linked against their outside dependencies. Called once every library exists.
function(qx_add_shared_libs)
  if(NOT QX_SHARED_LINK)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY QX_LIBRARY_TARGETS)
  file(WRITE ${CMAKE_BINARY_DIR}/qx_shared_libs.cpp "")
  add_library(qx_shared_libs SHARED ${CMAKE_BINARY_DIR}/qx_shared_libs.cpp)
  # Every archive whole, then the libraries again as ordinary items: that brings their outside
  # dependencies and pulls nothing more from the archives. The archives never reach the executables.
  set(archives)
  foreach(lib ${libs})
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_libraries(qx_shared_libs PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive ${libs})
  # What the libraries use from outside reaches the executables too (a tool may call JsonCpp itself).
  get_property(outside GLOBAL PROPERTY QX_LIBRARY_DEPS)
  list(REMOVE_DUPLICATES outside)
  list(REMOVE_ITEM outside ${libs})
  target_link_libraries(qx_shared_libs PUBLIC ${outside})
  target_link_libraries(qx_shared_libs PUBLIC qx_options)
  set_target_properties(qx_shared_libs PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()
