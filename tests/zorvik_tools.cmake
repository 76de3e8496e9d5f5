# The engine's io tests build their archives and file indexes with the content tool's writer library.
if(TARGET zorvik_tests)
  target_link_libraries(zorvik_tests PRIVATE qxtools)
endif()
