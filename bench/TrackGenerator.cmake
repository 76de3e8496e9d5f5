# The track generator comes from the tools library and reads the descriptions under content/tracks.
target_link_libraries(bench_TrackGenerator PRIVATE qxtools)
target_compile_definitions(bench_TrackGenerator PRIVATE QX_TRACKS_DIR="${CMAKE_SOURCE_DIR}/content/tracks")
target_link_libraries(bench_TrackGenerator PRIVATE game_track)
