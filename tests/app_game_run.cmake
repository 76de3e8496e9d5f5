# The game-run tests start the game program itself and race a whole lap under the sanitizers:
# their suites get more time than the default.
add_dependencies(app_tests quorvex)
set(game_run_timeouts "${CMAKE_CURRENT_BINARY_DIR}/app_game_run_timeouts.cmake")
file(GENERATE OUTPUT "${game_run_timeouts}" CONTENT "
if(EXISTS [=[$<TARGET_FILE:app_tests>]=])
  set_tests_properties(GameRun GameRunSeeds GameRunMenus GameRunMainRoad GameRunMenuPages GameRunMenuKeys GameRunStore GameRunKeys GameRunProgressAddsUp UnlockedCarProgressAddsUp CarSetupGameRun PROPERTIES TIMEOUT 1200)
endif()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${game_run_timeouts}")
