// The scroll area of the disk tools sheet: volumes, sweep (category cards with their items) and
// the home folder's largest items.
#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Actions/FileManager.h"
#include "Client/Engine.h"
#include "Disk/DiskScan.h"
#include "Helpers/Formats.h"
#include "Platform/PlatformWords.h"
#include "Views/Disk/DiskParts.h"
#include "Views/Disk/DiskView.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"
#include "Views/Widgets/UsageBar.h"

namespace vfsapp {

namespace {

// The connection id that stands for this computer: it turns on the reveal buttons and picks the
// wording of the home hint.
const QString kLocal = QStringLiteral("local");
// Upper limit on the rows drawn in the home list; entries after the first 25 are left out without
// a count.
constexpr int kHomeRows = 25;
// Left margin in pixels that sets a card's detail text and item rows in from its first line.
constexpr int kIndent = 26;

// A range of 0 to 0 puts QProgressBar in its busy state, which moves without needing a percentage.
QProgressBar* spinner(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(48, 8);
  return bar;
}

QLabel* secondary(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  Style::setTone(label, Style::Tone::Secondary);
  return label;
}

QFont medium(const QFont& base) {
  QFont font = base;
  font.setWeight(QFont::Medium);
  return font;
}

// A card's background: a rounded rectangle in a faint wash.
class Card : public QFrame {
 public:
  explicit Card(QWidget* parent) : QFrame(parent) {
    // The style rule names this object because QLabel is a QFrame too: a plain QFrame rule would
    // also paint the background behind the labels inside the card.
    setObjectName(QStringLiteral("card"));
    const QColor fill = Style::faded(Style::text(palette(), Style::Tone::Quaternary), 0.35);
    setStyleSheet(QStringLiteral("QFrame#card { background: %1; border-radius: 8px; }")
                      .arg(fill.name(QColor::HexArgb)));
  }
};

}  // namespace

// Throws the whole content away and builds it again from the model's present state. It runs on the
// model's change signals and when a card is opened or closed. What must survive therefore lives in
// the view, as m_selection and m_expanded do, and not in the widgets.
void DiskView::rebuild() {
  // These hold pointers to check boxes of the old content, which is about to be deleted. They are
  // emptied first and refilled by the section builders, so updateSelection() touches live boxes
  // only.
  m_categoryChecks.clear();
  m_itemChecks.clear();
  m_selectNone = nullptr;
  // Read before takeWidget(), since the new content would otherwise start from the top and the
  // user would lose their place on each model change.
  const int scrolled = m_scroll->verticalScrollBar()->value();
  // A button of the old content may be what rebuilds the sheet: it goes once its click is over.
  if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
  m_content = new QWidget;
  m_content->setObjectName(QStringLiteral("diskContent"));
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  column->setSpacing(20);
  column->addWidget(volumesSection(m_content));
  column->addWidget(sweepSection(m_content));
  column->addWidget(homeSection(m_content));
  column->addStretch(1);
  // The scroll area takes ownership of the content here, and takeWidget() hands it back at the
  // next rebuild.
  m_scroll->setWidget(m_content);
  // Lays the content out now. A scroll bar clamps a value to its current range, so restoring the
  // position before the new height is known could cut it short.
  column->activate();
  m_scroll->verticalScrollBar()->setValue(scrolled);
  // The new check boxes all start unticked; this sets them from m_selection and refreshes the
  // footer as well.
  updateSelection();
}

// Unset volumes mean they are not known yet and show a spinner, while an empty list leaves just
// the headline. The volumesChanged signal brings the rows in through rebuild().
QWidget* DiskView::volumesSection(QWidget* parent) {
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(Style::headlineLabel(QStringLiteral("Volumes"), section));
  const std::optional<QList<Volume>>& volumes = scan().volumes();
  if (!volumes) {
    column->addWidget(spinner(section));
    return section;
  }
  for (const Volume& volume : *volumes) {
    auto* block = new QWidget(section);
    block->setObjectName(QStringLiteral("volume:") + volume.mount);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* name = plainLabel(volume.name, block);
    name->setFont(medium(name->font()));
    row->addWidget(name);
    auto* mount = plainLabel(volume.mount, block);
    mount->setFont(Style::caption(mount->font()));
    Style::setTone(mount, Style::Tone::Tertiary);
    row->addWidget(mount);
    row->addStretch(1);
    row->addWidget(secondary(
        QStringLiteral("%1 free of %2").arg(Fmt::bytes(volume.free), Fmt::bytes(volume.total)),
        block));
    lines->addLayout(row);
    // Used 300 of total 400 gives 0.75. A volume that reports a total of 0 gets an empty bar
    // instead of a division by zero.
    const double fraction = volume.total > 0 ? double(volume.used) / double(volume.total) : 0;
    lines->addWidget(new UsageBar(fraction, block));
    column->addWidget(block);
  }
  return section;
}

// Shows one of three states: a progress row during a scan without results, the category cards once
// a sweep exists, or just the heading when there is neither. The total and the two selection
// buttons need a sweep, so they come and go with it.
QWidget* DiskView::sweepSection(QWidget* parent) {
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  const DiskScan& model = scan();
  const std::optional<Sweep>& sweep = model.sweep();

  auto* heading = new QHBoxLayout;
  heading->addWidget(Style::headlineLabel(QStringLiteral("Sweep"), section));
  if (sweep) {
    auto* found = secondary(
        QStringLiteral("%1 found").arg(Fmt::bytes(SweepSelection::foundBytes(*sweep))), section);
    found->setObjectName(QStringLiteral("found"));
    heading->addWidget(found);
  }
  heading->addStretch(1);
  if (sweep) {
    auto* safe = new QPushButton(QStringLiteral("Select Safe Items"), section);
    safe->setObjectName(QStringLiteral("selectSafe"));
    // Push buttons in a dialog are auto-default: without this, the button would take over the
    // Return key from the dialog's default button while it has the focus.
    safe->setAutoDefault(false);
    // Changing the selection needs no rebuild: updateSelection() sets the existing boxes, which
    // keeps the button being clicked alive.
    connect(safe, &QPushButton::clicked, this, [this] {
      m_selection.selectSafe(scan().sweep());
      updateSelection();
    });
    heading->addWidget(safe);
    // Kept in a member so that updateSelection() can disable it when nothing is ticked; it stays
    // null while there is no sweep.
    m_selectNone = new QPushButton(QStringLiteral("Select None"), section);
    m_selectNone->setObjectName(QStringLiteral("selectNone"));
    m_selectNone->setAutoDefault(false);
    connect(m_selectNone, &QPushButton::clicked, this, [this] {
      m_selection.clear();
      updateSelection();
    });
    heading->addWidget(m_selectNone);
  }
  column->addLayout(heading);

  // An earlier sweep stays on show during a rescan. In that case the header offers Cancel instead,
  // so there is one Cancel for the scan at a time.
  if (model.scanning() && !sweep) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(spinner(section));
    auto* text = secondary(QStringLiteral("Measuring caches and leftovers… this can take a minute "
                                          "or two on a busy disk. It keeps going if you close "
                                          "this window."),
                           section);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), section);
    cancel->setObjectName(QStringLiteral("sweepCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { scan().cancelScan(); });
    row->addWidget(cancel);
    column->addLayout(row);
  } else if (sweep) {
    if (sweep->categories.isEmpty())
      column->addWidget(secondary(QStringLiteral("Nothing to sweep."), section));
    for (const SweepResult& category : sweep->categories)
      column->addWidget(categoryCard(category, sweep->home, section));
  }
  return section;
}

// Builds one card: a first line, the detail text and, if the card is expanded, its item rows. A
// category that SweepSelection calls not selectable gets no check boxes and no detail text, but
// can still be expanded.
QWidget* DiskView::categoryCard(const SweepResult& category, const QString& home, QWidget* parent) {
  const bool info = !SweepSelection::selectable(category);
  auto* card = new Card(parent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);

  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  if (!info) {
    auto* box = new QCheckBox(card);
    box->setObjectName(QStringLiteral("category:") + category.id);
    box->setAccessibleName(category.title);
    // The lambda keeps its own copy of the category, so it doesn't depend on the model's list
    // staying in place. A partly ticked box is unchecked, so clicking it sends on = true and
    // selects the category.
    connect(box, &QCheckBox::clicked, this, [this, category](bool on) {
      m_selection.setCategory(category, on);
      updateSelection();
    });
    // Keyed by category id, which updateSelection() uses to find the matching category in the
    // sweep.
    m_categoryChecks.insert(category.id, box);
    first->addWidget(box);
  }
  // The open state is held by id in m_expanded, so a card stays open through rebuilds and through
  // a new sweep that has the same id.
  const bool open = m_expanded.contains(category.id);
  auto* expand = new QToolButton(card);
  expand->setObjectName(QStringLiteral("expand:") + category.id);
  expand->setAutoRaise(true);
  expand->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  expand->setIcon(
      Glyphs::icon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
  expand->setIconSize(QSize(10, 10));
  expand->setText(menuText(category.title));
  expand->setFont(medium(expand->font()));
  // Toggling rebuilds the content, this button included. Only the id is captured, and rebuild()
  // delays the deletion until the click has been handled.
  connect(expand, &QToolButton::clicked, this, [this, id = category.id] { toggleExpanded(id); });
  first->addWidget(expand);
  first->addWidget(DiskParts::badge(category.safety, card));
  first->addStretch(1);
  first->addWidget(new QLabel(Fmt::bytes(category.bytes), card));
  column->addLayout(first);

  if (!info) {
    auto* detail = plainLabel(category.detail, card);
    detail->setFont(Style::caption(detail->font()));
    Style::setTone(detail, Style::Tone::Secondary);
    detail->setWordWrap(true);
    detail->setContentsMargins(kIndent, 0, 0, 0);
    column->addWidget(detail);
  }
  // Closed cards make no item widgets, which keeps a rebuild cheap; their items are still covered
  // by the category's check box.
  if (!open) return card;

  auto* items = new QVBoxLayout;
  items->setSpacing(2);
  items->setContentsMargins(kIndent, 0, 0, 0);
  // A category can hold a hundred thousand items: the first kShownItems get rows, the rest are
  // counted ("and 99,000 more"); the category's check box still ticks every one of them.
  const qsizetype shown = std::min<qsizetype>(category.items.size(), SweepSelection::kShownItems);
  for (qsizetype i = 0; i < shown; i++) {
    const SweepItem& item = category.items[i];
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (!info) {
      auto* box = new QCheckBox(card);
      box->setObjectName(QStringLiteral("item:%1:%2").arg(category.id, item.path));
      // Items are selected by path, not by row number, so the tick doesn't depend on the item's
      // place in the list.
      connect(box, &QCheckBox::clicked, this, [this, path = item.path](bool on) {
        m_selection.setItem(path, on);
        updateSelection();
      });
      // Pairs the box with its path for updateSelection(). Only rows that were built are listed
      // here, so selected items without a row count in the footer but have no box to update.
      m_itemChecks.append({item.path, box});
      row->addWidget(box);
    }
    auto* path = new DiskParts::MiddleLabel(SweepSelection::displayPath(item.path, home), card);
    path->setObjectName(QStringLiteral("path:") + item.path);
    // Replaces the tooltip set by MiddleLabel, which holds the display form, with the item's
    // unaltered path.
    path->setToolTip(plainToolTip(item.path));
    row->addWidget(path, 1);
    row->addWidget(secondary(Fmt::bytes(item.bytes), card));
    // The file manager can show only files of this computer, so items of other connections get no
    // reveal button.
    if (m_connection.id == kLocal) {
      auto* reveal = new QToolButton(card);
      reveal->setObjectName(QStringLiteral("reveal:") + item.path);
      reveal->setAutoRaise(true);
      reveal->setIcon(Glyphs::icon(QStringLiteral("magnifyingglass")));
      reveal->setToolTip(PlatformWords::word("Show in Finder"));
      connect(reveal, &QToolButton::clicked, this,
              [path = item.path] { FileManager::showItem(path); });
      row->addWidget(reveal);
    }
    items->addLayout(row);
  }
  // Counts what the loop left out: with 1,000 items more than the limit, the text is made for
  // 1,000.
  if (category.items.size() > shown) {
    auto* more = secondary(SweepSelection::moreText(category.items.size() - shown), card);
    more->setObjectName(QStringLiteral("more:") + category.id);
    items->addWidget(more);
  }
  column->addLayout(items);
  return card;
}

// The heading offers Cancel while measuring and Measure otherwise. The list below depends only on
// whether a result exists, so one that the model still holds stays visible during a new
// measurement.
QWidget* DiskView::homeSection(QWidget* parent) {
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const DiskScan& model = scan();

  auto* heading = new QHBoxLayout;
  heading->addWidget(Style::headlineLabel(QStringLiteral("Largest folders in home"), section));
  heading->addStretch(1);
  if (model.measuringHome()) {
    heading->addWidget(spinner(section));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), section);
    cancel->setObjectName(QStringLiteral("homeCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { scan().cancelHome(); });
    heading->addWidget(cancel);
  } else {
    // The label depends on a result being there, even an empty one: after a first measurement it
    // reads Measure Again.
    auto* measure = new QPushButton(
        model.home() ? QStringLiteral("Measure Again") : QStringLiteral("Measure"), section);
    measure->setObjectName(QStringLiteral("measure"));
    measure->setAutoDefault(false);
    // Nothing is redrawn here: the model's measuringHomeChanged and homeChanged signals lead back
    // to rebuild().
    connect(measure, &QPushButton::clicked, this, [this] { scan().measureHome(m_engine); });
    heading->addWidget(measure);
  }
  column->addLayout(heading);

  const std::optional<QList<SweepItem>>& home = model.home();
  // The hint is for the time before the first measurement; it goes as soon as one runs or a result
  // exists.
  if (!home && !model.measuringHome()) {
    const QString hint =
        m_connection.id == kLocal
            ? PlatformWords::word(
                  "Sizes everything in your home folder. Slow on a big disk, and "
                  "macOS may ask to allow access to Desktop, Documents and "
                  "Downloads.")
            : QStringLiteral(
                  "Sizes everything in the remote user's home folder. Slow on a big "
                  "disk.");
    auto* note = Style::captionLabel(hint, section);
    note->setObjectName(QStringLiteral("homeHint"));
    column->addWidget(note);
  }
  // The first item's size is the divisor for the bars, so an empty list or a first item of 0 bytes
  // ends here, before the division.
  if (!home || home->isEmpty() || home->first().bytes < 1) return section;
  // The first item sets the full width, which relies on the list being sorted largest first. With
  // sizes 200 and 50, the bars get parts 1.0 and 0.25.
  const double scale = double(home->first().bytes);
  for (qsizetype i = 0; i < home->size() && i < kHomeRows; i++) {
    const SweepItem& item = home->at(i);
    auto* row = new QWidget(section);
    row->setObjectName(QStringLiteral("homeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Takes the text after the last slash, so /home/user/Movies shows as Movies; the tooltip has
    // the whole path.
    auto* name = plainLabel(item.path.section(QLatin1Char('/'), -1), row);
    name->setFixedWidth(220);
    name->setToolTip(plainToolTip(item.path));
    line->addWidget(name);
    line->addWidget(new DiskParts::HomeBar(double(item.bytes) / scale, row), 1);
    auto* size = secondary(Fmt::bytes(item.bytes), row);
    // The fixed widths of the name and the size leave each bar the same space, so bar lengths can
    // be compared between rows.
    size->setFixedWidth(80);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(size);
    column->addWidget(row);
  }
  return section;
}

}  // namespace vfsapp
