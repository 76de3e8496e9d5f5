# The particle scenes are compiled from descriptions by the content tool's writer library.
target_link_libraries(bench_ParticleDraw PRIVATE qxtools)
