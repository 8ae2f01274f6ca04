/*
 * Puts text on the clipboard through one path, so that both kinds of button and direct callers of
 * copyText() mark a secret the same way.
 */
#include "Views/Widgets/CopyButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

QMimeData* copyData(const QString& text, bool secret) {
  auto* data = new QMimeData;
  data->setText(text);
  if (secret)
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
  return data;
}

void copyText(const QString& text, bool secret) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  clipboard->setMimeData(copyData(text, secret));
}

CopyButton::CopyButton(std::function<QString()> text, bool secret, QWidget* parent)
    : QToolButton(parent), m_text(std::move(text)), m_secret(secret) {
  setIcon(Glyphs::icon(QStringLiteral("doc.on.doc")));
  setText(QStringLiteral("Copy"));
  setToolTip(QStringLiteral("Copy"));
  setAccessibleName(QStringLiteral("Copy"));
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] {
    // Calling an empty std::function would throw; without one, an empty text is copied.
    copyText(m_text ? m_text() : QString(), m_secret);
    Q_EMIT copied();
  });
}

// The function made here holds its own copy of the text for as long as the button exists.
CopyButton::CopyButton(const QString& text, bool secret, QWidget* parent)
    : CopyButton([text] { return text; }, secret, parent) {}

}  // namespace vfsapp
