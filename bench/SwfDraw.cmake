# The player's effect file is compiled from content/effects by the content tool's writer library.
qx_link_libraries(bench_SwfDraw qxtools)
target_compile_definitions(bench_SwfDraw PRIVATE QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(bench_SwfDraw PRIVATE ${CMAKE_SOURCE_DIR}/zorvik/src)
