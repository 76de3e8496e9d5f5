qx_fuzz_target(shader_attributes DEPS zorvik SEEDS_FROM attrseeds)
