# Shared build settings and helpers.

set(QX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

set(QX_IS_CLANG OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QX_IS_CLANG ON)
endif()

add_library(qx_options INTERFACE)
target_compile_options(qx_options INTERFACE ${QX_WARNINGS})
target_compile_definitions(qx_options INTERFACE $<$<BOOL:${QX_SANITIZE}>:QX_SANITIZE=1>)
if(QX_SANITIZE)
  target_compile_options(qx_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(qx_options INTERFACE -fsanitize=address,undefined)
  if(QX_IS_CLANG AND QX_FUZZ)
    # coverage hooks so the fuzz targets can link against the same libraries
    target_compile_options(qx_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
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
  target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE} PRIVATE ${folder})
  target_link_libraries(${name} PUBLIC qx_options ${A_DEPS})
endfunction()

# qx_test_suite(<name> <folder> DEPS libs...): one GoogleTest executable per test folder.
function(qx_test_suite name folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} qx_testsupport GTest::gtest GTest::gmock)
  # the suite's own main lives in the support library; keep it linked
  target_link_options(${name} PRIVATE -Wl,--undefined=main)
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
