# The race frame benchmark runs the headless game on the sample content of the build, and on the
# benchmark track, which it generates with the tools library into a folder of the build.
qx_link_libraries(bench_RaceFrame qxtools game_track game_race)
add_dependencies(bench_RaceFrame sample_content)
target_compile_definitions(bench_RaceFrame PRIVATE QX_CONTENT_DIR="${CMAKE_BINARY_DIR}/content"
  QX_TRACKS_DIR="${CMAKE_SOURCE_DIR}/content/tracks" QX_BENCH_TRACK_DIR="${CMAKE_BINARY_DIR}/bench/benchmark_track")
