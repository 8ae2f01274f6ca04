/*
 * Runs the disk tools dialog: a fixed header and footer around a scroll area that is rebuilt from
 * the connection's DiskScan. Model signals drive the redraws, and the user's ticks go to
 * m_selection, from which check boxes and footer are set again. Moving to the trash goes from
 * confirmMove() through a question to startMove(), whose callback reports the outcome in the
 * footer. The scan is looked up in DiskScans and not owned here, so it can outlast the dialog.
 */
#include "Views/Disk/DiskView.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "Client/Engine.h"
#include "Disk/DiskScans.h"
#include "Disk/DiskScan.h"
#include "Disk/SweepTrash.h"
#include "Helpers/Formats.h"
#include "Platform/PlatformWords.h"
#include "Views/Disk/DiskParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

namespace {

const QString kLocal = QStringLiteral("local");

// The busy bar for the header; updateHeader() shows it only while a scan runs.
QProgressBar* spinner(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(48, 8);
  return bar;
}

}  // namespace

// The header and footer must exist before rebuild(), because that ends in updateFooter(), which
// writes to the footer's widgets. The connections use the dialog as their context, so they end
// with it although the model may live on.
DiskView::DiskView(DiskScans& scans, Engine& engine, const ConnectionItem& connection,
                   QWidget* parent)
    : QDialog(parent), m_scans(scans), m_engine(engine), m_connection(connection) {
  setWindowTitle(QStringLiteral("Disk: %1").arg(connection.name));
  setFixedSize(760, 680);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  buildHeader(column);
  column->addWidget(Style::divider(this));
  m_scroll = new QScrollArea(this);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  column->addWidget(m_scroll, 1);
  column->addWidget(Style::divider(this));
  buildFooter(column);

  DiskScan& model = scan();
  connect(&model, &DiskScan::volumesChanged, this, &DiskView::rebuild);
  // The footer's byte total is worked out from the sweep, so a new sweep changes it even when the
  // selection stays the same.
  connect(&model, &DiskScan::sweepChanged, this, [this] {
    rebuild();
    updateFooter();
  });
  connect(&model, &DiskScan::homeChanged, this, &DiskView::rebuild);
  connect(&model, &DiskScan::measuringHomeChanged, this, &DiskView::rebuild);
  connect(&model, &DiskScan::scanningChanged, this, [this] {
    updateHeader();
    rebuild();
  });
  connect(&model, &DiskScan::scannedAtChanged, this, &DiskView::updateHeader);
  connect(&model, &DiskScan::errorChanged, this, &DiskView::updateFooter);
  // "Scanned <when>" is measured from now: keep it current while the sheet is open.
  m_clockTick = new QTimer(this);
  m_clockTick->setInterval(30 * 1000);
  connect(m_clockTick, &QTimer::timeout, this, &DiskView::updateHeader);
  m_clockTick->start();

  rebuild();
  updateHeader();
  updateFooter();
}

// Looks the model up by connection id on each call, so sheets opened one after another for a
// connection ask for the same id and can pick up a scan in progress.
DiskScan& DiskView::scan() const { return *m_scans.scan(m_connection.id); }

QWidget* DiskView::content() const { return m_content; }

void DiskView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Opening the sheet scans by itself only if the results are stale and no scan is running; recent
  // results are shown as they are.
  if (!scan().scanning() && scan().isStale()) rescan();
}

// Also drops the last trash error and the ticks: the selected paths belong to the old results and
// may not be in the new ones.
void DiskView::rescan() {
  m_trashError.reset();
  scan().scan(m_engine);
  m_selection.clear();
  updateSelection();
}

void DiskView::buildHeader(QVBoxLayout* into) {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  row->addWidget(
      DiskParts::glyph(QStringLiteral("internaldrive"), DiskParts::orange(), 28, header));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = plainLabel(QStringLiteral("Disk: %1").arg(m_connection.name), header);
  QFont bold = Style::title(title->font());
  bold.setBold(true);
  title->setFont(bold);
  titles->addWidget(title);
  titles->addWidget(Style::captionLabel(
      m_connection.id == kLocal ? PlatformWords::word("This Mac") : QStringLiteral("Over SSH"),
      header));
  row->addLayout(titles);
  row->addStretch(1);
  m_headerProgress = spinner(header);
  row->addWidget(m_headerProgress);
  m_headerCancel = new QPushButton(QStringLiteral("Cancel"), header);
  connect(m_headerCancel, &QPushButton::clicked, this, [this] { scan().cancelScan(); });
  row->addWidget(m_headerCancel);
  // Starts empty; updateHeader() fills in the time and hides the label while there is none.
  m_scanned = Style::captionLabel(QString(), header);
  m_scanned->setWordWrap(false);
  row->addWidget(m_scanned);
  m_rescan = new QPushButton(QStringLiteral("Rescan"), header);
  m_rescan->setAutoDefault(false);
  connect(m_rescan, &QPushButton::clicked, this, &DiskView::rescan);
  row->addWidget(m_rescan);
  into->addWidget(header);
}

// While scanning, the spinner replaces Rescan, and Cancel joins it only if an older sweep is on
// show, since the sweep section has its own Cancel before that. When idle, Rescan shows, with the
// scan time if there is one.
void DiskView::updateHeader() {
  const DiskScan& model = scan();
  const bool scanning = model.scanning();
  m_headerProgress->setVisible(scanning);
  m_headerCancel->setVisible(scanning && model.sweep().has_value());
  m_rescan->setVisible(!scanning);
  const bool showWhen = !scanning && model.scannedAt().has_value();
  m_scanned->setVisible(showWhen);
  if (showWhen)
    m_scanned->setText(
        QStringLiteral("Scanned %1")
            .arg(Fmt::relative(*model.scannedAt(), QDateTime::currentDateTimeUtc())));
}

void DiskView::buildFooter(QVBoxLayout* into) {
  auto* footer = new QWidget(this);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  m_message = ErrorText::label(footer);
  // Room for two lines of text and 4 px: with a line spacing of 17 px that makes 38, so a long
  // error can't push the footer up.
  m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 2 + 4);
  row->addWidget(m_message, 1);
  m_doneMark =
      DiskParts::glyph(QStringLiteral("checkmark.circle.fill"), DiskParts::green(), 16, footer);
  row->addWidget(m_doneMark);
  m_doneText = plainLabel(QString(), footer);
  m_doneText->setWordWrap(true);
  row->addWidget(m_doneText, 1);
  row->addStretch(0);
  m_doneButton = new QPushButton(QStringLiteral("Done"), footer);
  m_doneButton->setAutoDefault(false);
  connect(m_doneButton, &QPushButton::clicked, this, &QDialog::reject);  // Escape does the same
  row->addWidget(m_doneButton);
  m_move = new QPushButton(QStringLiteral("Move to Trash"), footer);
  // Return opens the question, not the move itself, and the question's own default is Cancel, so
  // pressing Return twice moves nothing.
  m_move->setDefault(true);
  connect(m_move, &QPushButton::clicked, this, &DiskView::confirmMove);
  row->addWidget(m_move);
  into->addWidget(footer);
}

// Shows one message at a time: a trash error comes before a scan error, and either hides the text
// of the last successful move. The move button follows the selection and stays disabled during a
// move.
void DiskView::updateFooter() {
  std::optional<QString> error = m_trashError ? m_trashError : scan().error();
  m_message->setVisible(error.has_value());
  m_message->setText(error.value_or(QString()));
  const bool showDone = !error && m_done;
  m_doneMark->setVisible(showDone);
  m_doneText->setVisible(showDone);
  m_doneText->setText(m_done.value_or(QString()));
  const qint64 bytes = m_selection.selectedBytes(scan().sweep());
  m_move->setText(SweepSelection::moveButtonText(m_selection.count(), bytes));
  m_move->setEnabled(!m_selection.isEmpty() && !m_trashing);
}

// Makes the check boxes match m_selection, which is the only record of what is ticked. Call it
// after each change to the selection; it refreshes the footer too.
void DiskView::updateSelection() {
  for (auto it = m_categoryChecks.begin(); it != m_categoryChecks.end(); ++it) {
    const std::optional<Sweep>& sweep = scan().sweep();
    if (!sweep) break;
    for (const SweepResult& category : sweep->categories) {
      if (category.id != it.key()) continue;
      const SweepSelection::Check check = m_selection.check(category);
      QCheckBox* box = it.value();
      // Blocks the box's signals, so setting it from code isn't taken for a change by the user.
      const QSignalBlocker quiet(box);
      box->setChecked(check == SweepSelection::Check::On);
      // Some but not all ticked: off, drawn at 60 %.
      auto* fade = qobject_cast<QGraphicsOpacityEffect*>(box->graphicsEffect());
      // The effect is made once for each box, which then owns it; later calls only change its
      // opacity.
      if (!fade) {
        fade = new QGraphicsOpacityEffect(box);
        box->setGraphicsEffect(fade);
      }
      fade->setOpacity(check == SweepSelection::Check::Partial ? 0.6 : 1.0);
    }
  }
  for (const auto& [path, box] : m_itemChecks) {
    const QSignalBlocker quiet(box);
    box->setChecked(m_selection.contains(path));
  }
  if (m_selectNone) m_selectNone->setEnabled(!m_selection.isEmpty());
  updateFooter();
}

void DiskView::toggleExpanded(const QString& id) {
  // remove() returns true if the id was there: an open card is closed by that alone, and a closed
  // one has its id inserted.
  if (!m_expanded.remove(id)) m_expanded.insert(id);
  rebuild();
}

void DiskView::confirmMove() {
  // Stops a second question while one is up, and a second move while one is running.
  if (m_selection.isEmpty() || m_trashing || m_confirm) return;
  const qint64 bytes = m_selection.selectedBytes(scan().sweep());
  m_confirm = new QMessageBox(this);
  m_confirm->setAttribute(Qt::WA_DeleteOnClose);
  m_confirm->setIcon(QMessageBox::Warning);
  m_confirm->setText(SweepSelection::confirmTitle(m_selection.count(), bytes));
  m_confirm->setInformativeText(
      SweepSelection::confirmMessage(m_connection.id == kLocal, visibleName(m_connection.name)));
  plainText(m_confirm);
  QPushButton* move =
      m_confirm->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
  m_confirm->addButton(QMessageBox::Cancel);
  m_confirm->setDefaultButton(QMessageBox::Cancel);
  connect(move, &QPushButton::clicked, this, &DiskView::startMove);
  m_confirm->open();
}

// Hands the selected paths to SweepTrash and returns; the rest happens in the callback. A failure
// stores the error, a success stores the done text and clears an older error, and both empty the
// selection.
void DiskView::startMove() {
  // A guarded pointer, because the dialog may be deleted before the outcome arrives; it turns null
  // then.
  QPointer<DiskView> self(this);
  // Set before the start, so that the callback's reset to false can't be overwritten afterwards.
  m_trashing = true;
  const bool started =
      SweepTrash::start(m_engine, scan(), m_selection.paths(), [self](SweepTrash::Outcome outcome) {
        if (!self) return;  // the sheet closed: the move and the rescan went on without it
        if (outcome.error) {
          self->m_trashError = outcome.error;
        } else {
          self->m_done = outcome.done;
          self->m_trashError.reset();
        }
        self->m_selection.clear();
        self->m_trashing = false;
        self->updateSelection();
      });
  // No move is under way in this case, so the flag is taken back here and the button can be used
  // again.
  if (!started) m_trashing = false;
  updateFooter();
}

}  // namespace vfsapp
