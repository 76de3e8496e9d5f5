# The driving model on the generated benchmark track's collision world: the track generator comes
# from the tools library and reads the descriptions under content/tracks.
qx_link_libraries(bench_DrivingModelStep qxtools game_race game_track)
target_compile_definitions(bench_DrivingModelStep PRIVATE QX_TRACKS_DIR="${CMAKE_SOURCE_DIR}/content/tracks")
