// Setup shared by the view tests (header only, for the tests that link the views): the
// connection items they browse, files they write, the buttons they click by their text and the
// row menus they choose from as a right click does.
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "Records/ConnectionItem.h"

namespace vfsapp::test {

// The local connection, "This Computer".
inline ConnectionItem thisComputer() {
  ConnectionItem c;
  c.id = QStringLiteral("local");
  c.name = QStringLiteral("This Computer");
  c.source = QStringLiteral("local");
  c.backend = QStringLiteral("local");
  c.supported = true;
  return c;
}

// A supported connection of the storage library's configuration.
inline ConnectionItem rcloneItem(const QString& id, const QString& name,
                                 const QString& backend = QStringLiteral("s3")) {
  ConnectionItem c;
  c.id = id;
  c.name = name;
  c.source = QStringLiteral("rclone");
  c.backend = backend;
  c.supported = true;
  return c;
}

// Writes `bytes` to `path`, making its folders.
inline void writeFile(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The visible button of that text below `root`.
template <class T = QPushButton>
T* button(QWidget* root, const QString& text) {
  for (T* b : root->findChildren<T*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Opens the row menu of `row` with a context-menu event, as a right click does, and triggers
// the item of that text.
inline bool chooseFromMenu(QTableView* table, int row, const QString& item) {
  const QRect cell = table->visualRect(table->model()->index(row, 0));
  QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                          table->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(table->viewport(), &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  for (QAction* a : menu->actions())
    if (a->text() == item) {
      menu->close();
      a->trigger();
      return true;
    }
  return false;
}

}  // namespace vfsapp::test
