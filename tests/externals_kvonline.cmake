# The online libraries' suites: their own executables, so the thread-sanitizer build
# (scripts/test-tsan.sh) runs them alone.
qx_test_suite(kvbaselib_tests ${CMAKE_CURRENT_SOURCE_DIR}/Externals/KVOnline/KVBaseLib DEPS kvbaselib MAIN_ONLY)
set_property(GLOBAL APPEND PROPERTY QX_ONLINE_TEST_SUITES kvbaselib_tests)
