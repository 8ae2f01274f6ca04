// The Versioning tab of the bucket settings sheet: the status, what versioning means, and
// "Enable Versioning" and "Suspend Versioning".
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vfsapp {

class BucketSettingsModel;

class VersioningTab : public QWidget {
  Q_OBJECT

 public:
  VersioningTab(BucketSettingsModel& model, QWidget* parent = nullptr);

  QLabel* statusLabel() const { return m_status; }
  QPushButton* enableButton() const { return m_enable; }
  QPushButton* suspendButton() const { return m_suspend; }

 private:
  void refresh();

  BucketSettingsModel& m_model;
  QWidget* m_errorLine;
  QLabel* m_errorText;
  QLabel* m_status;
  QPushButton* m_enable;
  QPushButton* m_suspend;
};

}  // namespace vfsapp
