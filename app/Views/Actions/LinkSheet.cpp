/*
 * Shows a ShareLink as a dialog: the user picks a lifetime, creates the link and copies it. The
 * controls call the ShareLink directly, and its changed signal leads to refresh, which rewrites
 * the link box, the error and the create button from its state. The dialog holds no link state of
 * its own. It fits its height to what is visible while the width stays fixed.
 */
#include "Views/Actions/LinkSheet.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextEdit>
#include <cmath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

LinkSheet::LinkSheet(ShareLink* link, QWidget* parent) : QDialog(parent), m_link(link) {
  // The dialog becomes the parent and so deletes the link when it is itself deleted.
  m_link->setParent(this);
  setWindowTitle(m_link->title());
  setAccessibleName(m_link->title());
  setFixedWidth(520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  auto* title = Style::titleLabel(m_link->title(), this);
  layout->addWidget(title);

  auto* form = new QFormLayout;
  m_expiry = new QComboBox(this);
  for (const ShareLink::Choice& c : ShareLink::choices()) m_expiry->addItem(c.label, c.seconds);
  // The current lifetime is selected before the signal is connected, so this doesn't count as a
  // choice by the user. A lifetime missing from the choices gives index -1 and leaves the box
  // without a selection.
  m_expiry->setCurrentIndex(m_expiry->findData(m_link->expiry()));
  m_expiry->setMaximumWidth(300);
  m_expiry->setAccessibleName(QStringLiteral("Link works for"));
  form->addRow(QStringLiteral("Link works for"), m_expiry);
  layout->addLayout(form);
  connect(m_expiry, &QComboBox::currentIndexChanged, this,
          [this](int index) { m_link->setExpiry(m_expiry->itemData(index).toLongLong()); });

  m_box = new QFrame(this);
  // The style rule selects by this name, so the background and rounded corners stay on the frame
  // and don't spread to the widgets inside it.
  m_box->setObjectName(QStringLiteral("linkBox"));
  m_box->setStyleSheet(
      QStringLiteral("#linkBox { background: palette(alternate-base); border-radius: 6px; }"));
  auto* box = new QHBoxLayout(m_box);
  box->setContentsMargins(8, 8, 8, 8);
  // The whole link, selectable: a link is one long word, so it breaks anywhere, and the field
  // grows with it (up to a limit past which it scrolls).
  m_url = new QTextEdit(m_box);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(m_url->font().pointSizeF() * 0.85);
  m_url->setFont(mono);
  m_url->setReadOnly(true);
  m_url->setAcceptRichText(false);
  m_url->setFrameShape(QFrame::NoFrame);
  m_url->viewport()->setAutoFillBackground(false);
  m_url->setLineWrapMode(QTextEdit::WidgetWidth);
  m_url->setWordWrapMode(QTextOption::WrapAnywhere);
  m_url->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_url->setAccessibleName(QStringLiteral("Link"));
  m_url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_url->document()->setDocumentMargin(0);
  // Connected before the first text is set, so each new layout of the text adjusts the height.
  // With a line spacing of 15 the limit is 210 pixels: a document 43.2 high gives 44 + 2 = 46, and
  // one 300 high stops at 210 and scrolls.
  connect(m_url->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
          this, [this](const QSizeF& size) {
            const int most = m_url->fontMetrics().lineSpacing() * 14;
            m_url->setFixedHeight(qMin(most, int(std::ceil(size.height())) + 2));
          });
  m_copy = new QPushButton(QStringLiteral("Copy"), m_box);
  // In a dialog, a focused auto-default button takes over Return. Turning that off here and on
  // "Done" leaves Return to the create button.
  m_copy->setAutoDefault(false);
  box->addWidget(m_url, 1);
  box->addWidget(m_copy);
  layout->addWidget(m_box);
  connect(m_copy, &QPushButton::clicked, m_link, &ShareLink::copy);

  m_error = ErrorText::label(this);
  m_error->setAccessibleName(QStringLiteral("Error"));
  layout->addWidget(m_error);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_done = new QPushButton(QStringLiteral("Done"), this);
  m_done->setAutoDefault(false);
  m_create = new QPushButton(this);
  m_create->setDefault(true);
  buttons->addWidget(m_done);
  buttons->addWidget(m_create);
  layout->addLayout(buttons);
  // Escape rejects the dialog, which is "Done"; Return presses the default button.
  connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_create, &QPushButton::clicked, m_link, &ShareLink::make);
  connect(m_link, &ShareLink::changed, this, &LinkSheet::refresh);
  refresh();
}

// Applies the whole state of the link. The text is replaced only when it differs, which keeps the
// user's selection when something else changed.
void LinkSheet::refresh() {
  m_box->setVisible(m_link->url().has_value());
  const QString url = m_link->url().value_or(QString());
  if (m_url->toPlainText() != url) m_url->setPlainText(url);
  m_error->setVisible(m_link->error().has_value());
  m_error->setText(m_link->error().value_or(QString()));
  m_create->setText(m_link->createTitle());
  // Disabled while a request is running, so a second one can't be started from here.
  m_create->setEnabled(!m_link->working());
  // The box and the error come and go, so the dialog is fitted again after they have changed.
  adjustSize();
}

}  // namespace vfsapp
