qx_fuzz_target(portal_profile DEPS kvlive SEEDS_FROM promoseeds profile)
