/*
 * Shows an error text on a tinted row, between a warning glyph and a close button. Pressing close
 * only calls m_onDismiss, if one is set: the banner neither hides itself nor clears its text, so
 * that is up to the callback.
 */
#include "Views/Widgets/ErrorBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <QToolButton>

#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

ErrorBanner::ErrorBanner(QWidget* parent) : QWidget(parent) {
  // Outside the background: the standard horizontal inset and 8 at the top.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 8,
                            style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
  // Orange at 12 % behind the row, rounded by 8.
  auto* background = new QFrame(this);
  background->setObjectName(QStringLiteral("errorBannerBackground"));
  // The selector names this one frame, so the labels and the button inside don't take on the
  // background. An alpha of 31 out of 255 gives the 12 %.
  background->setStyleSheet(QStringLiteral(
      "#errorBannerBackground { background: rgba(255, 149, 0, 31); border-radius: 8px; }"));
  outer->addWidget(background);
  auto* row = new QHBoxLayout(background);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(8);
  auto* glyph = new QLabel(background);
  glyph->setPixmap(
      Glyphs::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(255, 149, 0))
          .pixmap(16, 16));
  row->addWidget(glyph, 0, Qt::AlignTop);
  m_text = new QLabel(background);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A label guesses its format by default, so a message containing tags could be rendered as
  // markup instead of shown as written.
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  // The text takes all spare width, which keeps the close button at the row's end.
  row->addWidget(m_text, 1);
  m_close = new QToolButton(background);
  m_close->setAutoRaise(true);
  m_close->setIcon(Glyphs::icon(QStringLiteral("xmark")));
  m_close->setToolTip(tr("Close"));
  row->addWidget(m_close, 0, Qt::AlignTop);
  connect(m_close, &QToolButton::clicked, this, [this] {
    if (m_onDismiss) m_onDismiss();
  });
}

void ErrorBanner::setMessage(const QString& message) { m_text->setText(message); }
QString ErrorBanner::message() const { return m_text->text(); }

}  // namespace vfsapp
