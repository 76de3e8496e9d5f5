# The HTTP parser benchmark compares with Boost.Beast (headers only).
qx_link_libraries(bench_HttpParse kvbaselib)
target_link_libraries(bench_HttpParse PRIVATE Boost::headers)
