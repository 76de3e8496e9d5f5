qx_fuzz_target(bdae_reader DEPS zorvik SEEDS_FROM qxcontent seeds bdae)
