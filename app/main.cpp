// The desktop application VantrelFS: one running instance per user, its main window, the tray
// icon, and the links of the vantrelfs scheme handed to the application state.
#include <malloc.h>

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "Client/Engine.h"
#include "Platform/AppIdentity.h"
#include "Views/Shell/SingleInstance.h"
#include "Views/Shell/VantrelFSApp.h"

namespace {

// The engine: VANTRELFS_BIN, else the one installed beside the application, else (when this is
// a build tree's application) the engine built beside it.
void findEngine() {
  if (qEnvironmentVariableIsSet("VANTRELFS_BIN")) return;
  if (QFileInfo(vfsapp::Engine::binaryPath()).isExecutable()) return;
#ifdef VANTRELFS_BUILD_ENGINE
  if (QFileInfo(QStringLiteral(VANTRELFS_BUILD_ENGINE)).isExecutable())
    qputenv("VANTRELFS_BIN", QByteArrayLiteral(VANTRELFS_BUILD_ENGINE));
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Two malloc heaps for every thread, as the engine has: with a heap per worker thread, what a
  // large folder's listing left in a worker's heap stayed resident after the folder was left
  // (about 90 MiB more after three visits of a 100,000-file folder).
  mallopt(M_ARENA_MAX, 2);
  QApplication app(argc, argv);
  QApplication::setApplicationName(vfsapp::AppIdentity::productName());
  QApplication::setApplicationDisplayName(vfsapp::AppIdentity::productName());
  QApplication::setDesktopFileName(vfsapp::AppIdentity::appId());

  QStringList links;
  for (const QString& arg : QApplication::arguments().mid(1))
    if (arg.startsWith(QLatin1String("vantrelfs:"), Qt::CaseInsensitive)) links.append(arg);

  // A second launch hands its links to the running application and ends before any engine starts.
  vfsapp::SingleInstance instance;
  if (instance.handOverOrListen(links)) return 0;

  findEngine();
  vfsapp::VantrelFSApp shell;
  QObject::connect(&instance, &vfsapp::SingleInstance::linkReceived, &shell,
                   &vfsapp::VantrelFSApp::handleLink);
  shell.openMainWindow();
  for (const QString& link : links) shell.handleLink(link);
  return app.exec();
}
