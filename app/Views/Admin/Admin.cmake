# admin_screenshot <folder>: pictures of the storage administration sheets as the user sees them
# (the buckets pane, a bucket's CORS, lifecycle and policy tabs), made against the real engine and
# a moto S3 peer it starts itself, by scripts/screenshots.d/admin.sh.
if(VANTRELFS_TESTS)
  add_executable(admin_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/Admin/tests/admin_screenshot.cpp)
  target_link_libraries(admin_screenshot PRIVATE vantrelfs_views appcore_testsupport)
  add_dependencies(admin_screenshot vantrelfs)
endif()
