# The benchmark writes its WAV sounds with the content tool's writer library.
qx_link_libraries(bench_ZudHandles qxtools)
