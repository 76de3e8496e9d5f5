qx_fuzz_target(texture_files DEPS zorvik SEEDS_FROM texseeds)
