// Draws the sidebar's rows (Sidebar/SidebarRows.h) by kind: section headers with their hover
// action, connection rows with their look, group rows with chevron, look and count, the sibling
// application folders, notes, the "Add a Connection" button and the activity rows with a badge.
#pragma once

#include <QStyledItemDelegate>

namespace vfsapp {

class SidebarModel;
struct SidebarRow;

class SidebarDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  SidebarDelegate(const SidebarModel& model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Areas inside a row's rectangle that take clicks of their own.
  static QRect chevronRect(const SidebarRow& row, const QRect& rect);
  static QRect actionRect(const SidebarRow& row, const QRect& rect, const QFont& font);

  // The row under the pointer (its action shows) and the group a drag is over (outlined).
  void setHoverRow(int row) { m_hoverRow = row; }
  int hoverRow() const { return m_hoverRow; }
  void setDropGroupRow(int row) { m_dropRow = row; }
  int dropGroupRow() const { return m_dropRow; }

  // The accent colour: the user's choice, or the desktop's highlight colour.
  static QColor accent();

 private:
  const SidebarModel& m_model;
  int m_hoverRow = -1;
  int m_dropRow = -1;
};

}  // namespace vfsapp
