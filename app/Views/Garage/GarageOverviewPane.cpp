/*
 * Draws a cluster's state as one scrolling column of health figures, node cards and an error. The
 * first show event loads the model, and each changed signal runs rebuild, which replaces the whole
 * content and calls showMoreNodes for the first batch of cards. From then on the scroll bar and
 * the button call showMoreNodes, which appends from m_shownNodes onwards. m_nodes, m_more and
 * m_shownNodes describe the current content only, so they have to be reset together with it.
 */
#include "Views/Garage/GarageOverviewPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "Views/Garage/GarageParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"
#include "Views/Widgets/UsageBar.h"

namespace vfsapp {

using garage::GarageOverviewModel;

namespace {

// A card: a faint rounded fill behind its rows.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The fill is worked out from the palette at each paint, so it follows a change between light
  // and dark colours.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Style::washed(palette().color(QPalette::WindowText), Style::Wash::Faint));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

// Changes the text colour alone and returns the same label, so a call can wrap a label as it is
// created.
QLabel* colored(QLabel* label, QColor color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

GarageOverviewPane::GarageOverviewPane(garage::GarageAPI admin, QWidget* parent)
    : QWidget(parent), m_model(new GarageOverviewModel(std::move(admin), this)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(m_scroll);
  auto* holder = new QWidget(m_scroll);
  m_column = new QVBoxLayout(holder);
  m_column->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  // This stretch stays the last item and holds the content at the top; rebuild inserts in front of
  // it.
  m_column->addStretch(1);
  m_scroll->setWidget(holder);
  connect(m_model, &GarageOverviewModel::changed, this, &GarageOverviewPane::rebuild);
  // Scrolled near the end of the cards: the next batch.
  connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // One viewport before the end counts as near. With a maximum of 5000 and a viewport 600 high,
    // values from 4400 up ask for more; the new cards then raise the maximum. When everything
    // fits, the bar doesn't move and the button is the way on.
    if (value >= m_scroll->verticalScrollBar()->maximum() - m_scroll->viewport()->height())
      showMoreNodes();
  });
}

int GarageOverviewPane::shownNodes() const { return m_shownNodes; }

// Appends the next batch to the current content. With 250 nodes, the first call builds cards 0 to
// 99 and the button offers 150 more, the second stops at 200 and offers 50, and the third builds
// the last 50 and hides the button.
void GarageOverviewPane::showMoreNodes() {
  const auto& status = m_model->status();
  // The scroll bar can call this before a status has loaded, when m_nodes is null, or after the
  // last card is built.
  if (!status || !m_nodes || m_shownNodes >= status->nodes.size()) return;
  const qsizetype end = std::min<qsizetype>(status->nodes.size(), m_shownNodes + kNodeBatch);
  for (qsizetype i = m_shownNodes; i < end; ++i)
    m_nodes->addWidget(nodeCard(status->nodes[i], m_content));
  m_shownNodes = int(end);
  const qsizetype rest = status->nodes.size() - m_shownNodes;
  // m_more is set wherever m_nodes is, because rebuild creates both before it calls this.
  m_more->setVisible(rest > 0);
  m_more->setText(QStringLiteral("Show More Nodes (%1 more)").arg(rest));
}

void GarageOverviewPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  // Set before load(), so a show event that comes during the call can't start a second one.
  m_loaded = true;
  m_model->load();
}

// Runs on each change of the model and starts over with one batch, however many cards were shown
// before.
void GarageOverviewPane::rebuild() {
  // Deferred, so the old content stays a child of the holder until the event loop runs again; the
  // new one goes in above it.
  if (m_content) m_content->deleteLater();
  m_content = new QWidget(m_column->parentWidget());
  m_content->setObjectName(QStringLiteral("overview"));
  auto* rows = new QVBoxLayout(m_content);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(18);
  // Health, status and error are tested separately, so whichever parts did load are shown beside
  // the error.
  if (m_model->health()) rows->addWidget(healthRow(*m_model->health(), m_content));
  // The old layout and button go with the old content. If there is no status, m_nodes stays null,
  // and that alone keeps showMoreNodes away from the old m_more.
  m_nodes = nullptr;
  m_shownNodes = 0;
  if (const auto& status = m_model->status()) {
    rows->addWidget(
        Style::headlineLabel(GarageOverviewModel::nodesHeading(status->layoutVersion), m_content));
    // A large cluster's cards are built a batch at a time, as they scroll into view: ten
    // thousand cards at once would hold the window for seconds.
    m_nodes = new QVBoxLayout;
    m_nodes->setSpacing(rows->spacing());
    rows->addLayout(m_nodes);
    m_more = new QPushButton(m_content);
    m_more->setObjectName(QStringLiteral("moreNodes"));
    m_more->setFlat(true);
    connect(m_more, &QPushButton::clicked, this, &GarageOverviewPane::showMoreNodes);
    auto* moreRow = new QHBoxLayout;
    moreRow->addWidget(m_more);
    moreRow->addStretch(1);
    rows->addLayout(moreRow);
    // Has to follow the creation of m_nodes and m_more, since it fills the one and sets the text
    // of the other.
    showMoreNodes();
  }
  if (m_model->error()) {
    QLabel* error = ErrorText::label(m_content);
    error->setText(*m_model->error());
    error->setObjectName(QStringLiteral("error"));
    rows->addWidget(error);
  }
  m_column->insertWidget(0, m_content);
}

QWidget* GarageOverviewPane::healthRow(const garage::GHealth& health, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  // One verdict picks both the symbol and its colour, so the two can't disagree; the wording
  // beside them comes from the same status.
  const bool good = GarageOverviewModel::healthy(health.status);
  auto* state = new QWidget(row);
  auto* stateRow = new QHBoxLayout(state);
  stateRow->setContentsMargins(0, 0, 0, 0);
  auto* mark = new QLabel(state);
  mark->setPixmap(Glyphs::icon(good ? QStringLiteral("checkmark.circle.fill")
                                    : QStringLiteral("exclamationmark.triangle.fill"),
                               good ? QColor(0x2e, 0xa0, 0x43) : GarageParts::orange())
                      .pixmap(24, 24));
  stateRow->addWidget(mark);
  auto* word = plainText(Style::titleLabel(GarageOverviewModel::statusTitle(health.status), state));
  word->setObjectName(QStringLiteral("status"));
  stateRow->addWidget(word);
  layout->addWidget(state);
  // Each figure sets a count against its own total: storage nodes up out of all storage nodes,
  // connected out of known nodes. The first two totals can therefore differ.
  const std::pair<QString, QString> figures[] = {
      {GarageOverviewModel::figure(health.storageNodesUp, health.storageNodes),
       QStringLiteral("Nodes up")},
      {GarageOverviewModel::figure(health.connectedNodes, health.knownNodes),
       QStringLiteral("Connected")},
      {GarageOverviewModel::figure(health.partitionsAllOk, health.partitions),
       QStringLiteral("Partitions OK")}};
  for (const auto& [value, label] : figures) {
    auto* figure = new QWidget(row);
    auto* column = new QVBoxLayout(figure);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* number = Style::titleLabel(value, figure);
    number->setAccessibleName(label);
    column->addWidget(number);
    column->addWidget(Style::captionLabel(label, figure));
    layout->addWidget(figure);
  }
  layout->addStretch(1);
  return row;
}

QWidget* GarageOverviewPane::nodeCard(const garage::GNode& node, QWidget* parent) {
  auto* card = new Card(parent);
  // The id keeps the names apart, so one node's card can be found among the others.
  card->setObjectName(QStringLiteral("node:") + node.id);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  auto* dot = colored(new QLabel(QStringLiteral("\u25cf"), card),
                      node.isUp ? QColor(0x2e, 0xa0, 0x43) : ErrorText::color());
  // The dot tells its state by colour alone, so the state is also given in words for screen
  // readers.
  dot->setAccessibleName(node.isUp ? QStringLiteral("up") : QStringLiteral("down"));
  top->addWidget(dot);
  auto* name = plainLabel(node.name(), card);
  QFont medium = name->font();
  medium.setWeight(QFont::Medium);
  name->setFont(medium);
  top->addWidget(name);
  // A node without a role has no zone to show, so the label is left out.
  if (node.role)
    top->addWidget(plainText(Style::captionLabel(QStringLiteral("zone ") + node.role->zone, card)));
  // A missing draining value counts as not draining.
  if (node.draining.value_or(false)) {
    auto* draining = Style::captionLabel(QStringLiteral("draining"), card);
    colored(draining, GarageParts::orange());
    top->addWidget(draining);
  }
  // The stretch pushes the address to the right edge, whatever labels stand before it.
  top->addStretch(1);
  auto* address = plainText(Style::captionLabel(GarageOverviewModel::addressText(node), card));
  address->setWordWrap(false);
  top->addWidget(address);
  column->addLayout(top);
  // A Bar disk gets the usage bar with its text below, a NoRole disk just an orange text, and any
  // other kind adds nothing to the card.
  const GarageOverviewModel::Disk disk = GarageOverviewModel::disk(node);
  if (disk.kind == GarageOverviewModel::Disk::Bar) {
    column->addWidget(new UsageBar(disk.fraction, card));
    column->addWidget(Style::captionLabel(disk.text, card));
  } else if (disk.kind == GarageOverviewModel::Disk::NoRole) {
    column->addWidget(colored(Style::captionLabel(disk.text, card), GarageParts::orange()));
  }
  return card;
}

}  // namespace vfsapp
