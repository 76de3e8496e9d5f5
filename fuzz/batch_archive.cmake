qx_fuzz_target(batch_archive DEPS zorvik SEEDS_FROM batchseeds)
