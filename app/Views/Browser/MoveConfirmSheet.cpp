/*
 * Builds the dialog that confirms a move and keeps its size line current while MoveMeasure adds up
 * the items. The constructor lays out the widgets and connects them, showing the dialog starts the
 * measurement, and its changed signal leads back to refresh(), which redraws the status row from
 * the measurement's state. Both ways out cancel the measurement; the Move button then also runs
 * the stored callback.
 */
#include "Views/Browser/MoveConfirmSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Browser/MoveMeasure.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"

namespace vfsapp {

MoveConfirmSheet::MoveConfirmSheet(Engine& engine, const ConnectionItem& connection,
                                   const PendingMove& move, std::function<void()> perform,
                                   QWidget* parent)
    : QDialog(parent),
      m_measure(new MoveMeasure(engine, connection.id, move, this)),
      m_perform(std::move(perform)),
      m_icon(new QLabel(this)),
      m_progress(new QProgressBar(this)),
      m_status(new QLabel(this)),
      m_move(new QPushButton(QStringLiteral("Move"), this)) {
  setWindowTitle(QStringLiteral("Move"));
  setModal(true);
  setFixedWidth(460);
  // Names as written, with the characters that change how they read shown ("<U+202E>").
  auto* headline = plainLabel(visibleName(m_measure->headline(connection.name)), this);
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  headline->setWordWrap(true);
  // An empty range makes the bar a busy indicator, as the total isn't known in advance.
  m_progress->setRange(0, 0);
  m_progress->setFixedSize(40, 8);
  m_progress->setTextVisible(false);
  m_icon->setPixmap(
      Glyphs::icon(QStringLiteral("shippingbox"), palette().color(QPalette::Highlight))
          .pixmap(16, 16));
  QFont digits = m_status->font();
  digits.setStyleHint(QFont::Monospace);
  m_status->setAccessibleName(QStringLiteral("Size of the move"));
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(8);
  // The bar and the icon share the place before the text; refresh() shows one of them at a time.
  statusRow->addWidget(m_progress);
  statusRow->addWidget(m_icon);
  statusRow->addWidget(m_status, 1);
  auto* explanation = plainLabel(MoveMeasure::explanation(connection.name), this);
  explanation->setWordWrap(true);
  QPalette ep = explanation->palette();
  ep.setColor(QPalette::WindowText, ep.color(QPalette::PlaceholderText));
  explanation->setPalette(ep);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Push buttons in a dialog are auto-default, so a focused Cancel would take over the Return key;
  // opting out leaves Move as the default.
  cancel->setAutoDefault(false);
  m_move->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(m_move);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  layout->addWidget(headline);
  layout->addLayout(statusRow);
  layout->addWidget(explanation);
  layout->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // accept() doesn't emit rejected, so the measurement has to be cancelled here. The callback
  // comes last, when the modal sheet is already closed, and an empty one is skipped.
  connect(m_move, &QPushButton::clicked, this, [this] {
    m_measure->cancel();
    accept();
    if (m_perform) m_perform();
  });
  // Cancel, Escape and closing the window all end in reject(), so this one connection covers them.
  connect(this, &QDialog::rejected, m_measure, &MoveMeasure::cancel);
  connect(m_measure, &MoveMeasure::changed, this, &MoveConfirmSheet::refresh);
  // Fills the status row for the first time, before the measurement has reported anything.
  refresh();
}

void MoveConfirmSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Started here rather than in the constructor, so a sheet that is built but not shown measures
  // nothing.
  m_measure->start();
}

void MoveConfirmSheet::refresh() {
  const bool calculating = m_measure->calculating();
  m_progress->setVisible(calculating);
  m_icon->setVisible(!calculating);
  m_status->setText(m_measure->statusText());
  QPalette p = m_status->palette();
  // The text is muted while the figure is still growing and takes the normal colour once it is
  // final. The colour comes from the dialog's palette, not the label's, which this method has
  // changed before.
  p.setColor(QPalette::WindowText,
             palette().color(calculating ? QPalette::PlaceholderText : QPalette::WindowText));
  m_status->setPalette(p);
}

}  // namespace vfsapp
