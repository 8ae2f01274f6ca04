// The tray icon's menu (the menu-bar extra's content) and its icon, which takes its attention
// form while a job's last run or a transfer failed.
#pragma once

#include <QMenu>

namespace vfsapp {

class AppState;
class Commands;
class Updater;

class TrayMenu : public QMenu {
  Q_OBJECT

 public:
  TrayMenu(AppState& state, Commands& commands, Updater& updater, QWidget* parent = nullptr);

  QAction* openWindow() const { return m_open; }
  QAction* checkForUpdates() const { return m_check; }  // nullptr without an update feed
  // A job's last run or a transfer failed.
  static bool needsAttention(const AppState& state);
  static QIcon icon(bool attention);

 Q_SIGNALS:
  void openWindowRequested();

 private:
  QAction* m_open;
  QAction* m_check = nullptr;
};

}  // namespace vfsapp
