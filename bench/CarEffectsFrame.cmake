# The game's frame with six cars' shadows, neon glows and ribbons; heap allocations counted.
qx_link_libraries(bench_CarEffectsFrame game_render)
target_link_options(bench_CarEffectsFrame PRIVATE -Wl,--wrap=malloc)
