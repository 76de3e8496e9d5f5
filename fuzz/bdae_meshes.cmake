qx_fuzz_target(bdae_meshes DEPS zorvik SEEDS_FROM meshseeds)
