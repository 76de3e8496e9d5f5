# The install test runs cmake --install of this build into a temporary prefix: it needs the
# program and the content built.
target_compile_definitions(app_tests PRIVATE QX_CMAKE_COMMAND="${CMAKE_COMMAND}")
add_dependencies(app_tests quorvex sample_content)
