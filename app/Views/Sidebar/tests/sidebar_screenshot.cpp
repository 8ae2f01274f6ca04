// sidebar_screenshot <out folder>: the main window's content against the real engine, with its
// own engine data, rclone.conf and preferences in a throw-away folder
// (scripts/screenshots.d/sidebar.sh):
//   sidebar-groups.png       This Computer; the orange group "Clients" with the collapsed subgroup
//                            "EU" and a connection inheriting its colour; two rclone.conf remotes;
//                            Transfers with a badge of 2; the browser of This Computer
//   sidebar-look-sheet.png   the look sheet open on a connection
//   sidebar-menu.png         the connection menu of "R&D Files", every "&" shown as written
//   sidebar-rclone-note.png  no rclone.conf: the note "No rclone.conf found."
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "App/AppState.h"
#include "Models/SidebarModel.h"
#include "Views/Shell/RootView.h"
#include "Views/Sidebar/SidebarView.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Runs the engine as a separate process that calls connections.save with the values as one JSON
// argument, and answers the new connection's id. The child inherits this process's environment, so
// main has to set the engine's variables before the first call, or the connection would land
// outside the throw-away folder.
QString saveConnection(const QString& name, const char* preset, const Json& values) {
  QProcess p;
  p.start(QStringLiteral(VANTRELFS_ENGINE_BIN),
          {QStringLiteral("--json"), QStringLiteral("call"), QStringLiteral("connections.save"),
           QString::fromStdString(
               Json{{"name", name.toStdString()}, {"preset", preset}, {"values", values}}.dump())});
  // waitForFinished is also false when the process couldn't start or ran past its 60 seconds, so a
  // missing engine ends here too, with an empty id.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qCritical("sidebar_screenshot: couldn't save %s: %s", qPrintable(name),
              p.readAllStandardError().constData());
    return {};
  }
  // A reply without an "id" gives an empty string, which main treats like a failed save.
  return QString::fromStdString(
      Json::parse(p.readAllStandardOutput().toStdString()).value("id", std::string()));
}

bool save(const QImage& image, const QString& path) {
  if (!image.save(path)) {
    qCritical("sidebar_screenshot: couldn't write %s", qPrintable(path));
    return false;
  }
  qInfo("saved %s", qPrintable(path));
  return true;
}

// The window's content with a sheet drawn over it where a window-modal sheet shows.
QImage withSheet(QWidget& window, QWidget* sheet) {
  // grab() answers an image in device pixels that carries its pixel ratio, while the painter below
  // works in logical units.
  QImage image = window.grab().toImage();
  if (!sheet) return image;
  const QImage top = sheet->grab().toImage();
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0, 0, 0, 40));
  // Centres the sheet on the window's top edge. Dividing by each ratio gives logical widths: at
  // ratio 2, a window image of 2200 pixels and a sheet of 800 give (1100 - 400) / 2 = 350.
  const QPointF at(
      (image.width() / image.devicePixelRatio() - top.width() / top.devicePixelRatio()) / 2, 0);
  p.setPen(QColor(0, 0, 0, 60));
  p.drawRect(QRectF(at, QSizeF(top.size()) / top.devicePixelRatio()).adjusted(-1, -1, 0, 0));
  p.drawImage(at, top);
  return image;
}

// Builds the shell parts before the view that takes references to them, so shell must stay
// declared ahead of root. The TestState is only referenced and has to outlive the Window, which is
// why main declares it first.
struct Window {
  explicit Window(test::TestState& t)
      : shell(*t.state), root(*t.state, shell.thumbnails, shell.diskScans) {
    root.setWindowTitle(QStringLiteral("VantrelFS"));
    root.resize(1100, 680);
    root.show();
  }
  test::ShellParts shell;
  RootView root;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    qCritical("usage: sidebar_screenshot <out folder>");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QTemporaryDir scratch;
  // These variables must be in place before the engine first runs and before a TestState is built.
  test::ScopedEnv env;
  env.set("VANTRELFS_BIN", QStringLiteral(VANTRELFS_ENGINE_BIN));
  env.set("VANTRELFS_ROOT", scratch.filePath(QStringLiteral("root")));
  env.set("VANTRELFS_CACHE", scratch.filePath(QStringLiteral("cache")));
  env.set("VANTRELFS_NO_KEYCHAIN", QStringLiteral("1"));
  QDir(scratch.path()).mkpath(QStringLiteral("root"));
  QDir(scratch.path()).mkpath(QStringLiteral("photos"));
  QDir(scratch.path()).mkpath(QStringLiteral("archive"));
  const QString conf = scratch.filePath(QStringLiteral("rclone.conf"));
  {
    // The block closes the file, and so flushes it, before the engine is pointed at it. Both
    // remotes are aliases of local folders, so listing them needs no network.
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write("[photos]\ntype = alias\nremote = " +
            QFile::encodeName(scratch.filePath(QStringLiteral("photos"))) +
            "\n\n[archive]\ntype = alias\nremote = " +
            QFile::encodeName(scratch.filePath(QStringLiteral("archive"))) + "\n\n");
  }
  env.set("VANTRELFS_RCLONE_CONFIG", conf);

  // The five connections share one placeholder address, as the pictures need only their names and
  // looks.
  const Json dav = {{"url", "https://dav.example.com/remote.php/webdav/"}};
  const QString shop = saveConnection(QStringLiteral("Shop Assets"), "webdav", dav);
  const QString agency = saveConnection(QStringLiteral("Agency Files"), "webdav", dav);
  const QString frankfurt = saveConnection(QStringLiteral("Frankfurt Backup"), "webdav", dav);
  const QString home = saveConnection(QStringLiteral("Home Server"), "webdav", dav);
  const QString lab = saveConnection(QStringLiteral("R&D Files"), "webdav", dav);
  if (shop.isEmpty() || agency.isEmpty() || frankfurt.isEmpty() || home.isEmpty() || lab.isEmpty())
    return 1;

  // Collects failed saves without stopping, so one unwritable picture doesn't keep the later ones
  // from being made.
  bool ok = true;
  {
    test::TestState t;
    Window w(t);
    SidebarView* sidebar = w.root.sidebar();
    // Saved connections and rclone.conf remotes are awaited separately, one row of each kind,
    // because the steps below need both.
    if (!QTest::qWaitFor(
            [&] {
              return sidebar->rowOf("c:" + home) >= 0 && sidebar->rowOf("c:rclone:archive") >= 0;
            },
            60000)) {
      qCritical("sidebar_screenshot: the connections weren't listed");
      return 1;
    }
    SidebarStore& store = t.state->sidebar();
    const auto& connections = t.state->connections().records();
    store.createGroup(QStringLiteral("Clients"));
    store.createGroup(QStringLiteral("EU"), QStringLiteral("Clients"));
    // The store's keys differ from the sidebar's row keys: "conn:" and "group:" here, "c:" and
    // "g:" for rows. Home Server and R&D Files are dropped nowhere and stay outside the groups.
    store.drop({"conn:" + shop, "conn:" + agency}, QStringLiteral("Clients"), 0, connections);
    store.drop({"conn:" + frankfurt}, QStringLiteral("EU"), 0, connections);
    store.drop({QStringLiteral("group:Clients")}, std::nullopt, 0, connections);
    store.setGroupLook(QStringLiteral("Clients"),
                       {QStringLiteral("briefcase"), QStringLiteral("orange")});
    // Only Agency Files gets a look of its own. Shop Assets is left without one, so it is the
    // connection that shows the group's orange.
    store.setLook(agency, {QStringLiteral("building.2"), QStringLiteral("blue")});
    store.setExpanded(QStringLiteral("g:EU"), false);
    store.setLook(QStringLiteral("rclone:photos"),
                  {QStringLiteral("photo.on.rectangle"), std::nullopt});
    // Two transfers under way, as the engine's events list them.
    QTest::qWaitFor([&] { return false; }, 1500);  // the start-up's transfer listing has come
    // One running and one queued transfer make the badge's 2. They are added after the pause so
    // that the start-up listing is already in.
    t.state->transfers().apply(codec::decode<Transfer>(
        test::transferJson(QStringLiteral("t1"), QStringLiteral("running"))));
    t.state->transfers().apply(codec::decode<Transfer>(
        test::transferJson(QStringLiteral("t2"), QStringLiteral("queued"))));
    // A condition that is never true turns qWaitFor into a fixed pause that keeps handling events,
    // so the window can update before it is grabbed.
    QTest::qWaitFor([&] { return false; }, 1500);
    ok = save(withSheet(w.root, nullptr), out.filePath(QStringLiteral("sidebar-groups.png"))) && ok;

    MenuEntry look =
        MenuEntry::action(QStringLiteral("Change Icon & Color…"), MenuEntry::Act::ChangeLook);
    look.subject = shop;
    sidebar->perform(look);
    QTest::qWaitFor([&] { return false; }, 800);
    ok = save(withSheet(w.root, sidebar->openSheet()),
              out.filePath(QStringLiteral("sidebar-look-sheet.png"))) &&
         ok;
    // The sheet has to go before the next step, since a window-modal sheet blocks input to the
    // window beneath it.
    if (sidebar->openSheet()) sidebar->openSheet()->close();

    // The connection menu of "R&D Files", opened with a right click: every "&" as written.
    QImage menuPicture;
    // The timer takes the picture because an open menu may run its own event loop and hold up the
    // code below until it closes. The timer still fires inside such a loop.
    QTimer poll;
    poll.setInterval(300);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // A filled picture means the menu was already caught, so later ticks do nothing.
      if (!menu || !menuPicture.isNull()) return;
      menuPicture = w.root.grab().toImage();
      QPainter p(&menuPicture);
      // The menu is a window of its own and is missing from the grab of root, so it is painted in
      // at its place on screen, converted to root's coordinates.
      p.drawImage(w.root.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab().toImage());
      p.end();
      menu->close();
    });
    poll.start();
    SidebarList* list = sidebar->list();
    QWidget* viewport = list->viewport();
    const QPoint at =
        list->visualRect(list->model()->index(sidebar->rowOf("c:" + lab), 0)).center();
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    // If the press alone opened the menu and the picture is taken, a second menu isn't asked for.
    // Otherwise the context-menu event is sent by hand at the same point.
    if (menuPicture.isNull()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
      QApplication::sendEvent(viewport, &event);
    }
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    QTest::qWaitFor([&] { return !menuPicture.isNull(); }, 10000);
    if (menuPicture.isNull()) {
      qCritical("sidebar_screenshot: the connection menu didn't open");
      return 1;
    }
    ok = save(menuPicture, out.filePath(QStringLiteral("sidebar-menu.png"))) && ok;
  }
  {
    // The folder "nowhere" is never created, so the file can't exist. The path is changed before
    // the second TestState is built, and the first one has already gone with its block.
    env.set("VANTRELFS_RCLONE_CONFIG", scratch.filePath(QStringLiteral("nowhere/rclone.conf")));
    test::TestState t;
    Window w(t);
    if (!QTest::qWaitFor(
            [&] {
              return w.root.sidebar()->rowOf(QStringLiteral("note:rclone")) >= 0 &&
                     t.state->connections().rcloneConf() == QLatin1String("missing");
            },
            60000)) {
      qCritical("sidebar_screenshot: no note for a missing rclone.conf");
      return 1;
    }
    QTest::qWaitFor([&] { return false; }, 1000);
    ok =
        save(withSheet(w.root, nullptr), out.filePath(QStringLiteral("sidebar-rclone-note.png"))) &&
        ok;
  }
  // Answers 0 when all pictures were written and 1 when a save failed; 2 is kept for a missing
  // argument.
  return ok ? 0 : 1;
}
