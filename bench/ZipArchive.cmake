pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(bench_ZipArchive PRIVATE PkgConfig::LIBZIP)
qx_link_libraries(bench_ZipArchive qxtools)
