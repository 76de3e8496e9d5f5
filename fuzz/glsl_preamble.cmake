qx_fuzz_target(glsl_preamble DEPS zorvik SEEDS_FROM glslseeds)
