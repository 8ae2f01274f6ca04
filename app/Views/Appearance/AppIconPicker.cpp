/*
 * Shows the application icon choices as checkable tiles and keeps them in step with a stored
 * preference. A click stores the option's id, applies the option and then calls reload(), which
 * reads the preference back and sets the tiles' checked state from it, so the stored text and not
 * the button decides which tile is marked. Each tile paints from an image loaded for the desktop's
 * dark or light style and loads it again when its palette changes.
 */
#include "Views/Appearance/AppIconPicker.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Preferences.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {
namespace {

constexpr int kPicture = 64;
constexpr int kRing = 3;  // the ring reaches this far beyond the picture

}  // namespace

AppIconTile::AppIconTile(AppIconOption option, QWidget* parent)
    : QAbstractButton(parent), m_option(std::move(option)) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setText(m_option.title());
  setAccessibleName(m_option.title());
  setToolTip(m_option.title());
  reloadPicture();
}

void AppIconTile::reloadPicture() {
  m_picture = m_option.image(AppIconOption::desktopIsDark());
  update();
}

// Must agree with the offsets in paintEvent(). The height is 64 + 6 + 7 + text + 4 = 81 + text;
// the picture ends at 4 + 64 = 68 and the label starts at 78, which leaves text + 3 for the title.
// The width ignores the title's length.
QSize AppIconTile::sizeHint() const {
  const int text = fontMetrics().height();
  return QSize(kPicture + 2 * kRing + 8, kPicture + 2 * kRing + 7 + text + 4);
}

void AppIconTile::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) reloadPicture();
  QAbstractButton::changeEvent(event);
}

void AppIconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF picture((width() - kPicture) / 2.0, kRing + 1, kPicture, kPicture);
  if (!m_picture.isNull()) {
    p.drawImage(picture, m_picture);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Style::washed(palette().color(QPalette::WindowText), Style::Wash::Light));
    p.drawRoundedRect(picture, 14, 14);
  }
  if (isChecked()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 3));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path lies 1.5 outside the picture and the 3-wide stroke
    // covers exactly the kRing pixels beyond it.
    p.drawRoundedRect(picture.adjusted(-kRing + 1.5, -kRing + 1.5, kRing - 1.5, kRing - 1.5), 16,
                      16);
  }
  p.setFont(Style::caption(font()));
  p.setPen(Style::text(palette(), isChecked() ? Style::Tone::Primary : Style::Tone::Secondary));
  const QRectF label(0, picture.bottom() + kRing + 7, width(),
                     height() - picture.bottom() - kRing - 7);
  p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, m_option.title());
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }
}

AppIconPicker::AppIconPicker(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("App Icon"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 4, 0, 4);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(14);
  const QList<AppIconOption>& all = AppIconOption::all();
  for (qsizetype i = 0; i < all.size(); ++i) {
    auto* tile = new AppIconTile(all[i], this);
    connect(tile, &QAbstractButton::clicked, this, [this, option = all[i]] {
      // Write the choice first: apply() announces it, and the helper reads it from disk.
      Preferences::setText(QString::fromLatin1(Preferences::kAppIcon), option.id());
      option.apply();
      // The click has already toggled the tile, so clicking the chosen one unchecks it; this
      // checks it again and unchecks the previous choice.
      reload();
    });
    // Tiles fill row by row: index 5 lands in row 1, column 1.
    grid->addWidget(tile, int(i / 4), int(i % 4), Qt::AlignCenter);
    m_tiles.append(tile);
  }
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  reload();
}

void AppIconPicker::reload() {
  m_chosen =
      Preferences::text(QString::fromLatin1(Preferences::kAppIcon), QStringLiteral("orange"));
  // A stored text that names no option leaves every tile unchosen.
  for (AppIconTile* t : m_tiles) t->setChecked(t->option().id() == m_chosen);
}

AppIconTile* AppIconPicker::tile(const QString& id) const {
  for (AppIconTile* t : m_tiles)
    if (t->option().id() == id) return t;
  return nullptr;
}

}  // namespace vfsapp
