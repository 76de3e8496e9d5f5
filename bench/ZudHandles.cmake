# The benchmark writes its WAV sounds with the content tool's writer library.
target_link_libraries(bench_ZudHandles PRIVATE qxtools)
