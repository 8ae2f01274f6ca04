/*
 * Builds the help reader's widgets and keeps them in step with a HelpNavigator, which holds the
 * search text, the selected page and the history. Typing, row clicks, links and the two buttons go
 * to the navigator, and its signals come back to rebuild the sidebar or the page or to update the
 * buttons. The sidebar is also changed from code, so m_syncing marks those changes and keeps them
 * from being taken for a user's choice.
 */
#include "Views/Help/HelpView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "Help/Markdown.h"
#include "Views/Help/MarkdownBlocks.h"
#include "Views/Help/MarkdownView.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {
namespace {

// Set on page rows and not on section headers, so a row without a value here stands for no page.
constexpr int kSlugRole = Qt::UserRole + 1;

// The shortcuts sit on an action because a button itself holds a single one. The action is added
// to the parent, which makes them work across the window, and it triggers click(), which does
// nothing while the button is disabled: the keys follow the enabled state set in updateButtons.
// The button owns the action.
QToolButton* navigationButton(const QString& symbol, const QString& tip, QList<QKeySequence> keys,
                              QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(Glyphs::icon(symbol));
  button->setIconSize(QSize(18, 18));
  button->setAutoRaise(true);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  auto* action = new QAction(tip, button);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, button, &QToolButton::click);
  parent->addAction(action);
  return button;
}

// The stretches of 1 above and 2 below put the group a little above the middle: of 300 spare
// pixels, 100 go above it and 200 below.
QWidget* emptyState(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->addStretch(1);
  auto* symbol = new QLabel(box);
  symbol->setPixmap(Glyphs::icon(QStringLiteral("book"), HelpStyle::secondary(box)).pixmap(48, 48));
  symbol->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(QObject::tr("Select a topic"), box);
  title->setFont(HelpStyle::systemFont(20, QFont::Bold));
  title->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(QObject::tr("Choose a page from the sidebar."), box);
  text->setAlignment(Qt::AlignCenter);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, HelpStyle::secondary(box));
  text->setPalette(palette);
  for (QLabel* label : {symbol, title, text}) layout->addWidget(label);
  layout->addStretch(2);
  box->setObjectName(QStringLiteral("emptyState"));
  return box;
}

}  // namespace

HelpView::HelpView(const HelpLibrary& library, QWidget* parent)
    : QWidget(parent), m_navigator(library) {
  setMinimumSize(780, 500);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(8, 4, 8, 4);
  m_back =
      navigationButton(QStringLiteral("chevron.left"), tr("Back"),
                       {QKeySequence::Back, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)}, this);
  m_forward = navigationButton(
      QStringLiteral("chevron.right"), tr("Forward"),
      {QKeySequence::Forward, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)}, this);
  toolbar->addWidget(m_back);
  toolbar->addWidget(m_forward);
  toolbar->addStretch(1);
  layout->addLayout(toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  // Keeps a drag of the handle from shrinking the sidebar or the reader to nothing.
  splitter->setChildrenCollapsible(false);
  auto* sidebar = new QWidget(splitter);
  sidebar->setMinimumWidth(200);
  sidebar->setMaximumWidth(300);
  auto* sidebarLayout = new QVBoxLayout(sidebar);
  sidebarLayout->setContentsMargins(8, 0, 0, 8);
  m_search = new QLineEdit(sidebar);
  m_search->setPlaceholderText(tr("Search help"));
  m_search->setClearButtonEnabled(true);
  sidebarLayout->addWidget(m_search);
  m_sidebar = new QTreeWidget(sidebar);
  m_sidebar->setHeaderHidden(true);
  m_sidebar->setRootIsDecorated(false);
  m_sidebar->setIndentation(10);
  m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
  sidebarLayout->addWidget(m_sidebar);

  m_scroll = new QScrollArea(splitter);
  // The page follows the width of the view and its text wraps, which is why the horizontal scroll
  // bar can stay off.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  splitter->addWidget(sidebar);
  splitter->addWidget(m_scroll);
  // Extra width goes to the reader at index 1; the sidebar has no stretch.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({264, 676});  // room for the longest page title
  layout->addWidget(splitter, 1);

  connect(m_back, &QToolButton::clicked, &m_navigator, &HelpNavigator::goBack);
  connect(m_forward, &QToolButton::clicked, &m_navigator, &HelpNavigator::goForward);
  connect(m_search, &QLineEdit::textChanged, &m_navigator, &HelpNavigator::setSearch);
  connect(&m_navigator, &HelpNavigator::searchChanged, this, &HelpView::rebuildSidebar);
  connect(&m_navigator, &HelpNavigator::selectionChanged, this, [this] {
    syncSidebarSelection();
    rebuildReader();
  });
  connect(&m_navigator, &HelpNavigator::historyChanged, this, &HelpView::updateButtons);
  connect(m_sidebar, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Without this check, the clearSelection in syncSidebarSelection would come back here as an
    // empty selection and clear the navigator's page.
    if (m_syncing) return;
    const QList<QTreeWidgetItem*> selected = m_sidebar->selectedItems();
    const QVariant slug = selected.isEmpty() ? QVariant() : selected.first()->data(0, kSlugRole);
    m_navigator.select(slug.isValid() ? std::optional<QString>(slug.toString()) : std::nullopt);
  });

  // The navigator's signals report changes, so the first state has to be drawn by hand, after the
  // connections are made.
  rebuildSidebar();
  rebuildReader();
  updateButtons();
}

QWidget* HelpView::reader() const { return m_scroll->widget(); }

// Runs at construction and on each search change. Rows are thrown away and made anew from the
// filtered sections, so the selection has to be put back afterwards.
void HelpView::rebuildSidebar() {
  m_syncing = true;
  m_sidebar->clear();
  for (const HelpSection& section : m_navigator.filteredSections()) {
    auto* header = new QTreeWidgetItem(m_sidebar, {section.title});
    // Enabled but not selectable, so a click on a section title doesn't change the page.
    header->setFlags(Qt::ItemIsEnabled);
    QFont font = header->font(0);
    font.setBold(true);
    font.setPixelSize(11);
    header->setFont(0, font);
    header->setForeground(0, HelpStyle::secondary(this));
    for (const HelpPage& page : section.pages) {
      auto* row = new QTreeWidgetItem(header, {page.title});
      row->setData(0, kSlugRole, page.slug);
      row->setToolTip(0, page.desc);
    }
  }
  m_sidebar->expandAll();
  // Cleared before the call because syncSidebarSelection sets and clears the flag itself. The flag
  // doesn't nest: a call in the middle of the rebuild would switch the guard off too early.
  m_syncing = false;
  syncSidebarSelection();
}

// Marks the row of the navigator's page. When there is no page, or the search has filtered its row
// out, no row is selected, while the navigator keeps its selection.
void HelpView::syncSidebarSelection() {
  m_syncing = true;
  m_sidebar->clearSelection();
  const std::optional<QString> slug = m_navigator.selection();
  for (int i = 0; slug && i < m_sidebar->topLevelItemCount(); ++i) {
    QTreeWidgetItem* section = m_sidebar->topLevelItem(i);
    for (int j = 0; j < section->childCount(); ++j) {
      if (section->child(j)->data(0, kSlugRole).toString() != *slug) continue;
      section->child(j)->setSelected(true);
      m_sidebar->scrollToItem(section->child(j));
      i = m_sidebar->topLevelItemCount();  // the first row with the slug only
      break;
    }
  }
  m_syncing = false;
}

void HelpView::rebuildReader() {
  // A clicked link inside the old page may be what asked for the new one: the old page goes
  // once the click is over.
  if (QWidget* old = m_scroll->takeWidget()) {
    old->hide();
    // takeWidget hands over ownership, so the old page has to be deleted here. Left in place, it
    // would be deleted by setWidget at once.
    old->deleteLater();
  }
  const std::optional<HelpPage> page = m_navigator.currentPage();
  if (!page) {
    m_scroll->setWidget(emptyState(m_scroll));
    return;
  }
  auto* outer = new QWidget(m_scroll);
  auto* row = new QHBoxLayout(outer);
  row->setContentsMargins(32, 32, 32, 32);
  auto* content = new QWidget(outer);
  // 780 less the two side margins of 32 leaves at most 716 pixels for the text, so lines stay
  // readable in a wide window.
  content->setMaximumWidth(780 - 64);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* title = new QLabel(page->title, content);
  title->setObjectName(QStringLiteral("pageTitle"));
  // Plain text shows characters such as < in a title as they are instead of reading them as
  // markup.
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  title->setFont(HelpStyle::systemFont(27, QFont::Bold));
  column->addWidget(title);
  if (!page->desc.isEmpty()) {
    auto* desc = new QLabel(page->desc, content);
    desc->setObjectName(QStringLiteral("pageDescription"));
    desc->setTextFormat(Qt::PlainText);
    desc->setWordWrap(true);
    desc->setFont(HelpStyle::systemFont(15));
    QPalette palette = desc->palette();
    palette.setColor(QPalette::WindowText, HelpStyle::secondary(this));
    desc->setPalette(palette);
    column->addWidget(desc);
  }
  column->addWidget(new Divider(content, 0, 2));
  auto* markdown =
      new MarkdownView(Markdown::parse(m_navigator.library().markdown(page->slug)), content);
  connect(markdown, &MarkdownView::linkActivated, this, &HelpView::openLink);
  column->addWidget(markdown);
  // Takes up the spare height, so a short page stays at the top.
  column->addStretch(1);
  row->addWidget(content, 1);
  row->addStretch(0);
  // Comes last because a scroll area needs the widget's layout to be there when it is set.
  m_scroll->setWidget(outer);
}

void HelpView::updateButtons() {
  m_back->setEnabled(m_navigator.canGoBack());
  m_forward->setEnabled(m_navigator.canGoForward());
}

// For a link to a help page the navigator changes its own selection and the signals redraw the
// view; an external address is the one case left to the desktop.
void HelpView::openLink(const QString& address) {
  if (m_navigator.openLink(address) == HelpNavigator::LinkAction::External)
    QDesktopServices::openUrl(QUrl(address));
}

}  // namespace vfsapp
