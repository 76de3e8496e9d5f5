qx_fuzz_target(file_index DEPS zorvik SEEDS_FROM qxcontent seeds file_index)
