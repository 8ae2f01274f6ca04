// The settings window: three tabs, General (where the application shows itself, its icon, the
// accent colour, updates), "rclone" (the engine settings) and About. It opens on the tab the
// preference "settingsTab" names ("general" when it names none) and writes the tab's tag there
// whenever another tab is selected. A fixed 560 × 560 content area.
#pragma once

#include <QWidget>

class QPushButton;
class QTabWidget;

namespace vfsapp {

class AboutTab;
class ConnectionsStore;
class SettingsService;
class GeneralTab;
class RcloneTab;
class Updater;

class SettingsWindow : public QWidget {
  Q_OBJECT

 public:
  SettingsWindow(ConnectionsStore& connections, SettingsService& settings, Updater& updater,
                 QWidget* parent = nullptr);

  QTabWidget* tabs() const { return m_tabs; }
  GeneralTab* general() const { return m_general; }
  RcloneTab* rclone() const { return m_rclone; }
  AboutTab* about() const { return m_about; }
  // The About tab's "Check for Updates…".
  QPushButton* checkButton() const;
  // Selects the tab of a tag ("general", "rclone", "about"); an unknown tag selects General.
  void selectTab(const QString& tag);

 Q_SIGNALS:
  // The presence preference was written with a new value.
  void presenceChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTabWidget* m_tabs;
  GeneralTab* m_general;
  RcloneTab* m_rclone;
  AboutTab* m_about;
};

}  // namespace vfsapp
