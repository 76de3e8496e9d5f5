qx_fuzz_target(pak_reader DEPS zorvik SEEDS_FROM qxcontent seeds pak)
