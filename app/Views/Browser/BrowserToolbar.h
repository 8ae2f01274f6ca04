// The browser's toolbar: Back, Forward and Enclosing Folder; the view-mode picker; the sort
// menu (Show Hidden Files, Sort By, Order); Reload, Go to Folder, New Folder (New Bucket at a
// bucket list), Upload, Download, the toolbar commands of the areas in their order (Bucket
// Settings, Garage, Buckets & Keys, Disk), and Info; and the filter field. Actions that belong to
// the browser's state change it; Upload and Download are signals the browser forwards, shown
// while the item actions are attached; an area's command shows where its area applies to the
// folder shown and asks for it by an area request.
#pragma once

#include <QAction>
#include <QToolBar>

#include "Views/Browser/BrowserAreas.h"

class QActionGroup;
class QLineEdit;
class QMenu;

namespace vfsapp {

class BrowserState;

class BrowserToolbar : public QToolBar {
  Q_OBJECT

 public:
  // `areas` outlives the toolbar (the browser keeps it).
  BrowserToolbar(BrowserState& state, const BrowserAreas& areas, QWidget* parent = nullptr);

  QAction* back() const { return m_back; }
  QAction* forward() const { return m_forward; }
  QAction* up() const { return m_up; }
  QAction* reload() const { return m_reload; }
  QAction* goTo() const { return m_goTo; }
  QAction* newFolder() const { return m_newFolder; }
  QAction* upload() const { return m_upload; }
  QAction* download() const { return m_download; }
  // The button of an area's command; null when no area of the list has it.
  QAction* areaAction(const QString& area, const QString& command) const;
  QAction* info() const { return m_info; }
  QAction* showHidden() const { return m_showHidden; }
  QAction* viewModeAction(int mode) const;
  QAction* sortAction(int key) const;
  QAction* orderAction(bool ascending) const;
  QLineEdit* filterField() const { return m_filter; }

 Q_SIGNALS:
  void uploadTriggered();
  void downloadTriggered();

 private:
  void refresh();
  QAction* action(const QString& label, const QString& symbol, const QString& help,
                  const QKeySequence& key = {});

  BrowserState& m_state;
  const BrowserAreas& m_areas;
  QAction* m_back;
  QAction* m_forward;
  QAction* m_up;
  QActionGroup* m_modes;
  QMenu* m_sortMenu;
  QAction* m_showHidden;
  QActionGroup* m_sortKeys;
  QActionGroup* m_orders;
  QAction* m_reload;
  QAction* m_goTo;
  QAction* m_newFolder;
  QAction* m_upload;
  QAction* m_download;
  struct AreaAction {
    const Area* area;
    QString command;
    QAction* action;
  };
  QList<AreaAction> m_areaActions;
  QAction* m_info;
  QLineEdit* m_filter;
};

}  // namespace vfsapp
