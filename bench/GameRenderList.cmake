# The game's frame render: its library, and the heap allocations of a frame counted.
target_link_libraries(bench_GameRenderList PRIVATE game_render)
target_link_options(bench_GameRenderList PRIVATE -Wl,--wrap=malloc)
