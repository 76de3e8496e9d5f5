# The loop of navigation lines is built with the tests' mesh helpers.
qx_link_libraries(bench_CarTrackQueries game_race game_track)
target_include_directories(bench_CarTrackQueries PRIVATE ${CMAKE_SOURCE_DIR}/tests)
