// What the jobs screens' tables draw of their models' roles: symbols as glyph icons in their
// colours, the secondary, tertiary and error text styles, medium names, and the small spinner of
// a running job. Shared by the jobs table, the preview's list and the history table.
#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QIcon>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QTimer;

namespace vfsapp {

// Turns JobRoles into Qt's decoration, foreground and font roles.
class JobsLookProxy : public QIdentityProxyModel {
  Q_OBJECT

 public:
  explicit JobsLookProxy(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QIcon glyph(const QString& symbol, const QColor& color) const;
  mutable QHash<QString, QIcon> m_icons;
};

// Draws a spinner before "Running" in cells whose JobRoles::Running is true, and animates the
// view while any row of it runs.
class RunningDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit RunningDelegate(QAbstractItemView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // Starts or stops the animation as rows of `model` (the view's) start or stop running.
  void watch(QAbstractItemModel* model);
  // Whether the spinner animates now (tests).
  bool animating() const;

 private:
  void follow();
  QAbstractItemView* m_view;
  QTimer* m_timer;
  int m_step = 0;
};

}  // namespace vfsapp
