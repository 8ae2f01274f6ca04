// One main window: the root view and the menus built from the shared commands.
#pragma once

#include <QMainWindow>

namespace vfsapp {

class AppState;
class Commands;
class RootView;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(AppState& state, Commands& commands, QWidget* parent = nullptr);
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
