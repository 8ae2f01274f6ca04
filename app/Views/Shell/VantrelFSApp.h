// The application object: owns the one AppState for the whole run, the small pictures of listed
// files and the disk scans its browsers show, the shared commands, the main windows, the help and
// settings windows and the tray icon; applies the presence preference and hands incoming links to
// AppState.
#pragma once

#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "App/AppState.h"
#include "Views/Help/HelpWindow.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/MainWindow.h"

class QSystemTrayIcon;

namespace vfsapp {

class Commands;
class DiskScans;
class HelpWindow;
class MainWindow;
class SettingsWindow;
class Thumbnails;
class TrayMenu;
class Updater;

class VantrelFSApp : public QObject {
  Q_OBJECT

 public:
  struct Options {
    AppState::Options state;
    Updater* updater = nullptr;         // default: Updater::shared()
    std::optional<bool> trayAvailable;  // default: what the system says, asked again and again
  };
  VantrelFSApp();
  explicit VantrelFSApp(Options options);
  ~VantrelFSApp() override;

  AppState& state() const { return *m_state; }
  // The small pictures of listed files that the browsers' view modes show.
  Thumbnails& thumbnails() const { return *m_thumbnails; }
  // The disk scans of the connections, kept for the whole run.
  DiskScans& diskScans() const { return *m_diskScans; }
  Commands& commands() const { return *m_commands; }
  Updater& updater() const { return *m_updater; }
  TrayMenu* trayMenu() const { return m_trayMenu.get(); }
  QList<MainWindow*> mainWindows() const;
  HelpWindow* helpWindow() const { return m_help; }
  SettingsWindow* settingsWindow() const { return m_settings; }

  // A new main window, shown.
  MainWindow* openMainWindow();
  // Brings a main window forward (opens one when none is open).
  MainWindow* showMainWindow();
  void openHelp();
  void openSettings();

  // Presence: whether the tray icon is inserted ("appPresence" isn't "dock") and whether it is on
  // screen (inserted, and the system has a tray). Without a tray icon on screen, closing the
  // last window quits, so the application never runs unreachable.
  bool trayInserted() const;
  bool trayShown() const { return m_trayShown; }
  void applyPresence();
  // The user took the tray icon away: "both" becomes "dock"; "menuBar" stays.
  void trayRemoved();
  // The system's tray host came or went (polled every kTrayPollMs unless Options fixed the
  // answer): a new host gets the icon as the presence says; losing the host that showed the icon
  // is its removal.
  void trayAvailabilityChanged(bool available);
  static constexpr int kTrayPollMs = 2000;
  // The tray icon shows its attention form (a job's last run or a transfer failed).
  bool trayAttention() const { return m_trayAttention; }

  // A link handed over by the system or a second launch; an empty one only shows a window.
  void handleLink(const QString& link);

 Q_SIGNALS:
  void presenceApplied();

 private:
  void updateTrayIcon();
  // The chosen accent colour tints selections and highlights; the system's accent otherwise.
  void applyAccent();

  std::unique_ptr<AppState> m_state;
  // Made after the state and ended before it: the pictures are drawn through its engine.
  std::unique_ptr<Thumbnails> m_thumbnails;
  std::unique_ptr<DiskScans> m_diskScans;
  Updater* m_updater;
  Commands* m_commands;
  bool m_trayAvailable;
  bool m_trayShown = false;
  bool m_trayAttention = false;
  std::unique_ptr<TrayMenu> m_trayMenu;
  QSystemTrayIcon* m_tray = nullptr;
  QList<QPointer<MainWindow>> m_windows;
  QPointer<HelpWindow> m_help;
  QPointer<SettingsWindow> m_settings;
  QPalette m_systemPalette;
};

}  // namespace vfsapp
