# The content tool's writers and its synthesiser.
qx_test_suite(tools_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools DEPS qxtools)
