// A small horizontal gauge of how full something is: the volumes of the disk tools and the data
// disks of Garage nodes. It draws a fraction and nothing else; callers print figures beside it.
// 10 px high, as wide as its layout gives it: a rounded track, and on it a fill as wide as the
// fraction clamped to 0…1 (below 0 or not a number: none; above 1: full), coloured by the
// unclamped fraction: red above 0.9, orange above 0.75, else the accent colour.
#pragma once

#include <QColor>
#include <QWidget>

namespace vfsapp {

class UsageBar : public QWidget {
  Q_OBJECT

 public:
  enum class Level { Accent, Orange, Red };

  explicit UsageBar(double fraction = 0, QWidget* parent = nullptr);

  double fraction() const { return m_fraction; }
  void setFraction(double fraction);

  // The colour rule and the fill, as pure functions of the fraction.
  static Level level(double fraction);
  static double filled(double fraction);  // 0…1
  static QColor color(Level level, const QPalette& palette);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_fraction;
};

}  // namespace vfsapp
