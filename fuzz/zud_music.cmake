qx_fuzz_target(zud_music DEPS zud SEEDS_FROM qxcontent seeds zdn)
