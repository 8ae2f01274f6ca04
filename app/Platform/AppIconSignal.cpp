#include "Platform/AppIconSignal.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "Platform/Preferences.h"

namespace vfsapp::AppIconSignal {

bool post() {
  // The helper reads the choice from another process: it must be on disk before the signal.
  Preferences::open()->sync();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  return bus.send(QDBusMessage::createSignal(
      QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QString::fromLatin1(kName)));
}

}  // namespace vfsapp::AppIconSignal
