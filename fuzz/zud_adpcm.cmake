qx_fuzz_target(zud_adpcm DEPS zud SEEDS_FROM zudseeds)
