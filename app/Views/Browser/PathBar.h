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
//
// The crumbs are shortened only when the whole row doesn't fit the bar: then the widest of the
// others give way first (each down to its first letter and "…"), and the crumb of the folder shown
// (the connection's name at the root) is the last to be cut.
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

  // A text the status line shows in place of the item count while it is set (a hint about a
  // drag elsewhere in the window); empty gives the count back.
  void showHint(const QString& text);
  QString hint() const { return m_hint; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildCrumbs();
  void updateStatus();
  QToolButton* crumbButton(const QString& title, const QString& path, bool last);

  BrowserState& m_state;
  QLabel* m_icon;
  QToolButton* m_root;
  QWidget* m_crumbRow;
  QList<QToolButton*> m_crumbs;
  QList<QWidget*> m_chevrons;
  QProgressBar* m_progress;
  QLabel* m_status;
  QToolButton* m_calculate;
  QString m_hint;
};

}  // namespace vfsapp
