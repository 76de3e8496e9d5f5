qx_fuzz_target(zud_wav DEPS zud SEEDS_FROM zudseeds)
