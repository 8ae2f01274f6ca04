// S3 objects on a moto peer through the real engine: the metadata editor's states and keys,
// a save read back with boto3, a save that finishes after the panel moved on, and share links
// with the lifetimes of the sheet (the presigned URL carries them).
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "Actions/InfoModel.h"
#include "Actions/ShareLink.h"
#include "Actions/tests/Peers.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;
using H = InfoModel::Header;

namespace {

Entry object(const QString& path) {
  Entry e;
  e.path = path;
  e.name = path.section(u'/', -1);
  e.size = 5;
  return e;
}

ConnectionItem shelf() {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:m");
  c.name = QStringLiteral("m");
  c.backend = QStringLiteral("s3");
  return c;
}

Features s3() {
  Features f;
  f.s3 = f.bucketBased = f.publicLink = true;
  return f;
}

}  // namespace

class ObjectMetaTest : public QObject {
  Q_OBJECT

  MotoPeer* m_moto = nullptr;
  RealEngine* m_engine = nullptr;

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_moto = new MotoPeer;
    QVERIFY(m_moto->up());
    m_engine = new RealEngine;
    addRemotes(m_moto->section("m"));
    QCOMPARE(
        m_moto->boto3(
            "s3.create_bucket(Bucket='shelf')\n"
            "s3.put_object(Bucket='shelf', Key='a.txt', Body=b'hello', ContentType='text/plain', "
            "Metadata={'owner': 'ann'})\n"
            "s3.put_object(Bucket='shelf', Key='b.txt', Body=b'other', ContentType='text/plain')\n"
            "print('ok')"),
        QByteArray("ok"));
  }
  void cleanupTestCase() {
    delete m_engine;
    delete m_moto;
  }

  // Typing back the old text disables saving again; keys are stored lower-cased, not trimmed;
  // a blank key can't be added. Then a save of Content-Type and a key, read back with boto3.
  void editAndSave() {
    StartedEngine client;
    InfoModel info(client, shelf());
    info.setSelection(object(QStringLiteral("shelf/a.txt")), s3());
    QTRY_VERIFY_WITH_TIMEOUT(info.editorShown(), 60000);
    QCOMPARE(info.meta()->contentType, QStringLiteral("text/plain"));
    QCOMPARE(info.metadataKeys(), QStringList{QStringLiteral("owner")});
    QVERIFY(info.objectSection());
    QVERIFY(!info.canSave() && !info.canRevert());

    info.setHeader(H::CacheControl, QStringLiteral("no"));
    QVERIFY(info.canSave() && info.canRevert());
    info.setHeader(H::CacheControl, info.meta()->cacheControl);
    QVERIFY(!info.canSave() && info.canRevert());  // changed back

    info.setNewKey(QStringLiteral("  \t"));
    QVERIFY(!info.canAdd());
    info.setNewKey(QStringLiteral(" Team"));
    info.setNewValue(QStringLiteral("Blue"));
    QVERIFY(info.canAdd());
    info.add();
    QVERIFY(info.newKey().isEmpty() && info.newValue().isEmpty());
    info.setNewKey(QStringLiteral("PROJECT"));
    info.setNewValue(QStringLiteral("x"));
    info.add();
    info.setNewKey(QStringLiteral("Project"));
    info.setNewValue(QStringLiteral("vantrel"));
    info.add();
    QCOMPARE(info.metadataKeys(), (QStringList{QStringLiteral(" team"), QStringLiteral("owner"),
                                               QStringLiteral("project")}));
    QCOMPARE(info.current().metadata.value(QStringLiteral("project")), QStringLiteral("vantrel"));
    info.removeMetadataKey(QStringLiteral(" team"));
    info.setHeader(H::ContentType, QStringLiteral("application/json"));
    info.revert();
    QVERIFY(!info.edited());
    QCOMPARE(info.header(H::ContentType), QStringLiteral("text/plain"));

    info.setHeader(H::ContentType, QStringLiteral("application/json"));
    info.setMetadataValue(QStringLiteral("project"), QStringLiteral("vantrel"));
    QVERIFY(info.canSave());
    info.save();
    QVERIFY(info.saving() && !info.canSave() && !info.canRevert());
    QTRY_VERIFY_WITH_TIMEOUT(!info.saving(), 60000);
    QVERIFY2(!info.error(), qPrintable(info.error().value_or(QString())));
    QVERIFY(!info.edited());
    QCOMPARE(info.meta()->contentType, QStringLiteral("application/json"));
    QCOMPARE(m_moto->boto3("h = s3.head_object(Bucket='shelf', Key='a.txt')\n"
                           "print(json.dumps([h['ContentType'], h['Metadata']], sort_keys=True))"),
             QByteArray(R"(["application/json", {"owner": "ann", "project": "vantrel"}])"));
  }

  // A save that ends after another object was selected: the other object's headers stay, its
  // editor stays clean, and the saved object still got the change.
  void aStaleSaveIsDropped() {
    StartedEngine client;
    InfoModel info(client, shelf());
    info.setSelection(object(QStringLiteral("shelf/b.txt")), s3());
    QTRY_VERIFY_WITH_TIMEOUT(info.editorShown(), 60000);
    info.setHeader(H::ContentLanguage, QStringLiteral("de"));
    info.save();
    info.setSelection(object(QStringLiteral("shelf/a.txt")), s3());
    QVERIFY(info.saving());  // stays until the save ends, whatever is selected
    QTRY_VERIFY_WITH_TIMEOUT(!info.saving() && info.editorShown(), 60000);
    QCOMPARE(info.entry()->path, QStringLiteral("shelf/a.txt"));
    QCOMPARE(info.meta()->contentLanguage, QString());
    QVERIFY(!info.edited() && !info.error());
    QCOMPARE(
        m_moto->boto3("print(s3.head_object(Bucket='shelf', Key='b.txt').get('ContentLanguage'))"),
        QByteArray("de"));
  }

  // The default lifetime is one hour; a new link with "7 days" replaces it; both reach the
  // clipboard. A failure keeps the earlier link and shows the engine's words.
  void shareLinkLifetimes() {
    StartedEngine client;
    ShareLink link(client, shelf(), object(QStringLiteral("shelf/a.txt")));
    QCOMPARE(link.title(), QStringLiteral("Share \u201ca.txt\u201d"));
    QCOMPARE(link.expiry(), 3600);
    QCOMPARE(link.createTitle(), QStringLiteral("Create Link"));
    QVERIFY(!link.url());
    const auto expires = [](const QString& url) {
      return QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("X-Amz-Expires")).toLongLong();
    };
    link.make();
    QVERIFY(link.working());
    QTRY_VERIFY_WITH_TIMEOUT(!link.working(), 60000);
    QVERIFY2(link.url(), qPrintable(link.error().value_or(QString())));
    QCOMPARE(expires(*link.url()), 3600);
    QCOMPARE(QGuiApplication::clipboard()->text(), *link.url());
    QCOMPARE(link.createTitle(), QStringLiteral("Create New Link"));

    QCOMPARE(ShareLink::choices().last().label, QStringLiteral("7 days"));
    link.setExpiry(ShareLink::choices().last().seconds);
    link.make();
    QTRY_VERIFY_WITH_TIMEOUT(!link.working(), 60000);
    QCOMPARE(expires(*link.url()), 604800);
    QCOMPARE(QGuiApplication::clipboard()->text(), *link.url());
    const QString made = *link.url();

    ConnectionItem none = shelf();
    none.id = QStringLiteral("rclone:nothere");
    ShareLink failing(client, none, object(QStringLiteral("shelf/a.txt")));
    failing.make();
    QTRY_VERIFY_WITH_TIMEOUT(!failing.working(), 60000);
    QVERIFY(failing.error() && !failing.url());
    QCOMPARE(QGuiApplication::clipboard()->text(), made);
  }
};

QTEST_MAIN(ObjectMetaTest)
#include "ObjectMetaTest.moc"
