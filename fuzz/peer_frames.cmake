qx_fuzz_target(peer_frames DEPS platform SEEDS_FROM peerseeds frames)
