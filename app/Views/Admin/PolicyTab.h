// The Policy tab of the bucket settings sheet: the policy's JSON text in a monospaced editor, the
// "Not valid JSON" warning (naming what is wrong where it can), "Public Read Template", "Format",
// "Revert" and the save button
// ("Save Policy", or "Remove Policy" while the editor is empty).
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vfsapp {

class BucketSettingsModel;

class PolicyTab : public QWidget {
  Q_OBJECT

 public:
  PolicyTab(BucketSettingsModel& model, QWidget* parent = nullptr);

  QPlainTextEdit* editor() const { return m_editor; }
  QWidget* warning() const { return m_warning; }
  QLabel* warningText() const { return m_warningText; }
  QPushButton* templateButton() const { return m_template; }
  QPushButton* formatButton() const { return m_format; }
  QPushButton* revertButton() const { return m_revert; }
  QPushButton* saveButton() const { return m_save; }

 private:
  void refresh();
  void showBuffer();
  QString editorText() const;

  BucketSettingsModel& m_model;
  QWidget* m_errorLine;
  QLabel* m_errorText;
  QPlainTextEdit* m_editor;
  QWidget* m_warning;
  QLabel* m_warningText;
  QPushButton* m_template;
  QPushButton* m_format;
  QPushButton* m_revert;
  QPushButton* m_save;
  bool m_showing = false;
};

}  // namespace vfsapp
