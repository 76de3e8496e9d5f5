# The particle scenes are compiled from descriptions by the content tool's writer library.
qx_link_libraries(bench_ParticleDraw qxtools)
