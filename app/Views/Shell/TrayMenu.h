// The tray icon's menu and its icon. The menu's content comes from TrayModel (app/Transfers):
// transfers in progress and failed ones, the sync jobs, the connections to open, and the
// application's commands; it is rebuilt from AppState each time it opens, and while it is open
// whenever the transfers, jobs or connections change. Section headers are disabled actions.
// The icon takes its attention form while a job's last run or a transfer failed.
#pragma once

#include <QMenu>

#include "Transfers/TrayModel.h"

namespace vfsapp {

class AppState;
class Commands;
class Updater;

class TrayMenu : public QMenu {
  Q_OBJECT

 public:
  TrayMenu(AppState& state, Commands& commands, Updater& updater, QWidget* parent = nullptr);

  // The first action titled "Open VantrelFS" and "Check for Updates…" (nullptr without an
  // update feed) of the current content.
  QAction* openWindow() const;
  QAction* checkForUpdates() const;
  // The content as it stands (what the menu shows).
  const QList<TrayItem>& items() const { return m_items; }
  // Builds the content again from AppState.
  void rebuild();
  // Carries out an item's action.
  void perform(const TrayAction& action);

  // A job's last run or a transfer failed.
  static bool needsAttention(const AppState& state);
  static QIcon icon(bool attention);

 Q_SIGNALS:
  // The main window is wanted in front (opened when none is open).
  void openWindowRequested();

 private:
  void fill(QMenu* menu, const QList<TrayItem>& items);
  QAction* find(const QString& text) const;

  AppState& m_state;
  Commands& m_commands;
  Updater& m_updater;
  QList<TrayItem> m_items;
};

}  // namespace vfsapp
