/*
 * Builds an AppState around a scripted login agent, noting the agent's address before its
 * ownership moves into the options.
 */
#include "testsupport/TestState.h"

namespace vfsapp::test {

TestState::TestState() {
  AppState::Options options;
  auto scripted = std::make_unique<ScriptedLoginAgent>();
  agent = scripted.get();
  options.loginAgent = std::move(scripted);
  options.openFile = [this](const QUrl& url) { opened << url; };
  state = std::make_unique<AppState>(std::move(options));
}

}  // namespace vfsapp::test
