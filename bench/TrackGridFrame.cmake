# The track frame benchmark: the game's render library, the OpenGL ES 2.0 driver's own header, and
# the track generator of the tools library with the descriptions under content/tracks.
qx_link_libraries(bench_TrackGridFrame game_render qxtools game_track)
target_compile_definitions(bench_TrackGridFrame PRIVATE QX_TRACKS_DIR="${CMAKE_SOURCE_DIR}/content/tracks")
target_include_directories(bench_TrackGridFrame PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
