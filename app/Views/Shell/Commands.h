// The application's own menu commands, one set of actions shared by every main window (so a
// check mark or an enabled state is the same everywhere). Qt standard keys stand for the
// platform's shortcuts.
#pragma once

#include <QObject>
#include <QUrl>

class QAction;

namespace vfsapp {

class Notifications;
class Updater;

class Commands : public QObject {
  Q_OBJECT

 public:
  Commands(Updater& updater, Notifications& notifications, QObject* parent = nullptr);

  // Fixed at build time.
  static QUrl releaseNotesAddress();
  static QUrl websiteAddress();

  QAction* newWindow;
  QAction* newConnection;
  QAction* closeWindow;
  QAction* quit;
  QAction* settings;
  QAction* showHidden;
  QAction* help;
  QAction* whatsNew;
  QAction* website;
  QAction* checkForUpdates;
  QAction* about;

 Q_SIGNALS:
  void newWindowRequested();
  void settingsRequested();
  void helpRequested();
  void aboutRequested();
  // Opening an address in the default web browser (QDesktopServices unless a test listens).
  void addressRequested(const QUrl& address);

 private:
  void updateCheckEnabled();
  Updater& m_updater;
};

}  // namespace vfsapp
