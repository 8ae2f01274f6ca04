// The disk tools sheet of one connection (this computer, or an SFTP connection's host): the
// volumes with their usage bars, the sweep's categories with their items and check boxes, the
// home folder's largest items, and a footer that moves the ticked items to the Trash. It keeps
// no measurements: it shows the connection's DiskScan, which the application keeps for the whole
// run, so a scan goes on when the sheet closes. Selection, expanded categories and the move's texts
// belong to one showing of the sheet. It never waits on the main thread: the engine measures
// and moves (locally, a rename into the Trash per item).
#pragma once

#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <optional>

#include "Disk/SweepSelection.h"
#include "Records/ConnectionItem.h"
#include "Records/Disk.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vfsapp {

class DiskScans;
class Engine;
class DiskScan;

class DiskView : public QDialog {
  Q_OBJECT

 public:
  DiskView(DiskScans& scans, Engine& engine, const ConnectionItem& connection,
           QWidget* parent = nullptr);

  DiskScan& scan() const;
  const SweepSelection& selection() const { return m_selection; }
  const QSet<QString>& expanded() const { return m_expanded; }
  bool trashing() const { return m_trashing; }
  const std::optional<QString>& trashError() const { return m_trashError; }
  const std::optional<QString>& done() const { return m_done; }

  // The sheet's rescan: clears the move's error and the selection, and scans.
  void rescan();

  // Controls, for tests that drive the sheet as a user does.
  QPushButton* rescanButton() const { return m_rescan; }
  QPushButton* headerCancelButton() const { return m_headerCancel; }
  QLabel* scannedLabel() const { return m_scanned; }
  QPushButton* moveButton() const { return m_move; }
  QPushButton* doneButton() const { return m_doneButton; }
  QLabel* messageLabel() const { return m_message; }
  // The open confirmation dialog, if any.
  QMessageBox* confirmation() const { return m_confirm; }
  // The widgets of the scroll area by their object names ("category:<id>", "expand:<id>",
  // "item:<id>:<path>", "reveal:<path>", "selectSafe", "selectNone", "measure", "homeCancel",
  // "sweepCancel", "homeRow"); the section builders name them.
  QWidget* content() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildHeader(QVBoxLayout* into);
  void buildFooter(QVBoxLayout* into);
  // Rebuilds the scroll area's sections from the model (old widgets go with deleteLater, so a
  // button may rebuild the sheet from its own click).
  void rebuild();
  QWidget* volumesSection(QWidget* parent);
  QWidget* sweepSection(QWidget* parent);
  QWidget* categoryCard(const SweepResult& category, const QString& home, QWidget* parent);
  QWidget* homeSection(QWidget* parent);
  void updateHeader();
  // Check boxes, the selection buttons and the footer after the selection changed.
  void updateSelection();
  void updateFooter();
  void toggleExpanded(const QString& id);
  void confirmMove();
  void startMove();

  DiskScans& m_scans;
  Engine& m_engine;
  ConnectionItem m_connection;
  SweepSelection m_selection;
  QSet<QString> m_expanded;
  bool m_trashing = false;
  std::optional<QString> m_trashError;
  std::optional<QString> m_done;

  QProgressBar* m_headerProgress = nullptr;
  QPushButton* m_headerCancel = nullptr;
  QLabel* m_scanned = nullptr;
  QPushButton* m_rescan = nullptr;
  QScrollArea* m_scroll = nullptr;
  QPointer<QWidget> m_content;
  QLabel* m_message = nullptr;
  QWidget* m_doneMark = nullptr;
  QLabel* m_doneText = nullptr;
  QPushButton* m_doneButton = nullptr;
  QPushButton* m_move = nullptr;
  QPointer<QMessageBox> m_confirm;
  QTimer* m_clockTick = nullptr;
  // The check boxes of the shown sweep, to update them in place when the selection changes.
  QHash<QString, QCheckBox*> m_categoryChecks;     // category id
  QList<QPair<QString, QCheckBox*>> m_itemChecks;  // item path
  QPushButton* m_selectNone = nullptr;
};

}  // namespace vfsapp
