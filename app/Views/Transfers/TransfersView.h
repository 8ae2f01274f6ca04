// The transfers screen: every transfer the application knows of, newest first, with its state,
// route, progress, speed and remaining time; a row pauses, resumes, retries or cancels its
// transfer, the toolbar pauses, resumes or clears them all. Rows follow the transfers store row
// by row (a progress event redraws one row); the screen keeps no data of its own.
//
// Keys on the list: Space pauses or resumes the current row, R retries it, Delete cancels it;
// the context menu (right click or the menu key) offers the row's commands by name and copies
// its status line (an error text, say).
#pragma once

#include <QWidget>

#include "Transfers/TransferTexts.h"

class QListView;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vfsapp {

class ConnectionsStore;
class TransfersService;
class TransferRows;
class TransferRowDelegate;

class TransfersView : public QWidget {
  Q_OBJECT

 public:
  TransfersView(TransfersService& transfers, const ConnectionsStore& connections,
                QWidget* parent = nullptr);
  ~TransfersView() override;

  TransferRows* rows() const { return m_rows; }
  QListView* list() const { return m_list; }
  QToolButton* pauseAllButton() const { return m_pauseAll; }
  QToolButton* resumeAllButton() const { return m_resumeAll; }
  QToolButton* clearFinishedButton() const { return m_clear; }
  // Whether the empty-state panel shows instead of the list.
  bool showsEmptyState() const;

  // Carries out a row's command (as its button does); a command the row doesn't offer does
  // nothing.
  void run(int row, TransferText::Command command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateCommands();
  void showMenu(const QPoint& at);

  TransfersService& m_transfers;
  TransferRows* m_rows;
  TransferRowDelegate* m_delegate;
  QListView* m_list;
  QStackedWidget* m_stack;
  QToolButton* m_pauseAll;
  QToolButton* m_resumeAll;
  QToolButton* m_clear;
  QTimer* m_motion = nullptr;  // moves the indeterminate bars while any shows
};

}  // namespace vfsapp
