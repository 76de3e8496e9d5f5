# The ground mesh comes from the tools library.
qx_link_libraries(bench_BatchScene qxtools)
