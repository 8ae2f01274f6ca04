// Copying a text (an address, a key id, a secret, a token) to the system clipboard as a plain
// string, with no confirmation, and the small button that does it. A secret also carries the
// clipboard entry "x-kde-passwordManagerHint" set to "secret", which tells clipboard managers to
// keep it out of their history. The text is never kept anywhere else.
#pragma once

#include <QString>
#include <QToolButton>
#include <functional>

class QMimeData;

namespace vfsapp {

// The clipboard content for `text`: the plain text, and the hint when it is a secret.
QMimeData* copyData(const QString& text, bool secret);
// Replaces the clipboard's content with copyData(text, secret).
void copyText(const QString& text, bool secret);

class CopyButton : public QToolButton {
  Q_OBJECT

 public:
  // `text` is asked for when the button is pressed, so a secret lives only where it is shown.
  CopyButton(std::function<QString()> text, bool secret, QWidget* parent = nullptr);
  CopyButton(const QString& text, bool secret, QWidget* parent = nullptr);

  bool secret() const { return m_secret; }

 Q_SIGNALS:
  void copied();

 private:
  std::function<QString()> m_text;
  bool m_secret;
};

}  // namespace vfsapp
