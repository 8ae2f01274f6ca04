// The small pieces of the disk tools sheet: the safety badge, the home list's bar, a label that
// elides in the middle, the colours the sheet shares, and the size text of a byte count.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace vfsapp::DiskParts {

QColor orange();
QColor green();
// The badge's colour: green for "safe", orange for "review", else the secondary text colour.
QColor badgeColor(const QString& safety, const QPalette& palette);

// A capsule with the badge text of a category's safety.
QLabel* badge(const QString& safety, QWidget* parent);

// A row of the home list: a bar as wide as bytes ÷ scale of the width it gets, at least 2 px.
class HomeBar : public QWidget {
 public:
  HomeBar(double part, QWidget* parent);
  double part() const { return m_part; }
  QSize sizeHint() const override { return {200, 10}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_part;
};

// One line of text elided in the middle to fit its width; the whole text as its tooltip.
class MiddleLabel : public QLabel {
 public:
  MiddleLabel(const QString& text, QWidget* parent);
  const QString& fullText() const { return m_full; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString m_full;
};

// A glyph of the symbol table as a label.
QLabel* glyph(const QString& symbol, const QColor& color, int pixelSize, QWidget* parent);

}  // namespace vfsapp::DiskParts
