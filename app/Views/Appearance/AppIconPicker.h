// The grid of application icon tiles (four columns), one per AppIconOption. A click writes the
// preference "appIcon" and applies the option at once.
//
// To embed it (the settings' General tab): `new AppIconPicker(parent)` in a form row or under a
// heading "App Icon"; it reads the saved choice itself and needs nothing else.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "Appearance/AppIconOption.h"

namespace vfsapp {

// One tile: the option's 64-pixel picture (a plain rounded square when it has none) with a ring
// in the accent colour while chosen, and its title under it. Checked = chosen.
class AppIconTile : public QAbstractButton {
  Q_OBJECT

 public:
  AppIconTile(AppIconOption option, QWidget* parent = nullptr);
  const AppIconOption& option() const { return m_option; }
  QSize sizeHint() const override;
  // Whether the picture came from an icon file (tests; false shows the plain square).
  bool hasPicture() const { return !m_picture.isNull(); }
  // Loads the picture again in the desktop's current style.
  void reloadPicture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  AppIconOption m_option;
  QImage m_picture;
};

class AppIconPicker : public QWidget {
  Q_OBJECT

 public:
  explicit AppIconPicker(QWidget* parent = nullptr);

  // The preference as stored ("orange" when missing); may name no option.
  const QString& chosen() const { return m_chosen; }
  // The tile of an option id; none for an unknown id.
  AppIconTile* tile(const QString& id) const;
  // Reads the preference again and redraws the tiles.
  void reload();

 private:
  QString m_chosen;
  QList<AppIconTile*> m_tiles;
};

}  // namespace vfsapp
