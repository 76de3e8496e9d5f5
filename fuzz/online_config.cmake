qx_fuzz_target(online_config DEPS kvonlinelib SEEDS_FROM onlineseeds config)
