qx_fuzz_target(bt_selector_packets DEPS game_net SEEDS_FROM peerseeds selector)
# Every input runs the broker's, the clients' and the transports' threads, whose freed blocks pile
# up in ASan's quarantine (256 MB by default, more with the per-thread caches) until a long
# campaign passes libFuzzer's memory limit without any leak: a small quarantine keeps it flat.
target_compile_definitions(fuzz_bt_selector_packets PRIVATE
  "QX_FUZZ_ASAN_EXTRA=\":quarantine_size_mb=16:thread_local_quarantine_size_kb=256\"")
