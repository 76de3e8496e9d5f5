qx_link_libraries(bench_ScriptActions qxtools)
# MuJS runs the same loops side by side; it is linked into this benchmark only.
pkg_check_modules(MUJS REQUIRED IMPORTED_TARGET mujs)
target_link_libraries(bench_ScriptActions PRIVATE PkgConfig::MUJS)
