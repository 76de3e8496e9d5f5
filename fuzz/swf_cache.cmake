qx_fuzz_target(swf_cache DEPS swfplayer qxtools SEEDS_FROM swfcache seeds TIMEOUT 5)
