pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
qx_link_libraries(bench_SlimXml kvxplayer)
target_link_libraries(bench_SlimXml PRIVATE PkgConfig::PUGIXML)
