qx_fuzz_target(texture_manager DEPS zorvik SEEDS_FROM texmgrseeds)
