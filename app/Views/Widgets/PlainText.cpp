#include "Views/Widgets/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace vfsapp {

QLabel* plainText(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
  return label;
}

QMessageBox* plainText(QMessageBox* box) {
  box->setTextFormat(Qt::PlainText);
  // The informative text's label has no format of its own and guesses from its text.
  for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    label->setTextFormat(Qt::PlainText);
  return box;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString menuText(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

namespace {

bool changesReading(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return true;  // control characters, line breaks
  switch (c) {
    case 0x061c:  // arabic letter mark
    case 0x200e:  // left-to-right mark
    case 0x200f:  // right-to-left mark
      return true;
    default:
      break;
  }
  return (c >= 0x202a && c <= 0x202e)      // embeddings, pop, overrides
         || (c >= 0x2066 && c <= 0x2069);  // isolates
}

}  // namespace

QString visibleName(const QString& name) {
  QString shown;
  shown.reserve(name.size());
  for (char32_t c : name.toUcs4()) {
    if (changesReading(c))
      shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    else
      shown += QString::fromUcs4(&c, 1);
  }
  return shown;
}

}  // namespace vfsapp
