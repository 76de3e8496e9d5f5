qx_fuzz_target(peer_broker_link DEPS platform SEEDS_FROM peerseeds link TIMEOUT 10)
