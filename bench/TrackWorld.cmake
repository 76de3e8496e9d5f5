# The collision world and the navigation lines on the generated benchmark track: the track
# generator comes from the tools library and reads the descriptions under content/tracks.
qx_link_libraries(bench_TrackWorld qxtools game_track)
target_compile_definitions(bench_TrackWorld PRIVATE QX_TRACKS_DIR="${CMAKE_SOURCE_DIR}/content/tracks")
