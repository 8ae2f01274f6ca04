// The help window's content: the sidebar (search field and table of contents), the reader with
// the selected page, and Back and Forward. It draws a HelpNavigator and forwards clicks to it.
#pragma once

#include <QWidget>

#include "Help/HelpNavigator.h"

class QLineEdit;
class QScrollArea;
class QToolButton;
class QTreeWidget;

namespace vfsapp {

class HelpView : public QWidget {
  Q_OBJECT

 public:
  explicit HelpView(const HelpLibrary& library = HelpLibrary::bundled(), QWidget* parent = nullptr);

  HelpNavigator& navigator() { return m_navigator; }
  QLineEdit* searchField() const { return m_search; }
  QTreeWidget* sidebar() const { return m_sidebar; }
  QToolButton* backButton() const { return m_back; }
  QToolButton* forwardButton() const { return m_forward; }
  // The reader's current content (the page or the empty state).
  QWidget* reader() const;

 private:
  void rebuildSidebar();
  void syncSidebarSelection();
  void rebuildReader();
  void updateButtons();
  void openLink(const QString& address);

  HelpNavigator m_navigator;
  QLineEdit* m_search = nullptr;
  QTreeWidget* m_sidebar = nullptr;
  QScrollArea* m_scroll = nullptr;
  QToolButton* m_back = nullptr;
  QToolButton* m_forward = nullptr;
  bool m_syncing = false;
};

}  // namespace vfsapp
