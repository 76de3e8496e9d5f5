# The movie manager in the headless game over the sample content of the build; the movies the
# content lacks are expanded by the tools library into a folder of the build.
qx_link_libraries(bench_MenuMovieFrame qxtools)
add_dependencies(bench_MenuMovieFrame sample_content)
target_compile_definitions(bench_MenuMovieFrame PRIVATE QX_CONTENT_DIR="${CMAKE_BINARY_DIR}/content"
  QX_BENCH_MENU_DIR="${CMAKE_BINARY_DIR}/bench/menu_movies")
