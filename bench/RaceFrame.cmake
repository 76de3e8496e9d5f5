# The race frame benchmark runs the headless game on the sample content of the build.
qx_link_libraries(bench_RaceFrame game_track game_race)
add_dependencies(bench_RaceFrame sample_content)
target_compile_definitions(bench_RaceFrame PRIVATE QX_CONTENT_DIR="${CMAKE_BINARY_DIR}/content")
