/*
 * Connects one BrowserView to its preview, info panel, link sheet, menus, clipboard and transfers.
 * Requests from the view and from menu items mostly end as a change in BrowserState or its sheets,
 * or as a call to the transfers service. The follow methods then react to those state changes and
 * create, show, fill or close the panels, so a panel opens the same way whoever asked for it. The
 * object is a child of the view, and the panels it creates are held in guarded pointers because
 * they can be deleted first.
 */
#include "Views/Actions/ItemActions.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QAbstractItemView>

#include "Actions/FileManager.h"
#include "Actions/InfoModel.h"
#include "Actions/ItemTransfer.h"
#include "Actions/PreviewSession.h"
#include "Actions/ShareLink.h"
#include "Admin/BucketSettingsAreaRule.h"
#include "Browser/BrowserTransfers.h"
#include "Client/Engine.h"
#include "Stores/SessionStore.h"
#include "Browser/BrowserState.h"
#include "Views/Actions/InfoPanel.h"
#include "Views/Actions/LinkSheet.h"
#include "Views/Actions/PreviewPanel.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Widgets/FilePickers.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/ErrorText.h"

namespace vfsapp {

// The empty name matches a child of any name, so the type alone decides. It works because the
// constructor makes the view the parent, and it gives null when no actions were attached.
ItemActions* ItemActions::of(BrowserView& view) {
  return view.findChild<ItemActions*>(QString(), Qt::FindDirectChildrenOnly);
}

ItemActions::ItemActions(BrowserView& view)
    : QObject(&view), m_view(view), m_state(view.state()), m_services(view.state().services()) {
  const QString id = m_state.connectionId();
  m_preview = new PreviewSession(m_services.engine, id, this);
  m_info = new InfoModel(m_services.engine, m_state.connection(), this);

  connect(&view, &BrowserView::contextMenuRequested, this,
          [this](const QList<Entry>& entries, const QPoint& at) {
            // popup returns at once while the menu is still open, so the menu can't be deleted
            // here; it deletes itself when it closes.
            QMenu* m = menu(entries, &m_view);
            m->setAttribute(Qt::WA_DeleteOnClose);
            m->popup(at);
          });
  connect(&view, &BrowserView::filesDropped, this,
          [this](const QList<QUrl>& urls, const QString& folder) {
            // Only what localFiles keeps is uploaded, into the folder the drop landed on, which
            // can differ from the folder being shown. A drop with nothing left starts no upload.
            const QList<QUrl> files = localFiles(urls);
            if (!files.isEmpty())
              m_services.transfers.upload(files, Location{m_state.connectionId(), folder});
          });
  connect(&view, &BrowserView::infoRequested, this,
          [this] { m_state.setShowInspector(!m_state.showInspector()); });
  connect(&view, &BrowserView::shareRequested, this,
          [this](const Entry& e) { m_state.sheets().setLinkFor(e); });
  connect(&view, &BrowserView::uploadRequested, this, &ItemActions::chooseUpload);
  connect(&view, &BrowserView::downloadRequested, this, &ItemActions::chooseDownload);
  connect(&view, &BrowserView::previewRequested, this,
          [this](const QList<Entry>& entries) { m_preview->toggle(entries); });

  // The preview session's state is the browser's (its path bar shows the fetch, its banner the
  // failure).
  connect(m_preview, &PreviewSession::currentChanged, this, [this] {
    m_state.setQuickLook(m_preview->current(), m_preview->items());
    // The panel is made when the first file becomes current and kept for later ones. Its
    // constructor already follows the session, so it shows this file although it wasn't connected
    // when the signal went out.
    if (m_preview->current() && !m_panel)
      m_panel = new PreviewPanel(
          *m_preview, [this] { return m_state.selectedEntries(); }, &m_view);
  });
  connect(m_preview, &PreviewSession::itemsChanged, this,
          [this] { m_state.setQuickLook(m_preview->current(), m_preview->items()); });
  connect(m_preview, &PreviewSession::fetchingChanged, this,
          [this] { m_state.setFetchingPreview(m_preview->fetching()); });
  connect(m_preview, &PreviewSession::failed, this,
          [this](const QString& message) { m_state.setError(message); });
  connect(m_preview, &PreviewSession::inspectorRequested, this,
          [this] { m_state.setShowInspector(true); });

  // A new listing can change what the selected entries are even when the selection itself doesn't
  // move, so both signals lead to the same update.
  connect(&m_state, &BrowserState::selectionChanged, this, &ItemActions::followSelection);
  connect(&m_state, &BrowserState::listingChanged, this, &ItemActions::followSelection);
  connect(&m_state.sheets(), &BrowserSheets::changed, this, &ItemActions::followSheets);
  connect(&m_state, &BrowserState::inspectorChanged, this, &ItemActions::followInspector);

  // Copy, Cut and Paste while the browser has the focus.
  const auto command = [this](QKeySequence::StandardKey key, const QString& name,
                              std::function<void()> run) {
    auto* a = new QAction(name, &m_view);
    a->setShortcut(key);
    // The shortcut works only while the focus is in the view or one of its children, so other
    // parts of the window keep their own Copy, Cut and Paste.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, std::move(run));
    m_view.addAction(a);
  };
  command(QKeySequence::Copy, QStringLiteral("Copy"), [this] { copy(false); });
  command(QKeySequence::Cut, QStringLiteral("Cut"), [this] { copy(true); });
  command(QKeySequence::Paste, QStringLiteral("Paste"), [this] { paste(); });
  // The inspector column is in place from the start and shows while the browser asks for it.
  m_infoPanel = new InfoPanel(*m_info, &m_view);
  // The panel starts hidden, and followInspector then shows it if the state already asks for it.
  // The calls below apply the state as it is now, since the connections above only report later
  // changes.
  m_infoPanel->setVisible(false);
  m_view.setInspector(m_infoPanel);
  followInspector();
  followSelection();
}

PreviewPanel* ItemActions::previewPanel() const { return m_panel; }
InfoPanel* ItemActions::infoPanel() const { return m_infoPanel; }
LinkSheet* ItemActions::linkSheet() const { return m_linkSheet; }

// Turns the rules' list of items into a QMenu owned by the given parent. The caller decides when
// to delete it. While no listing is loaded the features are passed as unknown rather than as an
// empty set.
QMenu* ItemActions::menu(const QList<Entry>& entries, QWidget* parent) {
  ItemMenuContext context{
      m_state.connectionId(), entries, m_state.atBucketRoot(),
      m_state.listing() ? std::optional<Features>(m_state.listing()->features) : std::nullopt,
      m_services.session.clipboard()};
  auto* m = new QMenu(parent);
  m->setAccessibleName(entries.isEmpty() ? QStringLiteral("Folder Actions")
                                         : QStringLiteral("Item Actions"));
  for (const MenuItem& item : itemMenu(context)) {
    if (item.role == MenuItem::Role::Separator) {
      m->addSeparator();
      continue;
    }
    // Another area's command shows only while that area is attached.
    if (item.action == ItemAction::BucketSettings &&
        !m_view.areas().has(BucketSettingsAreaRule::kId))
      continue;
    QAction* a = m->addAction(menuText(item.title));  // a name's "&" shows as written
    a->setEnabled(item.enabled);
    if (item.role == MenuItem::Role::Destructive) {
      // Menus draw no coloured text: a red glyph marks what destroys.
      a->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
      a->setProperty("destructive", true);
    }
    // The action and the entries are copied into the handler, because it runs after this method
    // has returned and the caller's list may be gone.
    connect(a, &QAction::triggered, this,
            [this, action = item.action, entries] { run(action, entries); });
  }
  return m;
}

// Carries out a menu command. Commands for one item use the first entry and do nothing on an empty
// list, while Download, Copy, Cut, Quick Look and Delete take the whole list. Pasting here goes
// straight to the application's own clipboard, unlike paste, which also considers files on the
// system clipboard.
void ItemActions::run(ItemAction action, const QList<Entry>& entries) {
  const Entry* first = entries.isEmpty() ? nullptr : &entries.first();
  switch (action) {
    case ItemAction::None:
      return;
    case ItemAction::NewFolder:
      return m_state.sheets().setNewFolder(QString());
    case ItemAction::Upload:
      return chooseUpload();
    case ItemAction::Paste:
      return m_services.transfers.paste(Location{m_state.connectionId(), m_state.path()});
    case ItemAction::Open:
      if (first) m_state.open(*first);
      return;
    case ItemAction::Download:
      return chooseDownload(entries);
    case ItemAction::Copy:
    case ItemAction::Cut:
      // Nothing to copy leaves the clipboard as it was.
      if (std::optional<Clipboard> c =
              clipboardFor(m_state.connectionId(), entries, action == ItemAction::Cut))
        m_services.session.setClipboard(c);
      return;
    case ItemAction::PasteInto:
      if (first) m_services.transfers.paste(Location{m_state.connectionId(), first->path});
      return;
    case ItemAction::Rename:
      if (!first) return;
      // The name is set before the item being renamed, so whatever reacts to setRenaming already
      // finds the text to edit.
      m_state.sheets().setRenameTo(first->name);
      return m_state.sheets().setRenaming(*first);
    case ItemAction::ShareLink:
      if (first) m_state.sheets().setLinkFor(*first);
      return;
    case ItemAction::CopyPath:
      if (first && QGuiApplication::clipboard()) {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(first->path);
      }
      return;
    case ItemAction::ShowInFileManager:
      if (first) FileManager::showItem(first->path);
      return;
    case ItemAction::BucketSettings:
      if (first)
        m_state.sheets().setAreaRequest(
            AreaRequest{BucketSettingsAreaRule::kId, BucketSettingsAreaRule::kOpen, first->name});
      return;
    case ItemAction::QuickLook:
      return m_preview->show(entries);
    case ItemAction::GetInfo:
      return m_state.setShowInspector(true);
    case ItemAction::Delete:
      return m_state.sheets().setConfirmDelete(entries);
  }
}

// Puts the selected entries on the application's clipboard, marked as a cut when move is true. If
// clipboardFor yields nothing, the earlier contents stay.
void ItemActions::copy(bool move) {
  if (std::optional<Clipboard> c =
          clipboardFor(m_state.connectionId(), m_state.selectedEntries(), move))
    m_services.session.setClipboard(c);
}

// Chooses between the application's clipboard and files copied in another program; pasteChoice
// decides, and any other result does nothing. Both kinds go into the folder now shown.
void ItemActions::paste() {
  QList<QUrl> urls;
  // Both the clipboard and its data may be null, in which case the list of files stays empty.
  if (const QMimeData* data =
          QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr)
    urls = data->urls();
  const PasteChoice choice = pasteChoice(m_services.session.clipboard(), urls);
  if (std::holds_alternative<PasteClipboard>(choice))
    m_services.transfers.paste(Location{m_state.connectionId(), m_state.path()});
  else if (const auto* files = std::get_if<PasteFiles>(&choice))
    m_services.transfers.upload(files->files, Location{m_state.connectionId(), m_state.path()});
}

void ItemActions::chooseUpload() {
  // The destination is fixed before the picker opens, so moving to another folder meanwhile
  // doesn't redirect the upload.
  const Location into{m_state.connectionId(), m_state.path()};
  const QList<QUrl> files =
      FilePickers::pickFiles(QStringLiteral("Upload to ") + m_state.connection().name, &m_view);
  if (!files.isEmpty()) m_services.transfers.upload(files, into);
}

// An empty list returns before any picker is shown, and a cancelled picker starts no download.
void ItemActions::chooseDownload(const QList<Entry>& entries) {
  if (entries.isEmpty()) return;
  const std::optional<QUrl> folder =
      FilePickers::pickFolder(QStringLiteral("Download to"), &m_view);
  if (!folder) return;
  QStringList paths;
  for (const Entry& e : entries) paths << e.path;
  m_services.transfers.download(paths, m_state.connectionId(), *folder);
}

void ItemActions::followSelection() {
  const QList<Entry> selected = m_state.selectedEntries();
  // The preview is told first, because it has to follow the selection even when the inspector is
  // hidden and the method returns early.
  m_preview->selectionChanged(selected);
  // The info panel loads only while it is on screen.
  if (!m_state.showInspector()) return;
  // The info panel describes exactly one item: with none or with two selected it is given no
  // entry.
  m_info->setSelection(
      selected.size() == 1 ? std::optional<Entry>(selected.first()) : std::nullopt,
      m_state.listing() ? std::optional<Features>(m_state.listing()->features) : std::nullopt);
}

// Keeps the sheet in step with linkFor in both directions: a request without a sheet opens one,
// and a cleared request closes the one that is open. While a sheet is open, a further request
// leaves it as it is.
void ItemActions::followSheets() {
  if (m_state.sheets().linkFor() && !m_linkSheet) {
    m_linkSheet = new LinkSheet(
        new ShareLink(m_services.engine, m_state.connection(), *m_state.sheets().linkFor()),
        &m_view);
    m_linkSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_linkSheet->setWindowModality(Qt::WindowModal);
    // However the dialog ends, the request is cleared; otherwise the state would still ask for a
    // link that is no longer on screen.
    connect(m_linkSheet, &QDialog::finished, this,
            [this] { m_state.sheets().setLinkFor(std::nullopt); });
    m_linkSheet->open();
  } else if (!m_state.sheets().linkFor() && m_linkSheet) {
    m_linkSheet->close();
  }
}

void ItemActions::followInspector() {
  const bool show = m_state.showInspector();
  // isVisibleTo asks whether the panel would show if the view did. Plain isVisible would be false
  // until the window is on screen and would make an already shown panel look hidden.
  if (!m_infoPanel || m_infoPanel->isVisibleTo(&m_view) == show) return;
  if (show) {
    // Put on screen: the panel starts afresh with the selection of now.
    m_info->restart();
    // This runs after the restart and before the panel appears, so the model already has the
    // current selection when the panel is shown.
    followSelection();
  }
  m_infoPanel->setVisible(show);
}

}  // namespace vfsapp
