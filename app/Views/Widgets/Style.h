// The application's one style kit: text tones, fills, headings, captions, dividers and spacing.
// Views take their looks from here instead of setting fonts, alphas and margins by hand.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

class QFrame;
class QResizeEvent;
class QWidget;

namespace vfsapp::Style {

// Spacing between controls, and around a sheet's or a pane's content.
constexpr int kSpacingTight = 4;   // a label and the line under it
constexpr int kSpacing = 8;        // controls in a row or a column
constexpr int kSpacingLoose = 12;  // groups of controls
constexpr int kMargin = 16;        // a pane's or a header's margin
constexpr int kSheetMargin = 20;   // a sheet's margin

// How far text and glyphs recede from the palette's text colour.
enum class Tone {
  Primary,    // titles and names
  Secondary,  // notes, captions, counts, trailing details
  Tertiary,   // details of details (a transfer's third line, version numbers)
  Quaternary  // marks that only hint (an unselected swatch's ring, disabled dots)
};
// Fills and strokes drawn under or around content, from barely there to clearly visible.
enum class Wash {
  Faint,   // an unselected card
  Light,   // a hovered row, a drop highlight, an image's placeholder
  Medium,  // a selected card, a frame's edge
  Strong   // an outline that must show on any background
};

qreal opacity(Tone tone);
qreal opacity(Wash wash);
// `color` at the tone's or the wash's opacity (its own alpha multiplied).
QColor toned(QColor color, Tone tone);
QColor washed(QColor color, Wash wash);
// `color` at any computed opacity: fades and animation steps.
QColor faded(QColor color, qreal opacity);
// The palette's window text at a tone.
QColor text(const QPalette& palette, Tone tone);
// Draws a widget's text (window text and text roles) at a tone.
void setTone(QWidget* widget, Tone tone);

// A sheet's or a screen's title; the first line of a row or a card; a caption under a control.
QFont title(const QFont& base);
QFont headline(const QFont& base);
QFont caption(const QFont& base);
// The system's fixed-pitch font at `base`'s size: key ids, secrets, object ids.
QFont mono(const QFont& base);

// Labels in those styles. A secondary label is body text at the secondary tone; a caption is
// smaller. Both wrap. A caption keeps a short phrase (up to about 40 characters a line) on one
// line: a layout never squeezes it into breaking mid-phrase ("us- / east-1"); a longer one wraps.
QLabel* titleLabel(const QString& text, QWidget* parent);
QLabel* headlineLabel(const QString& text, QWidget* parent);
QLabel* secondaryLabel(const QString& text, QWidget* parent);
QLabel* captionLabel(const QString& text, QWidget* parent);

// A value shown on one line in the fixed-pitch font (a key id, a secret, a bucket's id), as plain
// text and selectable, shortened in the middle ("GK31c2…7f2a") when the room is too narrow, so
// both ends stay readable. value() is the whole value.
class ValueLabel : public QLabel {
  Q_OBJECT

 public:
  ValueLabel(const QString& value, QWidget* parent);
  const QString& value() const { return m_value; }
  void setValue(const QString& value);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fit();
  QString m_value;
};

// A thin line between parts of a sheet (horizontal) or items of a row (vertical, 14 px high).
QFrame* divider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);

}  // namespace vfsapp::Style
