# Run at ctest time (through TEST_INCLUDE_FILES): lists the tests of one GoogleTest
# executable and registers one ctest test per test suite, so each suite runs in a
# single process (GL set-up and sanitizer start-up are paid once per suite).
# Inputs: QX_EXE, QX_NAME, QX_OUT, QX_WORKDIR.
if(NOT EXISTS "${QX_EXE}")
  add_test(${QX_NAME}_NOT_BUILT ${QX_EXE})
  return()
endif()
if(NOT EXISTS "${QX_OUT}" OR "${QX_EXE}" IS_NEWER_THAN "${QX_OUT}")
  execute_process(COMMAND "${QX_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${QX_WORKDIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${QX_EXE} failed (${rc}):\n${listing}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    # Suite lines start in column one and end their name with a dot.
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND script "add_test([=[${suite}]=] [=[${QX_EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
      string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${QX_WORKDIR}]=])\n")
    endif()
  endforeach()
  file(WRITE "${QX_OUT}" "${script}")
endif()
include("${QX_OUT}")
