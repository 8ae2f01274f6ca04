// The settings' About tab: the chosen application icon, the name and version, the update check,
// the web site, the third-party notices and a credits line. Makes no engine request and shows no
// version of the engine or the storage library.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vfsapp {

class Updater;

class AboutTab : public QWidget {
  Q_OBJECT

 public:
  explicit AboutTab(Updater& updater, QWidget* parent = nullptr);

  QPushButton* checkButton() const { return m_check; }
  QPushButton* noticesButton() const { return m_notices; }
  QLabel* versionLabel() const { return m_version; }
  QLabel* creditsLabel() const { return m_credits; }

  // "<version> (<build>)" of this build.
  static QString version();
  // The notices file: installed beside the application's shared files, else the build tree's;
  // empty when neither is there.
  static QString noticesFile();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showIcon();
  void showCredits();

  QLabel* m_icon;
  QLabel* m_version;
  QLabel* m_credits;
  QPushButton* m_check;
  QPushButton* m_notices;
};

}  // namespace vfsapp
