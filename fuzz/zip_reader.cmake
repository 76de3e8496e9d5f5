qx_fuzz_target(zip_reader DEPS zorvik SEEDS_FROM qxcontent seeds zip)
