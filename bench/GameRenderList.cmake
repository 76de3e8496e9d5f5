# The game's frame render: its library, and the heap allocations of a frame counted.
qx_link_libraries(bench_GameRenderList game_render)
target_link_options(bench_GameRenderList PRIVATE -Wl,--wrap=malloc)
