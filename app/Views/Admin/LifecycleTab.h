// The Lifecycle tab of the bucket settings sheet: one group of fields per rule of the sheet's
// lifecycle buffer (name, Enabled, prefix, four day counts and the storage class, "Remove
// Rule"), or the note that there are none; "Add Rule", "Revert" and "Save Lifecycle".
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vfsapp {

class BucketSettingsModel;

class LifecycleTab : public QWidget {
  Q_OBJECT

 public:
  LifecycleTab(BucketSettingsModel& model, QWidget* parent = nullptr);

  QPushButton* addButton() const { return m_add; }
  QPushButton* revertButton() const { return m_revert; }
  QPushButton* saveButton() const { return m_save; }

 private:
  void rebuild();
  void refresh();
  QWidget* ruleEditor(qsizetype index);

  BucketSettingsModel& m_model;
  QWidget* m_errorLine;
  QLabel* m_errorText;
  QWidget* m_rules;
  QVBoxLayout* m_rulesLayout;
  QPushButton* m_add;
  QPushButton* m_revert;
  QPushButton* m_save;
};

}  // namespace vfsapp
