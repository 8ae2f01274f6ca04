/*
 * Lays out a warning glyph, a wrapping message and a close button in one row. The button only
 * calls m_onDismiss, so hiding the banner is left to that callback.
 */
#include "ErrorBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "Glyphs.h"

namespace vfsapp {

ErrorBanner::ErrorBanner(QWidget* parent) : QFrame(parent) {
  // The style sheet selects by this name, which keeps the background off the child widgets.
  setObjectName(QStringLiteral("errorBanner"));
  // Orange at 12 % behind the row, rounded by 8.
  setStyleSheet(QStringLiteral("#errorBanner { background: rgba(255, 149, 0, 31); border-radius: 8px; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(8);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(Glyphs::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(255, 149, 0)).pixmap(16, 16));
  row->addWidget(glyph, 0, Qt::AlignTop);
  m_text = new QLabel(this);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Markup in a message is shown as typed, not rendered.
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  row->addWidget(m_text, 1);
  m_close = new QToolButton(this);
  m_close->setAutoRaise(true);
  m_close->setIcon(Glyphs::icon(QStringLiteral("xmark")));
  m_close->setToolTip(tr("Close"));
  row->addWidget(m_close, 0, Qt::AlignTop);
  connect(m_close, &QToolButton::clicked, this, [this] {
    // Checked at each click, so without a callback the button does nothing.
    if (m_onDismiss) m_onDismiss();
  });
}

void ErrorBanner::setMessage(const QString& message) { m_text->setText(message); }
QString ErrorBanner::message() const { return m_text->text(); }

}  // namespace vfsapp
