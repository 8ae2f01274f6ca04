# The help viewer's build rules beside its code: the help pages as resources (":/HelpDocs"),
# the Markdown fuzz target, and the tool that takes the help window's pictures.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
set(HELP_DIR ${CMAKE_CURRENT_LIST_DIR})

file(GLOB HELP_DOCS CONFIGURE_DEPENDS ${HELP_DIR}/HelpDocs/*.md ${HELP_DIR}/HelpDocs/manifest.json)
qt_add_resources(vantrelfs_appcore vantrelfs_helpdocs PREFIX / BASE ${HELP_DIR} FILES ${HELP_DOCS})

# libFuzzer over the block and inline parsers (clang; scripts/fuzz runs it).
if(VANTRELFS_FUZZ)
  set(HELP_FUZZ_SANITIZERS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_executable(markdown_fuzz ${HELP_DIR}/tests/markdown_fuzz.cpp ${HELP_DIR}/Markdown.cpp ${HELP_DIR}/InlineMarkdown.cpp)
  target_include_directories(markdown_fuzz PRIVATE ${HELP_DIR}/..)
  target_compile_options(markdown_fuzz PRIVATE ${HELP_FUZZ_SANITIZERS} -g)
  target_link_options(markdown_fuzz PRIVATE ${HELP_FUZZ_SANITIZERS})
  target_link_libraries(markdown_fuzz PRIVATE Qt6::Core)
endif()

# help_screenshot <out.png> [--page slug] [--search text] [--width w --height h]: the help
# window as the user sees it (scripts/screenshots).
if(VANTRELFS_TESTS AND TARGET vantrelfs_views AND EXISTS ${HELP_DIR}/../Views/Help/HelpView.cpp)
  add_executable(help_screenshot ${HELP_DIR}/../Views/Help/tests/help_screenshot.cpp)
  target_link_libraries(help_screenshot PRIVATE vantrelfs_views)
endif()
