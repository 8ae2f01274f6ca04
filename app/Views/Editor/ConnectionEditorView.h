// The connection editor sheet: a window-modal dialog owned by the main window, showing the
// provider picker until a provider is chosen and then that provider's form. Test and save run
// through the editor model and finish even when the sheet has closed. Emits `closed()` once,
// whenever the sheet closes (Cancel, Escape, a successful save, or the window's close button).
#pragma once

#include <QDialog>

#include "Editor/EditorTarget.h"

namespace vfsapp {

class AppState;

class ConnectionEditorView : public QDialog {
  Q_OBJECT

 public:
  ConnectionEditorView(AppState& state, EditorTarget target, QWidget* parent = nullptr);
  ~ConnectionEditorView() override;

  const EditorTarget& target() const { return m_target; }

 Q_SIGNALS:
  void closed();

 protected:
  void done(int result) override;

 private:
  AppState& m_state;
  EditorTarget m_target;
  bool m_closed = false;
};

}  // namespace vfsapp
