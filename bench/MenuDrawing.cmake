# The menu drawing benchmark runs the headless application on the sample content of the build.
add_dependencies(bench_MenuDrawing sample_content)
target_compile_definitions(bench_MenuDrawing PRIVATE QX_CONTENT_DIR="${CMAKE_BINARY_DIR}/content")
