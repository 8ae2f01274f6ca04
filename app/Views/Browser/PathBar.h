// The strip above the list: the connection's icon and name (the root), one crumb per folder of
// the path shown, a progress indicator while a listing loads, and the status line with its
// "Calculate" button. The name and the crumbs take dropped items of the same connection, which
// move into that folder.
#pragma once

#include <QList>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
namespace vfsapp {

class BrowserState;

// A crumb (or the connection's name) of the path bar: it asks for room for its whole title and,
// given less, shows the title cut with "…" instead of clipping it mid-word. text() stays whole.
class CrumbButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  QSize minimumSizeHint() const override;
  // The title as drawn now.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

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
