# Counts the heap allocations of a particle system's update after warm-up.
target_link_options(bench_ParticleUpdate PRIVATE -Wl,--wrap=malloc)
