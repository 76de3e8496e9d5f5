# The track frame benchmark: the game's render library and the OpenGL ES 2.0 driver's own header.
qx_link_libraries(bench_TrackGridFrame game_render)
target_include_directories(bench_TrackGridFrame PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
