// What the CORS and Lifecycle tabs of the bucket settings sheet share: the read-error line, a
// scrolling column with one editor per rule of the sheet's buffer (or the note that there are
// none; a long list is built a batch at a time), and "Add Rule", "Revert" and "Save …".
#pragma once

#include <QWidget>
#include <functional>

#include "Admin/BucketSettingsModel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vfsapp {

class RuleListTab : public QWidget {
  Q_OBJECT

 public:
  QPushButton* addButton() const { return m_add; }
  QPushButton* revertButton() const { return m_revert; }
  QPushButton* saveButton() const { return m_save; }
  // Editors built so far (a long list grows a batch per turn of the event loop).
  qsizetype builtEditors() const { return m_built; }
  static constexpr qsizetype kFirstEditors = 30;
  static constexpr qsizetype kEditorsPerTurn = 10;

 protected:
  using Action = void (BucketSettingsModel::*)();
  // One tab's part of the sheet's buffers.
  struct Rules {
    BucketSettingsModel::Part part;
    QString saveText;  // "Save CORS"
    QString noRules;   // the note shown instead of editors
    std::function<qsizetype()> count;
    std::function<bool()> edited;
    std::function<bool()> canSave;
    Action add;
    Action revert;
    Action save;
  };
  RuleListTab(BucketSettingsModel& model, Rules rules, QWidget* parent);
  // Builds the editors and the bar's state; the derived tab calls it once its constructor ran.
  void start();
  // The editor of one rule, a child of rulesPage().
  virtual QWidget* ruleEditor(qsizetype index) = 0;
  QWidget* rulesPage() const { return m_rules; }

  BucketSettingsModel& m_model;

 private:
  void rebuild();
  void buildMore(qsizetype batch);
  void refresh();

  Rules m_spec;
  QWidget* m_errorLine;
  QLabel* m_errorText;
  QWidget* m_rules;
  QVBoxLayout* m_rulesLayout;
  QPushButton* m_add;
  QPushButton* m_revert;
  QPushButton* m_save;
  qsizetype m_built = 0;
  quint64 m_generation = 0;
};

}  // namespace vfsapp
