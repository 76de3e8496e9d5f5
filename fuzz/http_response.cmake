qx_fuzz_target(http_response DEPS kvbaselib SEEDS_FROM httpseeds)
