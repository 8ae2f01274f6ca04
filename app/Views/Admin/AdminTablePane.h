// What the Buckets and Keys tabs of the Buckets & Keys sheet share: a table of one row per item
// with its row menu, the spinner or empty message over the rows, and the bottom bar (new, delete,
// the last failure, Reload) that AdminParts builds; the sheets a tab opens are announced for the
// tests.
#pragma once

#include <QWidget>

#include "Views/Admin/AdminParts.h"

class QAbstractButton;
class QLabel;
class QMenu;
class QTableView;

namespace vfsapp {

class AdminTablePane : public QWidget {
  Q_OBJECT

 public:
  QTableView* table() const { return m_table; }
  QAbstractButton* addButton() const { return m_add; }
  QAbstractButton* removeButton() const { return m_remove; }
  QAbstractButton* reloadButton() const { return m_reload; }
  QLabel* errorLabel() const { return m_error; }
  bool showsEmptyMessage() const { return m_overlay && m_overlay->showsEmpty(); }
  bool showsSpinner() const { return m_overlay && m_overlay->showsSpinner(); }

  // The row menu for the item at `row`; nullptr when there is none (tests drive it too).
  virtual QMenu* menuFor(int row) = 0;

 Q_SIGNALS:
  // A sheet or a confirmation of the tab came on screen (tests).
  void sheetShown(QWidget* sheet);

 protected:
  using QWidget::QWidget;
  // Keeps the bar's buttons and failure line.
  void takeBar(const AdminParts::BottomBar& bar);

  QTableView* m_table = nullptr;
  AdminParts::TableOverlay* m_overlay = nullptr;
  QAbstractButton* m_add = nullptr;
  QAbstractButton* m_remove = nullptr;
  QLabel* m_error = nullptr;
  QAbstractButton* m_reload = nullptr;
  bool m_syncing = false;
};

}  // namespace vfsapp
