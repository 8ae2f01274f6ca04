// garage_screenshot <folder>: pictures of the Garage administration sheet against the real engine
// and the engine's fake Garage admin API (the testpeer program), through a saved connection:
//   garage-overview.png     the overview: a cluster of three nodes, one draining (canned status)
//   garage-buckets.png      a bucket with keys, quotas and website access
//   garage-bucket-after-reload.png  the same form after an unchanged reload: the loaded quota
//   garage-keys.png         a key with access to two buckets
//   garage-key-created.png  the created-key sheet with the new key's (fake) secret
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "Client/Api/Connections.h"
#include "Client/Engine.h"
#include "Views/Garage/GarageAdminView.h"
#include "Views/Garage/GarageBucketsPane.h"
#include "Views/Garage/GarageKeysPane.h"
#include "testsupport/TestPeer.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Milliseconds, so a minute at most for each wait; a wait ends as soon as its condition holds.
constexpr int kWait = 60000;

// Prints the reason and returns false, so save can return it directly. In main the comma operator
// drops that false and yields the exit code instead: 2 for a missing folder argument, 1 for the
// other failures.
bool fail(const char* what) {
  std::fprintf(stderr, "garage_screenshot: %s\n", what);
  return false;
}

bool save(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

// One admin call, waited for.
bool admin(garage::GarageAPI& api, const char* endpoint, StringMap query, Json body) {
  // The reply's content isn't read; a success is enough. The && matters, because reply() is read
  // only after wait reports that it arrived.
  test::Capture<garage::AnyDecodable> done;
  api.request<garage::AnyDecodable>(QString::fromLatin1(endpoint), std::move(query),
                                    std::move(body), nullptr, done.sink());
  return done.wait(kWait) && done.reply().ok();
}

// One entry of the status answer's nodes array; the version and the role are the same for each
// node. In these braces a list of name and value pairs becomes an object, a list such as {"ssd"}
// an array, and nullptr JSON null.
Json node(const char* id, const char* host, const char* addr, bool up, bool draining,
          qint64 available, qint64 total) {
  return {{"id", id},
          {"garageVersion", "v2.0.0"},
          {"addr", addr},
          {"hostname", host},
          {"isUp", up},
          {"lastSeenSecsAgo", nullptr},
          {"draining", draining},
          {"role", {{"zone", "dc1"}, {"capacity", 2000000000000}, {"tags", {"ssd"}}}},
          {"dataPartition", {{"available", available}, {"total", total}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: garage_screenshot <folder>"), 2;
  QApplication app(argc, argv);
  test::pinEnvironment();
  const QDir out(QString::fromLocal8Bit(argv[1]));
  test::TestPeer garagePeer(QStringLiteral("garage"));
  if (!garagePeer.error().isEmpty()) return fail(qPrintable(garagePeer.error())), 1;
  // Locals are destroyed in reverse order: the sheet made further down goes before engine, then
  // the real engine, the peer and last the QApplication. Moving a declaration changes what is
  // still alive during that teardown.
  test::RealEngine real;
  Engine engine;

  // The admin URL and token come from the peer, which is how the sheet's admin calls reach the
  // fake API. The S3 endpoint is a fixed loopback address, not taken from the peer.
  api::connections::SaveParams form;
  form.name = QStringLiteral("Home Cluster");
  form.preset = QStringLiteral("garage");
  form.backend = QStringLiteral("s3");
  form.values = {{QStringLiteral("endpoint"), QStringLiteral("http://127.0.0.1:9")},
                 {QStringLiteral("region"), QStringLiteral("garage")},
                 {QStringLiteral("garage_admin_url"), garagePeer.value("endpoint")},
                 {QStringLiteral("garage_admin_token"), garagePeer.value("token")}};
  test::Capture<api::connections::Saved> saved;
  api::connections::save(engine, form, nullptr, saved.sink());
  if (!saved.wait(kWait) || !saved.reply().ok()) return fail("the connection wasn't saved"), 1;
  ConnectionItem connection;
  connection.id = saved.reply().value().id;
  connection.name = form.name;
  connection.source = QStringLiteral("vantrelfs");
  connection.admin = QStringLiteral("garage");

  // The cluster: three buckets, three keys with access, a quota and a website.
  auto command = [&](Json c) { return garagePeer.command(c); };
  // The peer answers addBucket with the new bucket's id as a JSON string; get throws for another
  // type. The ids are kept because the later commands name a bucket by id, not by alias.
  const std::string site = command({{"do", "addBucket"}, {"alias", "website"}}).get<std::string>();
  const std::string photos = command({{"do", "addBucket"}, {"alias", "photos"}}).get<std::string>();
  command({{"do", "addBucket"}, {"alias", "backups"}});
  command({{"do", "addKey"}, {"name", "web-deploy"}, {"id", "GK3c9a0e4b51d2f7a86e1b09c4"}});
  command({{"do", "addKey"}, {"name", "photo-sync"}, {"id", "GK8f21d6c0a94e3b7125d0f8aa"}});
  // After this and the next two allow commands, website is open to web-deploy for read and write
  // and to photo-sync for read, and photos to photo-sync with all three rights. So website lists
  // two keys and photo-sync two buckets, as the pictures need.
  command({{"do", "allow"},
           {"bucket", site},
           {"key", "GK3c9a0e4b51d2f7a86e1b09c4"},
           {"read", true},
           {"write", true},
           {"owner", false}});
  command({{"do", "allow"},
           {"bucket", photos},
           {"key", "GK8f21d6c0a94e3b7125d0f8aa"},
           {"read", true},
           {"write", true},
           {"owner", true}});
  command({{"do", "allow"},
           {"bucket", site},
           {"key", "GK8f21d6c0a94e3b7125d0f8aa"},
           {"read", true},
           {"write", false},
           {"owner", false}});
  command({{"do", "addLocalAlias"},
           {"bucket", site},
           {"key", "GK3c9a0e4b51d2f7a86e1b09c4"},
           {"alias", "static"}});
  garage::GarageAPI api(engine, connection.id);
  const QString siteId = QString::fromStdString(site);
  // 25000000000 bytes is 25 GB, and the reload check further down expects the size field to read
  // 25: change both together.
  if (!admin(api, "UpdateBucket", garage::idQuery(siteId),
             garage::Body::quotas(25000000000, 100000)) ||
      !admin(api, "UpdateBucket", garage::idQuery(siteId),
             garage::Body::website(true, QStringLiteral("index.html"), QStringLiteral("404.html"))))
    return fail("the bucket's settings weren't saved"), 1;
  // A cluster of three nodes, one draining, another without a role yet.
  const Json status = {{"layoutVersion", 7},
                       {"nodes",
                        {node("a1f3c2d4e5b6a7980011223344556677", "garage-1", "10.0.0.11:3901",
                              true, false, 1240000000000, 2000000000000),
                         node("b2e4d6f8a0c1b3d5e7f9a1b3c5d7e9f1", "garage-2", "10.0.0.12:3901",
                              true, true, 310000000000, 2000000000000),
                         node("c3d5e7f9b1a2c4d6e8f0a2b4c6d8e0f2", "garage-3", "10.0.0.13:3901",
                              true, false, 1510000000000, 2000000000000)}}};
  // The canned answers are set before the sheet is built, so that its first load already gets
  // them. The body is dumped to text because it travels as a string inside the command.
  command({{"do", "answer"},
           {"endpoint", "GetClusterStatus"},
           {"status", 200},
           {"contentType", "application/json"},
           {"body", status.dump()}});
  command({{"do", "answer"},
           {"endpoint", "GetClusterHealth"},
           {"status", 200},
           {"contentType", "application/json"},
           {"body", Json{{"status", "healthy"},
                         {"knownNodes", 3},
                         {"connectedNodes", 3},
                         {"storageNodes", 3},
                         {"storageNodesOk", 3},
                         {"partitions", 256},
                         {"partitionsQuorum", 256},
                         {"partitionsAllOk", 256}}
                        .dump()}});

  GarageAdminView sheet(engine, connection);
  sheet.show();

  sheet.setTab(QStringLiteral("overview"));
  if (!QTest::qWaitFor([&] { return sheet.pane()->findChild<QWidget*>(QStringLiteral("status")); },
                       kWait))
    return fail("the overview didn't load"), 1;
  // qWait keeps the event loop running, so pending layout and paint work is done before the grab.
  QTest::qWait(400);
  if (!save(sheet.grab(), out.filePath(QStringLiteral("garage-overview.png")))) return 1;

  sheet.setTab(QStringLiteral("buckets"));
  auto* buckets = qobject_cast<GarageBucketsPane*>(sheet.pane());
  // A form being there doesn't tell which bucket it shows, as nothing has been selected from here
  // yet. The id check after setSelection is what proves that website is loaded.
  if (!QTest::qWaitFor([&] { return buckets->form(); }, kWait)) return fail("no bucket form"), 1;
  buckets->model().setSelection(siteId);
  if (!QTest::qWaitFor(
          [&] {
            // The order counts: info() is dereferenced only once the model has enabled the form.
            return buckets->form() && buckets->model().formEnabled() &&
                   buckets->model().info()->id == siteId;
          },
          kWait))
    return fail("the website bucket didn't load"), 1;
  QTest::qWait(400);
  // Scrolled to the keys, the quotas and the website.
  if (auto* area = qobject_cast<QScrollArea*>(buckets->form())) {
    // Scrolls until the group's top edge is 8 pixels below the top of the view: a box at y 420 in
    // the content gives 412. The scroll bar clamps the value, so a box near the end stops lower.
    for (QGroupBox* box : area->findChildren<QGroupBox*>())
      if (box->title() == QLatin1String("Keys with access"))
        area->verticalScrollBar()->setValue(box->mapTo(area->widget(), QPoint(0, 0)).y() - 8);
  }
  QTest::qWait(200);
  if (!save(sheet.grab(), out.filePath(QStringLiteral("garage-buckets.png")))) return 1;

  // "5" typed into the size quota, then Save Website Settings with nothing changed: after the
  // reload the form shows the quota Garage holds (25 GB) again, which Save Quotas would send.
  {
    auto* size = buckets->form()->findChild<QLineEdit*>(QStringLiteral("maxSize"));
    auto* saveSite = buckets->form()->findChild<QAbstractButton*>(QStringLiteral("saveWebsite"));
    if (!size || !saveSite) return fail("no quota field or website button"), 1;
    size->setFocus();
    // Selects the loaded text so that the 5 replaces it; otherwise the digit would be added to the
    // 25 already there.
    QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(size, QStringLiteral("5"));
    // Taken before the click, so no request caused by it is missed. With a count of 3 here, the
    // wait below needs at least 5 and the text 25 together; the typed 5 alone can't pass.
    const int before =
        garagePeer.command({{"do", "count"}, {"endpoint", "GetBucketInfo"}}).get<int>();
    QTest::mouseClick(saveSite, Qt::LeftButton);
    if (!QTest::qWaitFor(
            [&] {
              // The field is searched for on each poll, because a reload may replace the form's
              // widgets. For the same reason size isn't used after the click.
              auto* shown = buckets->form()->findChild<QLineEdit*>(QStringLiteral("maxSize"));
              return garagePeer.command({{"do", "count"}, {"endpoint", "GetBucketInfo"}})
                             .get<int>() >= before + 2 &&
                     shown && shown->text() == QLatin1String("25");
            },
            kWait))
      return fail("the form didn't show the loaded quota after the reload"), 1;
    QTest::qWait(400);
    if (auto* area = qobject_cast<QScrollArea*>(buckets->form())) {
      for (QGroupBox* box : area->findChildren<QGroupBox*>())
        if (box->title() == QLatin1String("Quotas"))
          area->verticalScrollBar()->setValue(box->mapTo(area->widget(), QPoint(0, 0)).y() - 8);
    }
    QTest::qWait(200);
    if (!save(sheet.grab(), out.filePath(QStringLiteral("garage-bucket-after-reload.png"))))
      return 1;
  }

  sheet.setTab(QStringLiteral("keys"));
  auto* keys = qobject_cast<GarageKeysPane*>(sheet.pane());
  if (!QTest::qWaitFor([&] { return keys->form(); }, kWait)) return fail("no key form"), 1;
  // Selected by the fixed id given to addKey above. The name is checked in the wait because an
  // enabled form could still belong to another key.
  keys->model().setSelection(QStringLiteral("GK8f21d6c0a94e3b7125d0f8aa"));
  if (!QTest::qWaitFor(
          [&] {
            return keys->model().formEnabled() &&
                   keys->model().info()->name == QLatin1String("photo-sync");
          },
          kWait))
    return fail("the key didn't load"), 1;
  QTest::qWait(400);
  if (!save(sheet.grab(), out.filePath(QStringLiteral("garage-keys.png")))) return 1;

  // The prompt is expected as soon as the click returns, so it has to be created while the click
  // is handled. The created-key sheet is waited for instead.
  QTest::mouseClick(keys->newButton(), Qt::LeftButton);
  if (!keys->prompt()) return fail("no new-key prompt"), 1;
  QTest::keyClicks(keys->prompt()->field(), QStringLiteral("backup-runner"));
  QTest::keyClick(keys->prompt()->field(), Qt::Key_Return);
  if (!QTest::qWaitFor([&] { return keys->createdSheet(); }, kWait))
    return fail("the created-key sheet didn't show"), 1;
  QTest::qWait(600);
  // The two widgets are grabbed separately and combined: black at alpha 60 of 255 dims the sheet,
  // then the created-key sheet is drawn centred, 120 pixels down. With widths of 900 and 500 it
  // starts at x 200. The inner block ends the painter before the picture is saved.
  QPixmap picture = sheet.grab();
  const QPixmap created = keys->createdSheet()->grab();
  {
    QPainter p(&picture);
    p.fillRect(picture.rect(), QColor(0, 0, 0, 60));
    p.drawPixmap((picture.width() - created.width()) / 2, 120, created);
  }
  if (!save(picture, out.filePath(QStringLiteral("garage-key-created.png")))) return 1;
  keys->createdSheet()->accept();
  return 0;
}
