qx_fuzz_target(terrain_heightmap DEPS zorvik SEEDS_FROM imageseeds png)
