// The settings window: a general tab (where the application shows itself, the update switches)
// and an about tab (version, the update check). Remembers its tab under "settingsTab".
#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace vfsapp {

class AppState;
class Updater;

class SettingsWindow : public QWidget {
  Q_OBJECT

 public:
  SettingsWindow(AppState& state, Updater& updater, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return m_tabs; }
  QComboBox* presence() const { return m_presence; }
  QPushButton* checkButton() const { return m_check; }

 Q_SIGNALS:
  // The presence preference was written with a new value.
  void presenceChanged();

 private:
  QWidget* general(Updater& updater);
  QWidget* about(AppState& state, Updater& updater);
  QTabWidget* m_tabs;
  QComboBox* m_presence = nullptr;
  QPushButton* m_check = nullptr;
};

}  // namespace vfsapp
