qx_fuzz_target(remote_payload DEPS platform SEEDS_FROM promoseeds push)
