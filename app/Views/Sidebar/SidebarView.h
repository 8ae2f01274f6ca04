// The sidebar column of the main window: one list of rows (Models/SidebarModel.h) whose
// selection is the application's selection, with the sections This Computer, Connections,
// rclone.conf and Activity. It draws and forwards: the rows, menus (Sidebar/SidebarMenus.h) and
// drop targets (SidebarRows::dropTarget) are decided in the core. Rows drag as the texts
// "conn:<id>" and "group:<name>"; any other dropped text changes nothing.
//
// Keys: Up/Down move, Left/Right collapse and expand a section, group or folder, Return opens
// what the row opens, the menu key (or Shift+F10) shows the row's menu.
#pragma once

#include <QListView>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Editor/EditorTarget.h"
#include "Sidebar/SidebarMenus.h"

class QToolButton;

namespace vfsapp {

class ConnectionsService;
class ConnectionsStore;
class SessionStore;
class SidebarStore;
class SidebarDelegate;
class SidebarModel;
struct SidebarRow;
class TransfersStore;

class SidebarList : public QListView {
  Q_OBJECT

 public:
  SidebarList(SidebarStore& sidebar, const ConnectionsStore& connections, SidebarModel& model,
              QWidget* parent = nullptr);
  SidebarDelegate* rowDelegate() const { return m_delegate; }

  // The group whose row handed out the last drag (a connection row's drag clears it).
  const std::optional<QString>& draggingGroup() const { return m_draggingGroup; }
  // Where texts dropped over `pos` land: into a group row's middle, on the Connections header,
  // or between tree rows. Also tells whether a group row would be outlined.
  struct Landing {
    std::optional<QString> into;
    qint64 at = 0;
    int groupRow = -1;
  };
  std::optional<Landing> landing(const QPoint& pos) const;
  // Applies dropped texts as a drop over `pos` would; false when they can't land there.
  bool dropTexts(const QStringList& texts, const QPoint& pos);

 Q_SIGNALS:
  void activated(int row);      // a click or Return on a row that does something
  void actionClicked(int row);  // a header's hover action
  void doubleClickedRow(int row);
  void menuRequested(int row, const QPoint& globalPos);
  // Browser items dragged over a row that refuses them: the hint to show (empty: none again).
  void itemDragHint(const QString& text);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Moving onto a row that can't be selected (a header, a group) keeps the selection.
  QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex& index, const QEvent* event = nullptr) const override;

 private:
  void setHover(int row);
  void setDropGroupRow(int row);
  void startDrag(int row);
  void toggle(const SidebarRow& row);
  void setItemHint(const QString& text);

  SidebarStore& m_sidebar;
  const ConnectionsStore& m_connections;
  SidebarModel& m_model;
  SidebarDelegate* m_delegate;
  std::optional<QString> m_draggingGroup;
  QPoint m_pressPos;
  int m_pressRow = -1;
  int m_dropLine = -1;  // y of the insertion line while dragging between rows; -1: none
  QString m_itemHint;
};

class SidebarView : public QWidget {
  Q_OBJECT

 public:
  SidebarView(SidebarStore& sidebar, ConnectionsStore& connections,
              ConnectionsService& connectionsService, TransfersStore& transfers,
              SessionStore& session, QWidget* parent = nullptr);
  // A view that asks `installed` whether a sibling application is there (tests).
  SidebarView(SidebarStore& sidebar, ConnectionsStore& connections,
              ConnectionsService& connectionsService, TransfersStore& transfers,
              SessionStore& session, std::function<bool(SiblingApps::App)> installed,
              QWidget* parent = nullptr);

  SidebarModel& model() const { return *m_model; }
  SidebarList* list() const { return m_list; }
  QToolButton* newConnectionButton() const { return m_newButton; }
  // The application's areas, whose commands the connections' menus offer.
  void setAreas(BrowserAreas areas);
  MenuContext menuContext() const;
  // The menu of a row (or of the list itself for -1), as data.
  QList<MenuEntry> menuFor(int row) const;
  // Runs a menu entry as if chosen.
  void perform(const MenuEntry& entry);
  // The row of a key ("c:<id>", "g:<name>", …), or -1.
  int rowOf(const QString& key) const;
  // The sheet or dialog on screen, if any.
  QWidget* openSheet() const { return m_sheet; }

 Q_SIGNALS:
  // Writing a target opens the connection editor (the main window owns it).
  void editRequested(const EditorTarget& target);
  // While browser items are dragged over a connection row: the text for the window's status line
  // (empty when the drag moved on).
  void itemDragHint(const QString& text);

 private:
  void showSelection();
  void takeSelection();
  void activate(int row);
  void openGroupSheet(std::optional<QString> renaming, std::optional<QString> parent);
  void openLookSheet(const ConnectionItem& item);
  void confirm(const QString& title, const QString& message, const QString& action,
               std::function<void()> then, const QString& second = {},
               std::function<void()> thenSecond = {});
  void present(QWidget* sheet);
  std::optional<ConnectionItem> connection(const QString& id) const;

  SidebarStore& m_sidebar;
  ConnectionsStore& m_connections;
  ConnectionsService& m_connectionsService;
  SessionStore& m_session;
  BrowserAreas m_areas;
  SidebarModel* m_model;
  SidebarList* m_list;
  QToolButton* m_newButton;
  QPointer<QWidget> m_sheet;
  bool m_showing = false;
};

}  // namespace vfsapp
