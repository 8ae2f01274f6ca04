#include "Actions/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace vfsapp::FileManager {

void showItem(const QString& path, std::function<void(const QUrl& folder)> fallback) {
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
  if (!fallback) fallback = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  if (!bus.isConnected()) {
    fallback(folder);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                     service, QStringLiteral("ShowItems"));
  // No file manager on the bus answers with an error, and the folder opens instead.
  // The path travels as a URL argument, never through a shell.
  call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [watcher, fallback, folder] {
                     if (watcher->isError()) fallback(folder);
                     watcher->deleteLater();
                   });
}

}  // namespace vfsapp::FileManager
