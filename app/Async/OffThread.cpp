#include "Async/OffThread.h"

#include <QCoreApplication>

namespace vfsapp::offThread {

Receiver::Receiver(QObject* context)
    : m_guard(context ? std::make_shared<const QPointer<QObject>>(context) : nullptr) {}

void Receiver::send(std::function<void()> function) const {
  if (!m_guard) return;
  // The application object outlives every view, and its thread is the main thread; the shared
  // pool is waited for before it goes, so it is there for any work still running.
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  QMetaObject::invokeMethod(
      application,
      [guard = m_guard, function = std::move(function)] {
        if (!guard->isNull()) function();
      },
      Qt::QueuedConnection);
}

}  // namespace vfsapp::offThread
