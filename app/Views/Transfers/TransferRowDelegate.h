// Draws one transfer row of the transfers screen from the roles of TransferRows: the icon in its
// colour, the label, the route, the row's command buttons, a progress bar while running, the
// status line with speed and remaining time, and up to four files in transfer. A click on a
// button asks for its command; hovering a button shows its help text.
#pragma once

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>

#include "Transfers/TransferTexts.h"

namespace vfsapp {

class TransferRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TransferRowDelegate(QWidget* view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // Where the row's buttons are inside its rectangle, right to left from the row's end.
  static QList<QPair<TransferText::Command, QRect>> buttons(const QRect& row,
                                                            const QModelIndex& index);
  static QString symbol(TransferText::Command command);
  // Where the band of an indeterminate bar is, 0…1 (the view moves it while one shows).
  void setPhase(qreal phase) { m_phase = phase; }

 Q_SIGNALS:
  void commandRequested(const QModelIndex& index, vfsapp::TransferText::Command command);

 private:
  int width(const QStyleOptionViewItem& option) const;
  QWidget* m_view;
  qreal m_phase = 0;
};

}  // namespace vfsapp
