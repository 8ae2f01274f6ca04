// The row of accent colour chips: "System", then the product's eight colours, then the desktop's
// six standard ones, each a round button that sets AccentStore's choice.
//
// To embed it (the settings' General tab): `new AccentPicker(AccentStore::shared(), parent)` in a
// form row labelled "Accent Color"; it takes its natural width and needs nothing else.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "Appearance/AccentChoice.h"

namespace vfsapp {

class AccentStore;

// One round chip: the choice's colour (for "system" the desktop accent, faint, with a dashed
// edge), a white ring while it is the chosen one, a thin dark outline. Checked = chosen.
class AccentChip : public QAbstractButton {
  Q_OBJECT

 public:
  AccentChip(AccentChoice choice, QWidget* parent = nullptr);
  const AccentChoice& choice() const { return m_choice; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QRectF circle() const;
  AccentChoice m_choice;
};

class AccentPicker : public QWidget {
  Q_OBJECT

 public:
  explicit AccentPicker(AccentStore& store, QWidget* parent = nullptr);

  // The chip of a choice id ("teal"); none for an unknown id.
  AccentChip* chip(const QString& id) const;

 private:
  AccentStore& m_store;
  QList<AccentChip*> m_chips;
};

}  // namespace vfsapp
