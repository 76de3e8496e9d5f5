pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(bench_XmlReader PRIVATE PkgConfig::PUGIXML PkgConfig::EXPAT)
