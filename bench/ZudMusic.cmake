# The music is written by the content tool's writer library.
qx_link_libraries(bench_ZudMusic qxtools)
