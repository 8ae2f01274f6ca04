/*
 * Builds the two panels that stand in for a listing. The empty-folder panel holds no state of its
 * own: refresh() derives from the browser's state which of its labels show, or whether the
 * progress bar does. The bucket picker collects a name, typed or picked from the remembered ones,
 * and hands it to the callback given at construction. Its list of recent buckets is torn down and
 * rebuilt from Places at construction, on each show and after a bucket is forgotten.
 */
#include "Views/Browser/BrowserPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

// The glyph is rendered once in the parent's placeholder colour, so a later palette change does
// not recolour it.
QLabel* symbolLabel(const QString& symbol, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  const QColor secondary = parent->palette().color(QPalette::PlaceholderText);
  label->setPixmap(Glyphs::icon(symbol, secondary).pixmap(size, size));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
  QLabel* label = Style::secondaryLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

// ---- empty folder -----------------------------------------------------------------------------

EmptyFolderPanel::EmptyFolderPanel(BrowserState& state, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_symbol(symbolLabel(QStringLiteral("folder"), 48, this)),
      m_title(new QLabel(this)),
      m_hint(secondaryLabel(QStringLiteral("Drop files here to upload them."), this)),
      m_progress(new QProgressBar(this)) {
  // Mouse events pass through to whatever lies beneath, so the panel doesn't block clicks on the
  // list it covers.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = m_title->font();
  f.setPointSizeF(f.pointSizeF() * 1.3);
  f.setBold(true);
  m_title->setFont(f);
  m_title->setAlignment(Qt::AlignCenter);
  // An equal minimum and maximum of 0 makes the bar a busy indicator with no percentage.
  m_progress->setRange(0, 0);
  m_progress->setMaximumWidth(120);
  m_progress->setTextVisible(false);
  m_progress->setAccessibleName(QStringLiteral("Loading"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(m_symbol);
  layout->addWidget(m_title);
  layout->addWidget(m_hint);
  layout->addWidget(m_progress, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  refresh();
}

// Gives the text only while it is really on screen. refresh() leaves the last text in the label
// when it hides it, and isVisible() is also false while a parent is hidden, so both cases return
// an empty string.
QString EmptyFolderPanel::title() const {
  return isVisible() && m_title->isVisible() ? m_title->text() : QString();
}

void EmptyFolderPanel::refresh() {
  const auto title = m_state.emptyTitle();
  // True only before any listing has arrived. Reloading a folder that already has a listing does
  // not bring up the progress bar.
  const bool firstLoad = !m_state.listing() && m_state.loading();
  m_symbol->setVisible(title.has_value());
  m_title->setVisible(title.has_value());
  m_hint->setVisible(title.has_value());
  if (title) m_title->setText(*title);
  m_progress->setVisible(firstLoad);
  // With neither a title nor a first load, the whole panel hides and uncovers the list.
  setVisible(title.has_value() || firstLoad);
}

// ---- bucket picker ----------------------------------------------------------------------------

BucketPickerView::BucketPickerView(QString connectionId, std::function<void(const QString&)> open,
                                   QWidget* parent)
    : QWidget(parent),
      m_connection(std::move(connectionId)),
      m_openBucket(std::move(open)),
      m_name(new QLineEdit(this)),
      m_open(new QPushButton(QStringLiteral("Open"), this)),
      m_recent(new QWidget(this)),
      m_recentRows(new QVBoxLayout) {
  setAccessibleName(QStringLiteral("Bucket picker"));
  auto* heading = new QLabel(QStringLiteral("These credentials can't list buckets"), this);
  QFont f = heading->font();
  f.setPointSizeF(f.pointSizeF() * 1.25);
  f.setBold(true);
  heading->setFont(f);
  heading->setAlignment(Qt::AlignCenter);
  auto* explanation =
      secondaryLabel(QStringLiteral("The key is limited to particular buckets, so the service "
                                    "won't say which ones exist. Open one "
                                    "by name."),
                     this);
  explanation->setFixedWidth(420);
  // The minimum height is computed for the same 420 pixels the width is fixed to, so the layout
  // can't squeeze the text; change both numbers together.
  explanation->setMinimumHeight(explanation->heightForWidth(420));
  m_name->setPlaceholderText(QStringLiteral("Bucket name"));
  m_name->setAccessibleName(QStringLiteral("Bucket name"));
  m_name->setFixedWidth(260);
  m_open->setDefault(true);
  m_open->setEnabled(false);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(m_name);
  row->addWidget(m_open);
  row->addStretch(1);

  // The caption and the rows share this container, so reloadRecent() can hide both with one call
  // when nothing is remembered.
  m_recent->setFixedWidth(330);
  auto* recentLayout = new QVBoxLayout(m_recent);
  recentLayout->setContentsMargins(0, 0, 0, 0);
  recentLayout->setSpacing(6);
  auto* caption = new QLabel(QStringLiteral("Recent"), m_recent);
  Style::setTone(caption, Style::Tone::Secondary);
  recentLayout->addWidget(caption);
  recentLayout->addLayout(m_recentRows);

  auto* tip = secondaryLabel(
      QStringLiteral("Tip: set \u201CStart in\u201D on the connection to open a bucket directly. "
                     "For Cloudflare R2, add a Cloudflare API token with Admin Read to the "
                     "connection to list every bucket."),
      this);
  tip->setFont(Style::caption(tip->font()));
  tip->setFixedWidth(420);
  tip->setMinimumHeight(tip->heightForWidth(420));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 30, 30, 30);
  layout->setSpacing(16);
  layout->addStretch(1);
  layout->addWidget(symbolLabel(QStringLiteral("lock.rectangle.stack"), 40, this), 0,
                    Qt::AlignHCenter);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  layout->addWidget(explanation, 0, Qt::AlignHCenter);
  layout->addLayout(row);
  layout->addWidget(m_recent, 0, Qt::AlignHCenter);
  layout->addWidget(tip, 0, Qt::AlignHCenter);
  layout->addStretch(1);

  connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
    // remove() edits the string in place, hence the copy. Spaces and tabs alone keep the button
    // disabled; a lone "/" enables it, but go() trims that to nothing and opens no bucket.
    QString t = text;
    m_open->setEnabled(!t.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).isEmpty());
  });
  // Return in the field does not depend on the button being enabled, so go() checks the name
  // itself.
  connect(m_name, &QLineEdit::returnPressed, this, &BucketPickerView::go);
  connect(m_open, &QPushButton::clicked, this, &BucketPickerView::go);
  reloadRecent();
}

// Moves b and e inwards past spaces and slashes, then copies what lies between. " /photos/ " gives
// "photos", "a/b" keeps its inner slash, and "/ /" ends with b equal to e and gives an empty
// string.
QString BucketPickerView::trimmedName(const QString& text) {
  qsizetype b = 0, e = text.size();
  auto strip = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('/'); };
  while (b < e && strip(text[b])) ++b;
  while (e > b && strip(text[e - 1])) --e;
  return text.mid(b, e - b);
}

void BucketPickerView::go() {
  const QString name = trimmedName(m_name->text());
  if (!name.isEmpty() && m_openBucket) m_openBucket(name);
}

void BucketPickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The remembered buckets may have changed while the picker was hidden.
  reloadRecent();
}

// Empties the rows and builds them again, one link and one forget button per remembered bucket. It
// deletes the buttons of the old rows, so it must not run directly from one of their clicked
// signals.
void BucketPickerView::reloadRecent() {
  // takeAt() hands over ownership of the item, but deleting an item does not delete its widget, so
  // the buttons inside each row are deleted separately. The stretch between them has no widget,
  // and deleting null does nothing.
  while (QLayoutItem* item = m_recentRows->takeAt(0)) {
    if (item->layout()) {
      while (QLayoutItem* inner = item->layout()->takeAt(0)) {
        delete inner->widget();
        delete inner;
      }
    }
    delete item->widget();
    // For a row added with addLayout() the item is the layout itself, so this frees the row's
    // layout after its contents are gone.
    delete item;
  }
  const QStringList names = Places::buckets(m_connection);
  for (const QString& name : names) {
    auto* row = new QHBoxLayout;
    auto* link = new QToolButton(m_recent);
    link->setText(name);
    link->setIcon(Glyphs::icon(QStringLiteral("shippingbox"), palette().color(QPalette::Link)));
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    link->setAutoRaise(true);
    link->setAccessibleName(name);
    QPalette lp = link->palette();
    lp.setColor(QPalette::ButtonText, lp.color(QPalette::Link));
    link->setPalette(lp);
    auto* forget = new QToolButton(m_recent);
    forget->setIcon(Glyphs::icon(QStringLiteral("xmark")));
    forget->setAutoRaise(true);
    forget->setToolTip(QStringLiteral("Forget"));
    forget->setAccessibleName(QStringLiteral("Forget ") + name);
    row->addWidget(link);
    row->addStretch(1);
    row->addWidget(forget);
    m_recentRows->addLayout(row);
    // The name is captured by value because the handler runs long after the loop and its list are
    // gone.
    connect(link, &QToolButton::clicked, this, [this, name] {
      if (m_openBucket) m_openBucket(name);
    });
    connect(forget, &QToolButton::clicked, this, [this, name] {
      Places::forget(name, m_connection);
      // Queued, because the rebuild deletes the very button whose click is being handled; it runs
      // once control is back in the event loop.
      QMetaObject::invokeMethod(this, &BucketPickerView::reloadRecent, Qt::QueuedConnection);
    });
  }
  m_recent->setVisible(!names.isEmpty());
}

}  // namespace vfsapp
