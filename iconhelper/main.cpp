// vantrelfs-iconhelper: started at login (XDG autostart), keeps the desktop's icon of VantrelFS
// on the icon chosen in its settings. See IconKeeper.h.
//   vantrelfs-iconhelper [--once] [--icons DIR] [--desktop-entry FILE]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "IconKeeper.h"
#include "appid.h"

namespace {

// Installed as <prefix>/lib/vantrelfs/bin/vantrelfs-iconhelper beside the engine.
QString prefixPath(const QString& relative) {
  return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../.."))
      .absoluteFilePath(relative);
}

QString installedEntry(const QString& name) {
  const QString beside = prefixPath(QStringLiteral("share/applications/") + name);
  if (QFileInfo(beside).isFile()) return beside;
  const QString userDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  for (const QString& dir :
       QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    if (dir == userDir) continue;  // that one is our copy
    if (QFileInfo(dir + u'/' + name).isFile()) return dir + u'/' + name;
  }
  return beside;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vantrelfs-iconhelper"));
  const QString appId = QString::fromLatin1(vfs::kAppId);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Keeps the desktop's VantrelFS icon on the chosen icon."));
  parser.addHelpOption();
  QCommandLineOption once(QStringLiteral("once"),
                          QStringLiteral("Apply the current choice and exit."));
  QCommandLineOption icons(QStringLiteral("icons"), QStringLiteral("Folder of the icon files."),
                           QStringLiteral("dir"),
                           prefixPath(QStringLiteral("share/vantrelfs/AppIcons")));
  QCommandLineOption entry(QStringLiteral("desktop-entry"),
                           QStringLiteral("The installed desktop entry."), QStringLiteral("file"),
                           installedEntry(appId + QStringLiteral(".desktop")));
  parser.addOptions({once, icons, entry});
  parser.process(app);

  vfsicon::Config config{appId, parser.value(icons), parser.value(entry),
                         QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
                             u'/' + appId + QStringLiteral(".desktop")};
  vfsicon::IconKeeper keeper(config);
  if (parser.isSet(once)) {
    keeper.update();
    return 0;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    qWarning("vantrelfs-iconhelper: no session bus");
    return 1;
  }
  if (!keeper.listen()) {
    qWarning("vantrelfs-iconhelper: can't listen for the application's signal");
    return 1;
  }
  keeper.update();
  // One keeper per session: a second one leaves quietly. Taking the name last tells whoever
  // waits for it that the current choice is applied.
  if (!bus.registerService(QString::fromLatin1(vfsicon::kBusName))) return 0;
  return app.exec();
}
