// The item actions of one browser: its item and background menus, Copy/Cut/Paste, the preview
// panel, the info panel, the share-link sheet, uploads and downloads through the open panels,
// and local files dropped on it. The application's areas (Views/Shell/Areas.cpp) attach it to
// every BrowserView; it only presents and forwards: the rules live in app/Actions and in
// BrowserState.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "Actions/ItemMenu.h"
#include "Browser/BrowserServices.h"
#include "Records/Listing.h"

class QMenu;

namespace vfsapp {

class BrowserView;
class BrowserState;
class InfoModel;
class InfoPanel;
class LinkSheet;
class PreviewPanel;
class PreviewSession;

class ItemActions : public QObject {
  Q_OBJECT

 public:
  // The actions of `view` (none when not attached).
  static ItemActions* of(BrowserView& view);

  explicit ItemActions(BrowserView& view);

  // The menu of these entries (none: the background), as the browser shows it.
  QMenu* menu(const QList<Entry>& entries, QWidget* parent);
  void run(ItemAction action, const QList<Entry>& entries);

  PreviewSession& preview() const { return *m_preview; }
  PreviewPanel* previewPanel() const;
  InfoModel& info() const { return *m_info; }
  InfoPanel* infoPanel() const;
  LinkSheet* linkSheet() const;

  // Clipboard commands of the content area.
  void copy(bool move);
  void paste();

 private:
  void chooseUpload();
  void chooseDownload(const QList<Entry>& entries);
  void followSheets();
  void followSelection();
  void followInspector();

  BrowserView& m_view;
  BrowserState& m_state;
  const BrowserServices& m_services;
  PreviewSession* m_preview;
  QPointer<PreviewPanel> m_panel;
  InfoModel* m_info;
  QPointer<InfoPanel> m_infoPanel;
  QPointer<LinkSheet> m_linkSheet;
};

}  // namespace vfsapp
