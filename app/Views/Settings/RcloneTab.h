// The settings' "rclone" tab: the two engine settings. "Allow editing rclone.conf" shows what
// the last connection list reported and goes through SettingsService::setRcloneEditing (which
// reloads the connections); the fast-list switch shows the inverse of noFastList and goes through
// SettingsService::setFastList. Each reads the settings afresh before it writes both, so the other
// switch keeps what the engine holds. Failures show in the main window's banner.
#pragma once

#include <QWidget>

class QCheckBox;

namespace vfsapp {

class ConnectionsStore;
class SettingsService;

class RcloneTab : public QWidget {
  Q_OBJECT

 public:
  RcloneTab(SettingsService& settings, const ConnectionsStore& connections,
            QWidget* parent = nullptr);

  QCheckBox* editing() const { return m_editing; }
  QCheckBox* fastList() const { return m_fastList; }

 private:
  void showState();

  SettingsService& m_settings;
  const ConnectionsStore& m_connections;
  QCheckBox* m_editing;
  QCheckBox* m_fastList;
};

}  // namespace vfsapp
