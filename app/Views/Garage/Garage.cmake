# garage_screenshot <folder>: pictures of the Garage administration sheet (overview, buckets, keys,
# a created key) against the real engine and the engine's fake Garage admin API, by
# scripts/screenshots.d/garage.sh.
if(VANTRELFS_TESTS)
  add_executable(garage_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/Garage/tests/garage_screenshot.cpp)
  target_link_libraries(garage_screenshot PRIVATE vantrelfs_views appcore_testsupport)
  add_dependencies(garage_screenshot vantrelfs testpeer)
endif()
