# Counts the engine's heap allocations made while a frame's lists are built and sorted.
target_link_options(bench_RenderList PRIVATE -Wl,--wrap=malloc)
