// The form face of the connection editor: header, the chosen provider's field rows (or the R2
// sign-in sections), "Start in", the test result and the error. It draws the editor model and
// forwards every edit to it; the rows are laid out again when the model's shape changes, and the
// typed text is never touched while the user types.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Records/Preset.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vfsapp {

class ConnectionsStore;
class EditorModel;
class SidebarStore;

class EditorForm : public QWidget {
  Q_OBJECT

 public:
  EditorForm(SidebarStore& sidebar, ConnectionsStore& connections, EditorModel& model,
             QWidget* parent = nullptr);

  // The editor of a field's key (its line edit, box or switch); for tests and focus.
  QWidget* editorFor(const QString& key) const;

 private:
  void scheduleRebuild();
  void rebuild();
  void sync();
  void showStatus();

  QFormLayout* section(const QString& header = {}, const QString& footer = {},
                       bool richFooter = false);
  void addHeader();
  void addFieldRow(QFormLayout* form, const Field& field, const QString& label,
                   bool markRequired = true);
  void addSecretRow(QFormLayout* form, const Field& field, const QString& label);
  void addChoiceRow(QFormLayout* form, const Field& field, const QString& label);
  void addR2Sections();
  void addStartIn();
  QLineEdit* lineEdit(const QString& key, const QString& prompt);

  SidebarStore& m_sidebar;
  ConnectionsStore& m_connections;
  EditorModel& m_model;
  QWidget* m_rows = nullptr;  // rebuilt with the shape
  QVBoxLayout* m_rowsLayout = nullptr;
  QWidget* m_result = nullptr;
  QLabel* m_resultIcon = nullptr;
  QLabel* m_resultText = nullptr;
  QLabel* m_error = nullptr;
  bool m_rebuildQueued = false;
  QList<std::function<void()>> m_syncers;  // bring each row in line with the model
};

}  // namespace vfsapp
