# The ground mesh comes from the tools library.
target_link_libraries(bench_BatchScene PRIVATE qxtools)
