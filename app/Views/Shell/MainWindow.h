// One main window: the root view and the menus built from the shared commands.
#pragma once

#include <QMainWindow>

#include "Views/Browser/BrowserAreas.h"

namespace vfsapp {

class AppState;
class Commands;
class DiskScans;
class RootView;
class Thumbnails;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The browsers of the window attach the areas of `areas` and show the shell's thumbnails and
  // disk scans.
  MainWindow(AppState& state, Thumbnails& thumbnails, DiskScans& diskScans, Commands& commands,
             const BrowserAreas& areas, QWidget* parent = nullptr);
  RootView* rootView() const { return m_root; }

 Q_SIGNALS:
  // The window's content came on screen.
  void shown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  RootView* m_root;
};

}  // namespace vfsapp
