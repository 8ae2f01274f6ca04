#include "Views/Editor/ConnectionEditorView.h"

#include "App/AppState.h"

namespace vfsapp {

ConnectionEditorView::ConnectionEditorView(AppState& state, EditorTarget target, QWidget* parent)
    : QDialog(parent), m_state(state), m_target(std::move(target)) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(tr("Connection"));
  setFixedSize(560, 600);
}

ConnectionEditorView::~ConnectionEditorView() = default;

void ConnectionEditorView::done(int result) {
  QDialog::done(result);
  if (!m_closed) {
    m_closed = true;
    Q_EMIT closed();
  }
}

}  // namespace vfsapp
