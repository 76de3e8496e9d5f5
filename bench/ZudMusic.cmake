# The music is written by the content tool's writer library.
target_link_libraries(bench_ZudMusic PRIVATE qxtools)
