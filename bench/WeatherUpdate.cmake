# The weather lives in the game's rendering library.
qx_link_libraries(bench_WeatherUpdate game_render)
