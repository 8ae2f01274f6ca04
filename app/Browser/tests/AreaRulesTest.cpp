// Where each of the application's areas applies, for this computer, an SFTP server, S3 storage
// and a Garage, in the sidebar (no folder shown) and in a browser (a plain folder, an S3 bucket
// list, a folder inside a bucket). The sidebar asks the connection's backend and the browser its
// listing, so an S3 connection whose listing doesn't speak S3 and an unsupported one differ.
#include <QTest>

#include "Actions/ItemActionsAreaRule.h"
#include "Admin/BucketSettingsAreaRule.h"
#include "Admin/StorageAdminAreaRule.h"
#include "Browser/Area.h"
#include "Disk/DiskAreaRule.h"
#include "Garage/GarageAreaRule.h"

using namespace vfsapp;

namespace {

ConnectionItem connection(const char* id, const char* source, const char* backend,
                          bool supported = true, const char* admin = nullptr) {
  ConnectionItem c;
  c.id = QString::fromLatin1(id);
  c.name = c.id;
  c.source = QString::fromLatin1(source);
  c.backend = QString::fromLatin1(backend);
  c.supported = supported;
  if (admin) c.admin = QString::fromLatin1(admin);
  return c;
}

// The areas in the application's order.
BrowserAreas rules() {
  BrowserAreas areas;
  areas.add<ItemActionsAreaRule>();
  areas.add<BucketSettingsAreaRule>();
  areas.add<GarageAreaRule>();
  areas.add<StorageAdminAreaRule>();
  areas.add<DiskAreaRule>();
  return areas;
}

enum class Shown { None, Folder, S3BucketList, S3Bucket };

std::optional<ShownFolder> folder(Shown shown) {
  switch (shown) {
    case Shown::None:
      return std::nullopt;
    case Shown::Folder:
      return ShownFolder{};
    case Shown::S3BucketList:
      return ShownFolder{true, std::nullopt};
    case Shown::S3Bucket:
      return ShownFolder{true, QStringLiteral("photos")};
  }
  return std::nullopt;
}

}  // namespace

Q_DECLARE_METATYPE(ConnectionItem)
Q_DECLARE_METATYPE(Shown)

class AreaRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void appliesTo_data() {
    QTest::addColumn<ConnectionItem>("connection");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<QStringList>("areas");
    const ConnectionItem local = connection("local", "local", "local");
    const ConnectionItem sftp = connection("rclone:peer", "rclone", "sftp");
    const ConnectionItem s3 = connection("rclone:archive", "rclone", "s3");
    const ConnectionItem garage = connection("vantrelfs:g", "vantrelfs", "s3", true, "garage");
    const ConnectionItem unsupported = connection("rclone:old", "rclone", "s3", false);
    const QString items = QStringLiteral("items"), disk = QStringLiteral("disk"),
                  storage = QStringLiteral("storage"), garageArea = QStringLiteral("garage"),
                  bucket = QStringLiteral("bucketSettings");
    QTest::newRow("local, sidebar") << local << Shown::None << QStringList{items, disk};
    QTest::newRow("local, folder") << local << Shown::Folder << QStringList{items, disk};
    QTest::newRow("sftp, sidebar") << sftp << Shown::None << QStringList{items, disk};
    QTest::newRow("sftp, folder") << sftp << Shown::Folder << QStringList{items, disk};
    QTest::newRow("s3, sidebar") << s3 << Shown::None << QStringList{items, storage};
    QTest::newRow("s3, bucket list") << s3 << Shown::S3BucketList << QStringList{items, storage};
    QTest::newRow("s3, in a bucket")
        << s3 << Shown::S3Bucket << QStringList{items, bucket, storage};
    QTest::newRow("s3, listing not s3") << s3 << Shown::Folder << QStringList{items};
    QTest::newRow("garage, sidebar") << garage << Shown::None << QStringList{items, garageArea};
    QTest::newRow("garage, bucket list")
        << garage << Shown::S3BucketList << QStringList{items, garageArea};
    QTest::newRow("garage, in a bucket")
        << garage << Shown::S3Bucket << QStringList{items, bucket, garageArea};
    QTest::newRow("unsupported s3, sidebar") << unsupported << Shown::None << QStringList{items};
    QTest::newRow("unsupported s3, s3 listing")
        << unsupported << Shown::S3BucketList << QStringList{items, storage};
  }

  // The areas applying, in the application's order.
  void appliesTo() {
    QFETCH(ConnectionItem, connection);
    QFETCH(Shown, shown);
    QFETCH(QStringList, areas);
    QStringList applying;
    for (const Area* area : rules().all())
      if (area->appliesTo(connection, folder(shown))) applying << area->id();
    QCOMPARE(applying, areas);
  }

  // The list finds an area by its id and offers only the commands its areas have.
  void requestsOffered() {
    const BrowserAreas areas = rules();
    QCOMPARE(areas.find(QStringLiteral("garage"))->id(), QStringLiteral("garage"));
    QVERIFY(!areas.find(QStringLiteral("elsewhere")));
    const struct {
      const char* area;
      const char* command;
      bool offered;
    } cases[] = {{"garage", "open", true},
                 {"bucketSettings", "open", true},
                 {"garage", "close", false},
                 {"items", "open", false},
                 {"elsewhere", "open", false}};
    for (const auto& c : cases)
      QCOMPARE(areas.offers(AreaRequest{QString::fromLatin1(c.area), QString::fromLatin1(c.command),
                                        QString()}),
               c.offered);
  }
};

QTEST_GUILESS_MAIN(AreaRulesTest)
#include "AreaRulesTest.moc"
