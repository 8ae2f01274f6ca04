/*
 * Shows the accent colours as a row of round buttons and keeps their checked state in step with
 * AccentStore. The picker makes one chip for each entry of AccentChoice::all(); a click hands the
 * chip's id to the store, and the chips are then checked by comparing their ids with the store's
 * choice. The same comparison runs when the store reports a change. Each chip paints and hit-tests
 * itself from one circle, so the clickable area matches the visible one.
 */
#include "Views/Appearance/AccentPicker.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "Stores/AccentStore.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {
namespace {

constexpr qreal kDiameter = 18;
constexpr int kMargin = 3;  // room for the keyboard focus ring

// The desktop's own accent, whatever the application's palette shows now.
QColor systemAccent() {
  return QApplication::style()->standardPalette().color(QPalette::Highlight);
}

}  // namespace

AccentChip::AccentChip(AccentChoice choice, QWidget* parent)
    : QAbstractButton(parent), m_choice(std::move(choice)) {
  setCheckable(true);
  // The picker decides which chip is checked, from the store.
  setAutoExclusive(false);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip(m_choice.helpText());
  setAccessibleName(m_choice.title());
  // paintEvent doesn't draw the text.
  setText(m_choice.title());
}

QSize AccentChip::sizeHint() const {
  // 18 + 2 * 3 = 24 each way.
  return QSize(int(kDiameter) + 2 * kMargin, int(kDiameter) + 2 * kMargin);
}

QRectF AccentChip::circle() const {
  const QPointF centre = QRectF(rect()).center();
  return QRectF(centre.x() - kDiameter / 2, centre.y() - kDiameter / 2, kDiameter, kDiameter);
}

// Clicks in the corners outside the circle don't count.
bool AccentChip::hitButton(const QPoint& pos) const {
  QPainterPath path;
  path.addEllipse(circle());
  return path.contains(pos);
}

void AccentChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF c = circle();
  // Fill.
  if (auto colour = m_choice.color()) {
    p.setPen(Qt::NoPen);
    p.setBrush(*colour);
    p.drawEllipse(c);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Style::toned(systemAccent(), Style::Tone::Quaternary));
    p.drawEllipse(c);
    QPen dashed(systemAccent(), 1.5);
    // Dash lengths count in pen widths: at 1.5 wide this gives dashes of 2.5 and gaps of 2.
    dashed.setDashPattern({2.5 / 1.5, 2.0 / 1.5});
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the stroke stays inside the circle.
    p.drawEllipse(c.adjusted(0.75, 0.75, -0.75, -0.75));
  }
  // Selection ring.
  if (isChecked()) {
    p.setPen(QPen(QColor(Qt::white), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c.adjusted(4, 4, -4, -4));
  }
  // Outline.
  p.setPen(QPen(Style::washed(QColor(Qt::black), Style::Wash::Medium), 0.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c.adjusted(0.25, 0.25, -0.25, -0.25));
  // Keyboard focus.
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    // Reaches 2 + 0.75 = 2.75 beyond the circle, just within kMargin; a wider ring would be
    // clipped.
    p.drawEllipse(c.adjusted(-2, -2, 2, 2));
  }
}

AccentPicker::AccentPicker(AccentStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
  setAccessibleName(QStringLiteral("Accent Color"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  // 2 of spacing plus a margin of 3 from either chip.
  row->setSpacing(8 - 2 * kMargin);  // 8 between the circles
  const QList<AccentChoice>& all = AccentChoice::all();
  for (qsizetype i = 0; i < all.size(); ++i) {
    // Dividers go before index 1, after "System", and before index 9, after the eight product
    // colours. The numbers depend on the order of all().
    if (i == 1 || i == 9) row->addWidget(Style::divider(this, Qt::Vertical), 0, Qt::AlignVCenter);
    auto* chip = new AccentChip(all[i], this);
    connect(chip, &QAbstractButton::clicked, this, [this, id = all[i].id()] {
      m_store.setChoice(id);
      // A click on the chosen chip would uncheck it: the store's choice decides.
      for (AccentChip* c : m_chips) c->setChecked(c->choice().id() == m_store.choice());
    });
    chip->setChecked(all[i].id() == m_store.choice());
    row->addWidget(chip, 0, Qt::AlignVCenter);
    m_chips.append(chip);
  }
  row->addStretch(1);
  // Covers a choice that was set without a click here.
  connect(&m_store, &AccentStore::choiceChanged, this, [this] {
    for (AccentChip* c : m_chips) c->setChecked(c->choice().id() == m_store.choice());
  });
}

AccentChip* AccentPicker::chip(const QString& id) const {
  for (AccentChip* c : m_chips)
    if (c->choice().id() == id) return c;
  return nullptr;
}

}  // namespace vfsapp
