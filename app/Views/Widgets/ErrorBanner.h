// A message with a warning glyph and a close button; the owner removes or hides it in onDismiss.
#pragma once

#include <QWidget>
#include <QString>
#include <functional>

class QLabel;
class QToolButton;

namespace vfsapp {

class ErrorBanner : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorBanner(QWidget* parent = nullptr);

  void setMessage(const QString& message);
  QString message() const;
  void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }
  QToolButton* closeButton() const { return m_close; }

 private:
  QLabel* m_text;
  QToolButton* m_close;
  std::function<void()> m_onDismiss;
};

}  // namespace vfsapp
