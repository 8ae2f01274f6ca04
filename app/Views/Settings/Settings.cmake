# The third-party notices file of the settings window's About tab: the list of the libraries the application and
# the engine ship with, then the copyright file of each one's Debian package, written at configure
# time into the build tree and installed beside the application's other shared files.
set(VANTRELFS_BUILD_NUMBER "local" CACHE STRING "The build number the About tab shows after the version")
set(VANTRELFS_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/THIRD_PARTY_NOTICES.txt)
set(_notice_packages libqt6core6 rclone libcurl4 libssl3 libssh-4 libsecret-1-0 libsodium23
    nlohmann-json3-dev libcli11-dev libpugixml1v5 fonts-material-design-icons-iconfont)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/Settings/THIRD_PARTY_NOTICES.in _notices)
foreach(_package ${_notice_packages})
  set(_copyright /usr/share/doc/${_package}/copyright)
  string(APPEND _notices "\n================================================================================\n"
                         "${_package}\n"
                         "================================================================================\n\n")
  if(EXISTS ${_copyright})
    file(READ ${_copyright} _text)
    string(APPEND _notices "${_text}")
  else()
    string(APPEND _notices "See /usr/share/doc/${_package}/copyright on a system with the package installed.\n")
  endif()
endforeach()
file(WRITE ${VANTRELFS_NOTICES}.tmp "${_notices}")
configure_file(${VANTRELFS_NOTICES}.tmp ${VANTRELFS_NOTICES} COPYONLY)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Settings/AboutTab.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VANTRELFS_NOTICES_BUILD="${VANTRELFS_NOTICES}"
             VANTRELFS_VERSION="${PROJECT_VERSION}" VANTRELFS_BUILD_NUMBER="${VANTRELFS_BUILD_NUMBER}")
install(FILES ${VANTRELFS_NOTICES} DESTINATION share/vantrelfs)

# settings_screenshot <folder>: pictures of the settings window's tabs, the tray menu and the
# transfers screen with sample transfers, as the user sees them (scripts/screenshots.d/settings.sh).
if(VANTRELFS_TESTS)
  add_executable(settings_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/Settings/tests/settings_screenshot.cpp)
  target_link_libraries(settings_screenshot PRIVATE vantrelfs_views)
  target_compile_definitions(settings_screenshot PRIVATE VANTRELFS_BUILD_ENGINE="$<TARGET_FILE:vantrelfs>")
  add_dependencies(settings_screenshot vantrelfs)
endif()
