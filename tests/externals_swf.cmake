# The Flash player tests load movies made by the project's SWF writer.
if(TARGET externals_tests)
  target_link_libraries(externals_tests PRIVATE qxtools)
endif()
