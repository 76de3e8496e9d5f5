# The race drawing benchmark runs the headless application on the sample content of the build.
add_dependencies(bench_RaceDrawing sample_content)
target_compile_definitions(bench_RaceDrawing PRIVATE QX_CONTENT_DIR="${CMAKE_BINARY_DIR}/content")
