// The main window's content: the sidebar beside the detail that the application's selection
// chooses (the browser of a connection, the jobs, the transfers, or the placeholder "Choose a
// connection"), with the engine's failure banner and the shared error banner above the detail.
// It owns the connection editor sheet: the sidebar, the "New Connection…" command and links that
// prefill a new connection open it (the command in one window only, see front()). When it first
// shows it applies the chosen application icon.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Editor/EditorTarget.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Editor/ConnectionEditorView.h"
#include "Views/Shell/Areas.h"

class QLabel;
class QSplitter;
class QStackedWidget;

namespace vfsapp {

class AppState;
class DiskScans;
class ErrorBanner;
class JobsView;
class SidebarView;
class Thumbnails;
class TransfersView;

class RootView : public QWidget {
  Q_OBJECT

 public:
  // Every browser it opens attaches the areas of `areas` and is handed the shell's thumbnails
  // and disk scans beside what it uses of `state`.
  RootView(AppState& state, Thumbnails& thumbnails, DiskScans& diskScans,
           BrowserAreas areas = applicationAreas(), QWidget* parent = nullptr);

  ErrorBanner* engineBanner() const { return m_engineBanner; }
  ErrorBanner* errorBanner() const { return m_errorBanner; }
  SidebarView* sidebar() const { return m_sidebar; }
  // The detail on screen: a BrowserView, the JobsView, the TransfersView or the placeholder.
  QWidget* detail() const;
  QWidget* placeholder() const { return m_placeholder; }
  BrowserView* browser() const { return m_browser; }
  // The editor sheet's target while it shows.
  const std::optional<EditorTarget>& editing() const { return m_editing; }
  ConnectionEditorView* editor() const { return m_editor; }
  // Opens the editor for `target` (replacing an open editor with another target).
  void openEditor(const EditorTarget& target);

  // The root view the application-wide commands ("New Connection…") act on, once: that of the
  // active window, else that of the shown window used last (activated or opened), else none.
  static RootView* front();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showStatus();
  void showError();
  void showDetail();
  // The window's title: the browser's connection and its subtitle, else the application's name.
  void showTitle();
  void takePrefill();

  AppState& m_state;
  Thumbnails& m_thumbnails;
  DiskScans& m_diskScans;
  const BrowserAreas m_areas;
  QSplitter* m_split;
  SidebarView* m_sidebar;
  ErrorBanner* m_engineBanner;
  ErrorBanner* m_errorBanner;
  QStackedWidget* m_stack;
  QWidget* m_placeholder;
  QPointer<BrowserView> m_browser;
  QString m_browserId;
  JobsView* m_jobs = nullptr;
  TransfersView* m_transfers = nullptr;
  std::optional<EditorTarget> m_editing;
  QPointer<ConnectionEditorView> m_editor;
  bool m_shownOnce = false;
};

}  // namespace vfsapp
