qx_fuzz_target(peer_info DEPS game_net SEEDS_FROM peerseeds peerinfo)
