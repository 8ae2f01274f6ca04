// The main window's content: the sidebar (the connections of AppState), and the detail area with
// the engine's failure banner, the shared error banner and, until the browser exists, a
// placeholder that shows the selection and the pending browser request.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace vfsapp {

class AppState;
class ErrorBanner;

class RootView : public QWidget {
  Q_OBJECT

 public:
  explicit RootView(AppState& state, QWidget* parent = nullptr);

  ErrorBanner* engineBanner() const { return m_engineBanner; }
  ErrorBanner* errorBanner() const { return m_errorBanner; }
  QListWidget* sidebar() const { return m_sidebar; }
  QLabel* detail() const { return m_detail; }
  // What the connection editor would open on (until it exists): "new", or a prefill's name.
  const QString& editorRequest() const { return m_editorRequest; }

 private:
  void showStatus();
  void showError();
  void showConnections();
  void showDetail();
  void takePrefill();
  void openEditor(const QString& what);

  AppState& m_state;
  QListWidget* m_sidebar;
  ErrorBanner* m_engineBanner;
  ErrorBanner* m_errorBanner;
  QLabel* m_detail;
  QString m_editorRequest;
  bool m_filling = false;
};

}  // namespace vfsapp
