// The strip above the list: the connection's icon and name (the root), one crumb per folder of
// the path shown, a progress indicator while a listing loads, and the status line with its
// "Calculate" button. The name and the crumbs take dropped items of the same connection, which
// move into that folder.
#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;

namespace vfsapp {

class BrowserState;

class PathBar : public QWidget {
  Q_OBJECT

 public:
  PathBar(BrowserState& state, QWidget* parent = nullptr);

  QToolButton* rootButton() const { return m_root; }
  QList<QToolButton*> crumbButtons() const { return m_crumbs; }
  QLabel* statusLabel() const { return m_status; }
  QToolButton* calculateButton() const { return m_calculate; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildCrumbs();
  void updateStatus();
  QToolButton* crumbButton(const QString& title, const QString& path, bool last);

  BrowserState& m_state;
  QLabel* m_icon;
  QToolButton* m_root;
  QHBoxLayout* m_crumbRow;
  QList<QToolButton*> m_crumbs;
  QList<QWidget*> m_chevrons;
  QProgressBar* m_progress;
  QLabel* m_status;
  QToolButton* m_calculate;
};

}  // namespace vfsapp
