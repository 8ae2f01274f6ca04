/*
 * Builds the browser's toolbar and keeps it a mirror of the browser's state. Triggered actions go
 * to the state, its folder, its arrangement or its sheets, or out through the toolbar's own upload
 * and download members. Changes come back as signals that all lead to refresh(), which recomputes
 * every action's checked, enabled and visible state from scratch. User input is connected through
 * triggered, which setChecked() does not emit, so refreshing never writes a choice back. The state
 * and the areas are held by reference and must outlive the toolbar.
 */
#include "Views/Browser/BrowserToolbar.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "Actions/ItemActionsAreaRule.h"
#include "Browser/BrowserState.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

BrowserToolbar::BrowserToolbar(BrowserState& state, const BrowserAreas& areas, QWidget* parent)
    : QToolBar(parent), m_state(state), m_areas(areas) {
  setAccessibleName(QStringLiteral("Browser toolbar"));
  setIconSize(QSize(18, 18));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setMovable(false);

  m_back = action(QStringLiteral("Back"), QStringLiteral("chevron.left"),
                  QStringLiteral("Back (Ctrl+[)"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
  // setShortcuts() replaces the single key that action() has just set, so the first key is
  // repeated here beside the platform's standard one. The forward, up and reload actions follow
  // the same pattern.
  m_back->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence::Back});
  m_forward =
      action(QStringLiteral("Forward"), QStringLiteral("chevron.right"),
             QStringLiteral("Forward (Ctrl+])"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
  m_forward->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BracketRight), QKeySequence::Forward});
  m_up = action(QStringLiteral("Enclosing Folder"), QStringLiteral("arrow.up"),
                QStringLiteral("Enclosing Folder (Ctrl+Up)"), QKeySequence(Qt::CTRL | Qt::Key_Up));
  m_up->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Up), QKeySequence(Qt::ALT | Qt::Key_Up)});
  BrowserFolder* folder = &state.folder();
  BrowserArrangement* arrangement = &state.arrangement();
  connect(m_back, &QAction::triggered, folder, &BrowserFolder::goBack);
  connect(m_forward, &QAction::triggered, folder, &BrowserFolder::goForward);
  connect(m_up, &QAction::triggered, folder, &BrowserFolder::goUp);
  addSeparator();

  // The view-mode picker.
  m_modes = new QActionGroup(this);
  const struct {
    ViewMode mode;
    const char* label;
    const char* symbol;
  } modes[] = {{ViewMode::Icons, "Icons", "square.grid.2x2"},
               {ViewMode::List, "List", "list.bullet"},
               {ViewMode::Columns, "Columns", "rectangle.split.3x1"},
               {ViewMode::Gallery, "Gallery", "rectangle.bottomthird.inset.filled"}};
  for (const auto& m : modes) {
    QAction* a = action(QString::fromLatin1(m.label), QString::fromLatin1(m.symbol),
                        QStringLiteral("View as ") + QString::fromLatin1(m.label));
    a->setCheckable(true);
    // The enum value stored here is what viewModeAction() searches by; the sort and order actions
    // below carry their values in the same way.
    a->setData(int(m.mode));
    m_modes->addAction(a);
    const ViewMode mode = m.mode;
    // The arrangement is also the context object, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(a, &QAction::triggered, arrangement,
            [arrangement, mode] { arrangement->setViewMode(mode); });
  }

  // The sort menu.
  m_sortMenu = new QMenu(QStringLiteral("Sort By"), this);
  m_showHidden = m_sortMenu->addAction(QStringLiteral("Show Hidden Files"));
  m_showHidden->setCheckable(true);
  connect(m_showHidden, &QAction::triggered, arrangement, &BrowserArrangement::setShowHidden);
  m_sortMenu->addSeparator();
  m_sortMenu->addSection(QStringLiteral("Sort By"));
  m_sortKeys = new QActionGroup(this);
  const struct {
    SortKey key;
    const char* label;
  } keys[] = {{SortKey::None, "None"},
              {SortKey::Name, "Name"},
              {SortKey::Kind, "Kind"},
              {SortKey::Modified, "Date Modified"},
              {SortKey::Size, "Size"}};
  for (const auto& k : keys) {
    QAction* a = m_sortMenu->addAction(QString::fromLatin1(k.label));
    a->setCheckable(true);
    a->setData(int(k.key));
    m_sortKeys->addAction(a);
    const SortKey key = k.key;
    connect(a, &QAction::triggered, arrangement,
            [arrangement, key] { arrangement->setSortKey(key); });
    // Sets "None" apart from the real sort keys that follow it.
    if (key == SortKey::None) m_sortMenu->addSeparator();
  }
  m_sortMenu->addSection(QStringLiteral("Order"));
  m_orders = new QActionGroup(this);
  for (bool ascending : {true, false}) {
    QAction* a = m_sortMenu->addAction(ascending ? QStringLiteral("Ascending")
                                                 : QStringLiteral("Descending"));
    a->setCheckable(true);
    a->setData(ascending);
    m_orders->addAction(a);
    connect(a, &QAction::triggered, arrangement,
            [arrangement, ascending] { arrangement->setAscending(ascending); });
  }
  auto* sortButton = new QToolButton(this);
  sortButton->setIcon(Glyphs::icon(QStringLiteral("arrow.up.arrow.down")));
  sortButton->setText(QStringLiteral("Sort By"));
  sortButton->setToolTip(QStringLiteral("Sort items"));
  sortButton->setAccessibleName(QStringLiteral("Sort By"));
  sortButton->setMenu(m_sortMenu);
  // The button has no action of its own, so a press opens the menu at once.
  sortButton->setPopupMode(QToolButton::InstantPopup);
  addWidget(sortButton);
  addSeparator();

  // The action group.
  m_reload = action(QStringLiteral("Reload"), QStringLiteral("arrow.clockwise"),
                    QStringLiteral("Reload (Ctrl+R)"), QKeySequence(Qt::CTRL | Qt::Key_R));
  m_reload->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence::Refresh});
  m_goTo = action(QStringLiteral("Go to Folder"), QStringLiteral("arrow.right.circle"),
                  QStringLiteral("Go to Folder\u2026 (Shift+Ctrl+G)"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  m_newFolder = action(QStringLiteral("New Folder"), QStringLiteral("folder.badge.plus"),
                       QStringLiteral("New Folder (Alt+Ctrl+N)"),
                       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
  m_upload = action(QStringLiteral("Upload"), QStringLiteral("square.and.arrow.up"),
                    QStringLiteral("Upload files here"));
  m_download = action(QStringLiteral("Download"), QStringLiteral("square.and.arrow.down"),
                      QStringLiteral("Download the selected items"));
  // An action is made for each toolbar command of every area, whether or not the area fits the
  // current folder; refresh() decides which of them show. The area pointers are kept for that, so
  // the areas must stay alive as long as the toolbar.
  for (const Area* area : areas.all())
    for (const AreaCommand& command : area->commands()) {
      if (!command.toolbar) continue;
      QAction* a = action(command.title, command.glyph, command.help, command.key);
      m_areaActions.append({area, command.id, a});
      // The argument stays empty here because the bucket is not fixed when the toolbar is built.
      const AreaRequest request{area->id(), command.id, QString()};
      connect(a, &QAction::triggered, &state, [&state, request] {
        // Captures are const in this lambda, so the request is copied before the bucket current at
        // the click is filled in; outside a bucket the argument is an empty string.
        AreaRequest asked = request;
        asked.argument = state.currentBucket().value_or(QString());
        state.sheets().setAreaRequest(asked);
      });
    }
  m_info = action(QStringLiteral("Info"), QStringLiteral("info.circle"),
                  QStringLiteral("Show Info (Ctrl+I)"), QKeySequence(Qt::CTRL | Qt::Key_I));
  m_info->setCheckable(true);
  connect(m_reload, &QAction::triggered, folder, &BrowserFolder::reload);
  // The sheet starts from the path shown at the time of the click.
  connect(m_goTo, &QAction::triggered, &state, [&state] { state.sheets().setGoTo(state.path()); });
  connect(m_newFolder, &QAction::triggered, &state,
          [&state] { state.sheets().setNewFolder(QString()); });
  connect(m_upload, &QAction::triggered, this, &BrowserToolbar::uploadTriggered);
  connect(m_download, &QAction::triggered, this, &BrowserToolbar::downloadTriggered);
  connect(m_info, &QAction::triggered, &state,
          [&state] { state.setShowInspector(!state.showInspector()); });

  m_filter = new QLineEdit(this);
  m_filter->setPlaceholderText(QStringLiteral("Filter"));
  m_filter->setAccessibleName(QStringLiteral("Filter"));
  m_filter->setClearButtonEnabled(true);
  m_filter->setMaximumWidth(220);
  auto* spacer = new QWidget(this);
  // The expanding spacer takes up the free width and pushes the filter field to the far end.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  addWidget(spacer);
  addWidget(m_filter);
  connect(m_filter, &QLineEdit::textChanged, arrangement, &BrowserArrangement::setFilter);
  // Esc clears the filter here as in the list.
  auto* clear = new QAction(QStringLiteral("Clear Filter"), m_filter);
  clear->setShortcut(Qt::Key_Escape);
  // Limits Esc to the time the field has focus, so elsewhere in the window the key keeps its other
  // uses.
  clear->setShortcutContext(Qt::WidgetShortcut);
  // clear() changes the text, so the empty filter reaches the arrangement through the textChanged
  // connection above.
  connect(clear, &QAction::triggered, m_filter, &QLineEdit::clear);
  // The shortcut works only once the action belongs to the widget named by its context.
  m_filter->addAction(clear);

  connect(folder, &BrowserFolder::historyChanged, this, &BrowserToolbar::refresh);
  // The signals can share one list because their member pointers have the same type. Each leads to
  // a full refresh, so no handler has to know what changed.
  for (auto signal :
       {&BrowserState::pathChanged, &BrowserState::listingChanged, &BrowserState::selectionChanged,
        &BrowserState::viewChanged, &BrowserState::inspectorChanged})
    connect(&state, signal, this, &BrowserToolbar::refresh);
  // No signal has arrived yet, so the first state is fetched here.
  refresh();
}

// Adds an action to the end of the toolbar, so the order of the calls is the order of the buttons.
// An empty key leaves it without a shortcut; otherwise the shortcut works anywhere in the window.
QAction* BrowserToolbar::action(const QString& label, const QString& symbol, const QString& help,
                                const QKeySequence& key) {
  QAction* a = addAction(Glyphs::icon(symbol), label);
  a->setToolTip(help);
  if (!key.isEmpty()) a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  return a;
}

ShownFolder shownFolder(const BrowserState& state) {
  // The null check comes first: before a listing has arrived the folder counts as not speaking S3,
  // while the bucket is still passed on.
  return ShownFolder{state.listing() && state.listing()->features.s3, state.currentBucket()};
}

// Matches on both ids, since a command id is looked up within its area; a pair that has no toolbar
// action gives null.
QAction* BrowserToolbar::areaAction(const QString& area, const QString& command) const {
  for (const AreaAction& a : m_areaActions)
    if (a.area->id() == area && a.command == command) return a.action;
  return nullptr;
}

// Finds the action by the enum value in its data, and gives null when none carries it. refresh()
// relies on that null to leave the checks alone for a value without an action.
QAction* BrowserToolbar::viewModeAction(int mode) const {
  for (QAction* a : m_modes->actions())
    if (a->data().toInt() == mode) return a;
  return nullptr;
}
QAction* BrowserToolbar::sortAction(int key) const {
  for (QAction* a : m_sortKeys->actions())
    if (a->data().toInt() == key) return a;
  return nullptr;
}
QAction* BrowserToolbar::orderAction(bool ascending) const {
  for (QAction* a : m_orders->actions())
    if (a->data().toBool() == ascending) return a;
  return nullptr;
}

// Reads everything from the state and keeps nothing between calls, so it can run at any time and
// any number of times. A new action whose look depends on the state needs its line here.
void BrowserToolbar::refresh() {
  const BrowserState& s = m_state;
  const BrowserFolder& folder = s.folder();
  const BrowserArrangement& arrangement = s.arrangement();
  m_back->setEnabled(!folder.back().isEmpty());
  m_forward->setEnabled(!folder.forward().isEmpty());
  // A path without a parent has nowhere to go up to.
  m_up->setEnabled(folder.parentOf(s.path()).has_value());
  if (QAction* a = viewModeAction(int(arrangement.viewMode()))) a->setChecked(true);
  m_showHidden->setChecked(arrangement.showHidden());
  if (QAction* a = sortAction(int(arrangement.sortKey()))) a->setChecked(true);
  if (QAction* a = orderAction(arrangement.ascending())) a->setChecked(true);
  // Ascending or descending means nothing without a sort key, so both are greyed out under "None",
  // though the current one stays checked.
  for (QAction* a : m_orders->actions()) a->setEnabled(arrangement.sortKey() != SortKey::None);
  const bool bucketRoot = s.atBucketRoot();
  // One action serves both purposes: where the listing shows buckets, the new item is a bucket.
  // Only the wording changes here; the shortcut stays the same.
  m_newFolder->setText(bucketRoot ? QStringLiteral("New Bucket") : QStringLiteral("New Folder"));
  m_newFolder->setToolTip(bucketRoot ? QStringLiteral("New Bucket (Alt+Ctrl+N)")
                                     : QStringLiteral("New Folder (Alt+Ctrl+N)"));
  // Whether these three appear depends on the areas the browser carries; whether upload and
  // download are enabled depends on the folder and the selection, below.
  const bool items = m_areas.has(ItemActionsAreaRule::kId);
  m_upload->setVisible(items);
  m_download->setVisible(items);
  m_info->setVisible(items);
  // At the bucket root there is no bucket yet to put files into.
  m_upload->setEnabled(!bucketRoot);
  m_download->setEnabled(!s.selection().isEmpty() && !s.isLocal());
  const ShownFolder shown = shownFolder(s);
  for (const AreaAction& a : m_areaActions)
    a.action->setVisible(a.area->appliesTo(s.connection(), shown));
  // While the user types, the arrangement already holds the same text, and setting it again would
  // move the cursor to the end. The texts differ when the filter was changed elsewhere, for
  // example by Esc in the list.
  if (m_filter->text() != arrangement.filter()) m_filter->setText(arrangement.filter());
  m_info->setChecked(s.showInspector());
  m_info->setToolTip(s.showInspector() ? QStringLiteral("Hide Info (Ctrl+I)")
                                       : QStringLiteral("Show Info (Ctrl+I)"));
}

}  // namespace vfsapp
