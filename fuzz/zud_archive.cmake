qx_fuzz_target(zud_archive DEPS zud SEEDS_FROM zudseeds)
