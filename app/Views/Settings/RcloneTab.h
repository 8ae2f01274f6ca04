// The settings' "rclone" tab: the two engine settings. "Allow editing rclone.conf" shows what
// the last connection list reported and goes through AppState::setRcloneEditing (which reloads
// the connections); the fast-list switch shows the inverse of noFastList and goes through
// AppState::setFastList. Each reads the settings afresh before it writes both, so the other
// switch keeps what the engine holds. Failures show in the main window's banner.
#pragma once

#include <QWidget>

class QCheckBox;

namespace vfsapp {

class AppState;

class RcloneTab : public QWidget {
  Q_OBJECT

 public:
  explicit RcloneTab(AppState& state, QWidget* parent = nullptr);

  QCheckBox* editing() const { return m_editing; }
  QCheckBox* fastList() const { return m_fastList; }

 private:
  void showState();

  AppState& m_state;
  QCheckBox* m_editing;
  QCheckBox* m_fastList;
};

}  // namespace vfsapp
