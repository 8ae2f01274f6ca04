// A whole AppState for the tests whose subject is the whole application (the composition root,
// the shell, the main window's content): an area's test builds only what it uses instead
// (TestServices.h).
#pragma once

#include <QList>
#include <QUrl>
#include <memory>

#include "App/AppState.h"
#include "Browser/Thumbnails.h"
#include "Disk/DiskScans.h"
#include "testsupport/TestSupport.h"

namespace vfsapp::test {

// An AppState for tests: a scripted login agent, and files "opened" into a list.
struct TestState {
  TestState();
  ScriptedLoginAgent* agent;  // owned by the state
  QList<QUrl> opened;
  std::unique_ptr<AppState> state;
};

// What the shell owns beside its AppState (the pictures of listed files and the disk scans), for
// a test that makes a main window's content of its own. Made after the state, ended before it.
struct ShellParts {
  explicit ShellParts(AppState& state) : thumbnails(state.engine()) {}
  Thumbnails thumbnails;
  DiskScans diskScans;
};

}  // namespace vfsapp::test
