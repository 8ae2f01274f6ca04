# browser_screenshot <folder>: pictures of the file browser as the user sees it (a folder of this
# computer, an empty folder, a failed listing, the go-to-folder sheet and the bucket picker),
# made against the real engine by scripts/screenshots.d/browser.sh.
if(VANTRELFS_TESTS)
  add_executable(browser_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/Browser/tests/browser_screenshot.cpp)
  target_link_libraries(browser_screenshot PRIVATE vantrelfs_views appcore_testsupport)
  target_compile_definitions(browser_screenshot PRIVATE VANTRELFS_BUILD_ENGINE="$<TARGET_FILE:vantrelfs>")
  add_dependencies(browser_screenshot vantrelfs)
endif()
