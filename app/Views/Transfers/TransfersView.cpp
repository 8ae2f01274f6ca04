/*
 * Turns input on the transfers list into calls on TransfersService and lets the row model decide
 * what is shown. Row buttons, menu entries and keys all end in run(), which checks the command
 * against what the transfer offers at that moment; the toolbar buttons call the service directly.
 * No row is edited here: the model's commandsChanged signal leads to updateCommands(), and its
 * dataChanged signal to a check of row heights. updateCommands() also starts and stops the timer
 * that moves the indeterminate bars.
 */
#include "Views/Transfers/TransfersView.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Stores/ConnectionsStore.h"
#include "Stores/TransfersService.h"
#include "Records/Hello.h"
#include "Transfers/TransferRows.h"
#include "Views/Transfers/TransferRowDelegate.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

namespace {

using Command = TransferText::Command;

QToolButton* toolButton(const QString& text, const QString& symbol, const QString& help,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(help);
  button->setAccessibleName(text);
  // A tool button's default style shows only its icon, so the text must be asked for once an icon
  // is set; with an empty symbol the text shows by itself.
  if (!symbol.isEmpty()) {
    button->setIcon(Glyphs::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

// The switch has no default, so a compiler can warn about a command added without a name; a value
// outside the enum gives an empty string.
QString commandName(Command command) {
  switch (command) {
    case Command::Pause:
      return QStringLiteral("Pause");
    case Command::Resume:
      return QStringLiteral("Resume");
    case Command::Retry:
      return QStringLiteral("Retry");
    case Command::Cancel:
      return QStringLiteral("Cancel");
  }
  return {};
}

QWidget* emptyState(QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* column = new QVBoxLayout(panel);
  // This stretch and the equal one at the end keep the panel's content centred vertically.
  column->addStretch(1);
  auto* symbol = new QLabel(panel);
  symbol->setPixmap(Glyphs::icon(QStringLiteral("arrow.up.arrow.down"),
                                 panel->palette().color(QPalette::PlaceholderText))
                        .pixmap(48, 48, QIcon::Normal, QIcon::On));
  symbol->setAlignment(Qt::AlignCenter);
  column->addWidget(symbol);
  auto* title = new QLabel(QStringLiteral("No transfers"), panel);
  QFont big = title->font();
  // Scaled from the label's own font rather than fixed: 10 points become 14.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* description =
      new QLabel(QStringLiteral("Uploads, downloads, copies and job runs show up here."), panel);
  description->setForegroundRole(QPalette::PlaceholderText);
  description->setAlignment(Qt::AlignCenter);
  column->addWidget(description);
  column->addStretch(1);
  panel->setAccessibleName(QStringLiteral("No transfers"));
  return panel;
}

}  // namespace

TransfersView::TransfersView(TransfersService& transfers, const ConnectionsStore& connections,
                             QWidget* parent)
    : QWidget(parent), m_transfers(transfers) {
  m_rows = new TransferRows(transfers.store(), connections, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 8, 8, 8);
  auto* title = new QLabel(QStringLiteral("Transfers"), this);
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setBold(true);
  title->setFont(titleFont);
  bar->addWidget(title);
  bar->addStretch(1);
  m_pauseAll =
      toolButton(QStringLiteral("Pause All"), QStringLiteral("pause.circle"),
                 QStringLiteral("Pause every transfer; Resume picks up where each stopped"), this);
  m_resumeAll = toolButton(QStringLiteral("Resume All"), QStringLiteral("play.circle"),
                           QStringLiteral("Resume every paused transfer"), this);
  m_clear = toolButton(
      QStringLiteral("Clear Finished"), {},
      QStringLiteral("Remove finished, failed and cancelled transfers from the list"), this);
  bar->addWidget(m_pauseAll);
  bar->addWidget(m_resumeAll);
  bar->addWidget(m_clear);
  layout->addLayout(bar);

  m_stack = new QStackedWidget(this);
  // The page order matters: showsEmptyState() and updateCommands() take index 0 as the empty panel
  // and index 1 as the list.
  m_stack->addWidget(emptyState(m_stack));
  m_list = new QListView(m_stack);
  m_list->setModel(m_rows);
  m_delegate = new TransferRowDelegate(m_list);
  m_list->setItemDelegate(m_delegate);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setResizeMode(QListView::Adjust);
  // Without tracking, a widget gets mouse moves only while a button is held down.
  m_list->setMouseTracking(true);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->setAccessibleName(QStringLiteral("Transfers"));
  // The filter sits on the list, which receives the keys, and sees them before the list's own key
  // handling does.
  m_list->installEventFilter(this);
  m_stack->addWidget(m_list);
  layout->addWidget(m_stack, 1);

  connect(m_delegate, &TransferRowDelegate::commandRequested, this,
          [this](const QModelIndex& index, Command command) { run(index.row(), command); });
  connect(m_list, &QWidget::customContextMenuRequested, this, &TransfersView::showMenu);
  connect(m_pauseAll, &QToolButton::clicked, this, [this] { m_transfers.pauseAll(); });
  connect(m_resumeAll, &QToolButton::clicked, this, [this] { m_transfers.resumeAll(); });
  connect(m_clear, &QToolButton::clicked, this, [this] { m_transfers.clearFinished(); });
  connect(m_rows, &TransferRows::commandsChanged, this, &TransfersView::updateCommands);
  // A row that starts or stops running gains or loses its bar and file lines: the list lays
  // its rows out again only when a changed row's height really changed.
  connect(m_rows, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row) {
              const QModelIndex index = m_rows->index(row, 0);
              // visualRect() has the height from the last layout, sizeHintForIndex() the height
              // the delegate wants now. The view listens to its delegate's sizeHintChanged and
              // answers with a new layout.
              if (m_list->visualRect(index).height() != m_list->sizeHintForIndex(index).height())
                Q_EMIT m_delegate->sizeHintChanged(index);
            }
          });
  m_motion = new QTimer(this);
  m_motion->setInterval(40);
  // The lambda keeps the phase between ticks. At 0.02 per 40 ms a pass takes about 50 ticks, or
  // two seconds. setPhase() only stores the value, so the viewport has to be repainted here.
  connect(m_motion, &QTimer::timeout, this, [this, phase = 0.0]() mutable {
    phase = phase >= 1.0 ? 0.0 : phase + 0.02;
    m_delegate->setPhase(phase);
    m_list->viewport()->update();
  });
  setTabOrder(m_pauseAll, m_resumeAll);
  setTabOrder(m_resumeAll, m_clear);
  setTabOrder(m_clear, m_list);
  // Sets the first state without waiting for a signal; it comes last because it needs the buttons,
  // the stack and the timer.
  updateCommands();
}

TransfersView::~TransfersView() = default;

bool TransfersView::showsEmptyState() const { return m_stack->currentIndex() == 0; }

// Pause All and Resume All disappear when they have nothing to act on, while Clear Finished stays
// in place and is only disabled.
void TransfersView::updateCommands() {
  m_pauseAll->setVisible(m_rows->canPauseAll());
  m_resumeAll->setVisible(m_rows->canResumeAll());
  m_clear->setEnabled(m_rows->canClearFinished());
  m_stack->setCurrentIndex(m_rows->rowCount() == 0 ? 0 : 1);
  // Only while some running row has no total to measure against.
  const bool moving =
      std::any_of(m_rows->records().begin(), m_rows->records().end(), [](const Transfer& t) {
        return t.state == QLatin1String("running") && !TransferText::fraction(t.progress);
      });
  // commandsChanged is connected before the timer is created, so a signal in between would find no
  // timer yet.
  if (!m_motion) return;
  // start() on a running timer begins its interval again, so without the check, changes less than
  // 40 ms apart would hold the band still.
  if (moving && !m_motion->isActive()) m_motion->start();
  if (!moving) m_motion->stop();
}

// Callers may pass a command without checking it first: a row out of range or a command not
// offered ends here. For example, R on a paused row asks for Retry, but that row offers Resume and
// Cancel, so nothing is sent.
void TransfersView::run(int row, Command command) {
  if (row < 0 || row >= m_rows->rowCount()) return;
  // A copy, so it stays valid even if the rows change during the call to the service.
  const Transfer transfer = m_rows->at(row);
  if (!TransferText::commands(transfer).contains(command)) return;
  switch (command) {
    case Command::Pause:
    case Command::Cancel: {
      // Sent by the row itself; a failure (an id the engine forgot, no engine) changes nothing.
      if (command == Command::Pause)
        m_transfers.pause(transfer);
      else
        m_transfers.cancel(transfer);
      break;
    }
    // Both commands make the same service call; they differ only in which transfers offer them.
    case Command::Resume:
    case Command::Retry:
      m_transfers.resume(transfer);
      break;
  }
}

// `at` is in viewport coordinates, which is what a scroll area's context menu signal delivers and
// what indexAt() expects. A point below the last row has no index and opens no menu.
void TransfersView::showMenu(const QPoint& at) {
  const QModelIndex index = m_list->indexAt(at);
  if (!index.isValid()) return;
  QMenu menu(this);
  for (Command command : TransferText::commands(m_rows->at(index.row()))) {
    QAction* action =
        menu.addAction(Glyphs::icon(TransferRowDelegate::symbol(command)), commandName(command));
    action->setToolTip(TransferText::help(command));
    // Rows may move while the menu is open (a new transfer goes to the top): find it by id.
    connect(action, &QAction::triggered, this, [this, id = m_rows->at(index.row()).id, command] {
      if (const std::optional<int> row = m_rows->rowOf(id)) run(*row, command);
    });
  }
  // The status line (an error text above all) can be taken elsewhere.
  if (!menu.isEmpty()) menu.addSeparator();
  // The status is read while the menu is built, so the copied text is the one from that moment,
  // even if the row has changed since.
  connect(menu.addAction(QStringLiteral("Copy Status")), &QAction::triggered, this,
          [status = index.data(TransferRows::StatusRole).toString()] {
            QGuiApplication::clipboard()->setText(status);
          });
  // exec() returns only once the menu has closed, so the local menu outlives the handlers of its
  // actions. Events are still processed meanwhile, which is how rows can move.
  menu.exec(m_list->viewport()->mapToGlobal(at));
}

// Returning true keeps a key from the list. The handled keys are consumed even when the row offers
// no matching command; without a current row, they go on to the list.
bool TransfersView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid()) return QWidget::eventFilter(watched, event);
    const QList<Command> offered = TransferText::commands(m_rows->at(current.row()));
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Space:
        if (offered.contains(Command::Pause))
          run(current.row(), Command::Pause);
        else if (offered.contains(Command::Resume))
          run(current.row(), Command::Resume);
        return true;
      case Qt::Key_R:
        // Retry and Cancel are passed on unchecked because run() ignores what the row doesn't
        // offer; Space looks first because it has to choose between two commands.
        run(current.row(), Command::Retry);
        return true;
      case Qt::Key_Delete:
      case Qt::Key_Backspace:
        run(current.row(), Command::Cancel);
        return true;
      case Qt::Key_Menu:
        // visualRect() is in viewport coordinates too, so the row's centre can stand in for a
        // click position.
        showMenu(m_list->visualRect(current).center());
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vfsapp
