// The CORS tab of the bucket settings sheet: one group of fields per rule of the sheet's CORS
// buffer (origins, methods, headers, exposed headers, max age, "Remove Rule"), or the note that
// there are none; "Add Rule", "Revert" and "Save CORS".
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vfsapp {

class BucketSettingsModel;

class CorsTab : public QWidget {
  Q_OBJECT

 public:
  CorsTab(BucketSettingsModel& model, QWidget* parent = nullptr);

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
