# The online race start across qxnetpeer processes, with the loopback servers of the tests: built
# where the test support is (QX_TESTS), kept out of the glob of this folder's sources.
if(TARGET qx_online_testsupport AND TARGET qxnetpeer)
  add_executable(bench_OnlineLaunch ${CMAKE_CURRENT_SOURCE_DIR}/online/OnlineLaunch.cpp)
  set_property(GLOBAL APPEND PROPERTY QX_BENCH_TARGETS bench_OnlineLaunch)
  qx_support_code(bench_OnlineLaunch)
  qx_link_libraries(bench_OnlineLaunch app)
  target_link_libraries(bench_OnlineLaunch PRIVATE benchmark::benchmark benchmark::benchmark_main qx_online_testsupport)
  target_compile_definitions(bench_OnlineLaunch PRIVATE QX_NETPEER="$<TARGET_FILE:qxnetpeer>")
  add_dependencies(bench_OnlineLaunch qxnetpeer)
endif()
