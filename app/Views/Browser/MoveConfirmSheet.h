// Asks before items move on a remote connection: what moves where, what it adds up to (measured
// while the sheet shows; the measurement stops when it closes), and that the move runs in
// Transfers. "Move" closes the sheet and then runs `perform`; "Cancel" (Escape) moves nothing.
#pragma once

#include <QDialog>
#include <functional>

#include "Browser/BrowserTypes.h"
#include "Records/ConnectionItem.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vfsapp {

class Engine;
class MoveMeasure;

class MoveConfirmSheet : public QDialog {
  Q_OBJECT

 public:
  MoveConfirmSheet(Engine& engine, const ConnectionItem& connection, const PendingMove& move,
                   std::function<void()> perform, QWidget* parent = nullptr);

  MoveMeasure& measure() const { return *m_measure; }
  QPushButton* moveButton() const { return m_move; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  MoveMeasure* m_measure;
  std::function<void()> m_perform;
  QLabel* m_icon;
  QProgressBar* m_progress;
  QLabel* m_status;
  QPushButton* m_move;
};

}  // namespace vfsapp
