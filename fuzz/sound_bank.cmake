qx_fuzz_target(sound_bank DEPS qxtools SEEDS_FROM qxcontent seeds soundbank)
