# Build-time fixtures of the sound engine's tests.
include(${CMAKE_CURRENT_SOURCE_DIR}/Externals/Zud/fixtures.cmake)
