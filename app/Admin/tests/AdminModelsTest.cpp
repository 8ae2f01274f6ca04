// The storage administration models against the real engine and a moto peer, with an AWS and an
// Other remote on it and the local "disk" remote: what each connection allows, buckets created
// and deleted, and every part of a bucket's settings saved and read back with boto3.
#include <QTest>

#include "Actions/tests/Peers.h"
#include "Admin/BucketSettingsModel.h"
#include "Admin/BucketsModel.h"
#include "Admin/PolicyJson.h"
#include "Admin/StorageAdminModel.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

constexpr int kWait = 60000;

ConnectionItem remote(const QString& name) {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:") + name;
  c.name = name;
  c.source = QStringLiteral("rclone");
  c.backend = QStringLiteral("s3");
  c.supported = true;
  return c;
}

QStringList names(const BucketsModel& m) {
  QStringList out;
  for (const Entry& e : m.buckets()) out << e.name;
  return out;
}

// A loaded settings sheet of one bucket of the Other remote.
std::unique_ptr<BucketSettingsModel> loaded(Engine& engine, const QString& bucket) {
  auto model = std::make_unique<BucketSettingsModel>(engine, remote(QStringLiteral("m")), bucket);
  model->load();
  if (!QTest::qWaitFor([&] { return !model->loading(); }, kWait)) return nullptr;
  return model;
}

bool saved(BucketSettingsModel& m) {
  return QTest::qWaitFor([&] { return !m.working(); }, kWait);
}

}  // namespace

class AdminModelsTest : public QObject {
  Q_OBJECT

  MotoPeer* m_moto = nullptr;
  RealEngine* m_engine = nullptr;

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_moto = new MotoPeer;
    QVERIFY(m_moto->up());
    m_engine = new RealEngine;
    QByteArray aws = m_moto->section("aws");
    aws.replace("provider = Other", "provider = AWS");
    addRemotes(m_moto->section("m") + aws);
  }
  void cleanupTestCase() {
    delete m_engine;
    delete m_moto;
  }

  // The sheet's subtitle by provider; a connection of another type can't be managed.
  void whatEachConnectionAllows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("error");
    QTest::newRow("aws") << "aws"
                         << "Amazon S3 \u00b7 keys through IAM"
                         << "";
    QTest::newRow("other") << "m"
                           << "S3-compatible storage"
                           << "";
    QTest::newRow("disk") << "disk"
                          << " "
                          << "buckets and keys are for S3 connections";
  }
  void whatEachConnectionAllows() {
    QFETCH(QString, name);
    QFETCH(QString, subtitle);
    QFETCH(QString, error);
    StartedEngine client;
    StorageAdminModel sheet(client, remote(name));
    QCOMPARE(sheet.subtitle(), QStringLiteral(" "));
    QCOMPARE(sheet.keysTabLabel(), QStringLiteral("Access Keys"));
    sheet.load();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.admin() || sheet.error(), kWait);
    QCOMPARE(sheet.subtitle(), subtitle);
    QCOMPARE(sheet.error().value_or(QString()), error);
    QCOMPARE(sheet.title(), QStringLiteral("Buckets & Keys: ") + name);
    QCOMPARE(sheet.keysTabLabel(), QStringLiteral("Access Keys"));
  }

  // " photos " is created trimmed, with the connection's region preset on AWS, and selected.
  // A bucket with a file in it isn't deleted without force (the engine says why); with force it
  // goes, a versioned one too, and the selection then names no row.
  void createAndDelete() {
    StartedEngine client;
    StorageAdminModel sheet(client, remote(QStringLiteral("aws")));
    sheet.load();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.admin(), kWait);
    BucketsModel pane(client, sheet.connection(), *sheet.admin());
    QVERIFY(pane.showsRegion());
    QVERIFY(pane.namingHint().endsWith(QStringLiteral(", and unique across all of AWS.")));
    pane.load();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.loading(), kWait);
    QVERIFY(!pane.error());

    pane.beginCreate();
    QCOMPARE(pane.newRegion(), sheet.admin()->region.value_or(QString()));
    pane.setNewName(QStringLiteral(" \t "));
    QVERIFY(!pane.canCreate());
    pane.setNewName(QStringLiteral(" photos "));
    QVERIFY(pane.canCreate());
    pane.create();
    QTRY_COMPARE_WITH_TIMEOUT(pane.selection(), std::optional<QString>("photos"), kWait);
    QVERIFY(pane.selected());
    QVERIFY(names(pane).contains(QStringLiteral("photos")));

    QCOMPARE(m_moto->boto3("s3.put_object(Bucket='photos', Key='a.jpg', Body=b'x')\n"
                           "s3.create_bucket(Bucket='history')\n"
                           "s3.put_bucket_versioning(Bucket='history', "
                           "VersioningConfiguration={'Status': 'Enabled'})\n"
                           "s3.put_object(Bucket='history', Key='d', Body=b'1')\n"
                           "s3.put_object(Bucket='history', Key='d', Body=b'2')\n"
                           "print('ok')"),
             QByteArray("ok"));
    // Deletes go through the Other remote of the same peer.
    BucketsModel other(client, remote(QStringLiteral("m")), StorageAdmin{"s3", "", {}, {}, {}});
    other.load();
    QTRY_VERIFY_WITH_TIMEOUT(!other.loading(), kWait);
    other.setSelection(QStringLiteral("photos"));
    QVERIFY(other.selected());
    other.remove(QStringLiteral("photos"), false);
    QTRY_VERIFY_WITH_TIMEOUT(other.error(), kWait);
    QVERIFY2(!other.error()->isEmpty(), "the engine's reason");
    other.load();
    QTRY_VERIFY_WITH_TIMEOUT(!other.loading() && !other.error(), kWait);
    QVERIFY(names(other).contains(QStringLiteral("photos")));

    for (const QString bucket : {QStringLiteral("photos"), QStringLiteral("history")}) {
      other.remove(bucket, true);
      QTRY_VERIFY2_WITH_TIMEOUT(!names(other).contains(bucket) || other.error(), qPrintable(bucket),
                                kWait);
      QVERIFY2(!other.error(), qPrintable(other.error().value_or(QString())));
      if (bucket == QLatin1String("photos"))
        QCOMPARE(other.countText(), QStringLiteral("1 bucket"));
    }
    QCOMPARE(other.selection(), std::optional<QString>("photos"));
    QVERIFY(!other.selected());
    QCOMPARE(m_moto->boto3("print(sorted(b['Name'] for b in s3.list_buckets()['Buckets']))"),
             QByteArray("[]"));
    QCOMPARE(other.countText(), QStringLiteral("0 buckets"));
    QVERIFY(other.showsEmpty());
  }

  // A failed create shows the engine's message and reloads nothing; the Other provider has no
  // Region field and sends its region (none here) as "".
  void aRefusedCreate() {
    StartedEngine client;
    BucketsModel pane(client, remote(QStringLiteral("m")), StorageAdmin{"s3", "", {}, {}, {}});
    QVERIFY(!pane.showsRegion());
    QVERIFY(pane.namingHint().endsWith(QStringLiteral("3 to 63 characters.")));
    pane.beginCreate();
    QCOMPARE(pane.newRegion(), QString());
    pane.setNewName(QStringLiteral("a/b"));
    pane.create();
    QTRY_VERIFY_WITH_TIMEOUT(pane.error(), kWait);
    QCOMPARE(*pane.error(), QStringLiteral("a bucket needs a name without slashes"));
  }

  // CORS saved is what boto3 reads; a lifecycle rule without any action is refused with the
  // engine's words and the edits stay; unsaved lifecycle edits give way to a CORS save.
  void corsAndLifecycle() {
    QCOMPARE(m_moto->boto3("s3.create_bucket(Bucket='web')\nprint('ok')"), QByteArray("ok"));
    StartedEngine client;
    auto sheet = loaded(client, QStringLiteral("web"));
    QVERIFY(sheet && sheet->settings());
    QVERIFY(!sheet->error());
    QCOMPARE(sheet->subtitle(), QStringLiteral("m \u00b7 us-east-1"));
    QVERIFY(sheet->cors().isEmpty() && !sheet->canSaveCors());
    QVERIFY(!sheet->showsPublicAccess());

    sheet->addCorsRule();
    CORSRule rule = sheet->cors()[0];
    rule.allowedOrigins = {QStringLiteral("https://example.com")};
    rule.allowedMethods = {QStringLiteral("GET"), QStringLiteral("PUT")};
    sheet->setCorsRule(0, rule);
    QVERIFY(sheet->canSaveCors());
    sheet->saveCors();
    QVERIFY(sheet->working() && !sheet->canSaveCors());
    QVERIFY(saved(*sheet));
    QVERIFY2(!sheet->error(), qPrintable(sheet->error().value_or(QString())));
    QCOMPARE(sheet->saved(), std::optional<QString>("CORS saved."));
    QCOMPARE(sheet->settings()->cors.size(), 1);
    QCOMPARE(sheet->cors(), sheet->settings()->cors);
    QVERIFY(!sheet->corsEdited());
    QCOMPARE(
        m_moto->boto3("r = s3.get_bucket_cors(Bucket='web')['CORSRules'][0]\n"
                      "print(json.dumps([r['AllowedOrigins'], r['AllowedMethods'], "
                      "r.get('AllowedHeaders'), r.get('ExposeHeaders'), "
                      "r.get('MaxAgeSeconds')]))"),
        QByteArray("[[\"https://example.com\"], [\"GET\", \"PUT\"], [\"*\"], [\"ETag\"], 3600]"));
    // "bucket.get" answers the same rules.
    auto again = loaded(client, QStringLiteral("web"));
    QVERIFY(again);
    QCOMPARE(again->settings()->cors, sheet->settings()->cors);

    // Every action cleared: the engine refuses; the edited list stays for another try.
    sheet->addLifecycleRule();
    sheet->addLifecycleRule();
    LifecycleRule bare = sheet->lifecycle()[1];
    bare.abortIncompleteDays = 0;  // stores unset
    sheet->setLifecycleRule(1, bare);
    QVERIFY(!sheet->lifecycle()[1].abortIncompleteDays);
    const QList<LifecycleRule> edited = sheet->lifecycle();
    sheet->saveLifecycle();
    QVERIFY(saved(*sheet));
    QVERIFY(sheet->error());
    QVERIFY2(sheet->error()->contains(QStringLiteral("\"rule-2\" doesn't do anything: ")),
             qPrintable(*sheet->error()));
    QVERIFY(!sheet->saved());
    QCOMPARE(sheet->lifecycle(), edited);
    QVERIFY(sheet->canSaveLifecycle());

    // A CORS save now replaces the unsaved lifecycle edits with the bucket's (none).
    sheet->removeCorsRule(0);
    sheet->saveCors();
    QVERIFY(saved(*sheet));
    QVERIFY2(!sheet->error(), qPrintable(sheet->error().value_or(QString())));
    QCOMPARE(sheet->saved(), std::optional<QString>("CORS saved."));
    QVERIFY(sheet->lifecycle().isEmpty() && !sheet->lifecycleEdited());
    QVERIFY(sheet->cors().isEmpty());

    // One rule saved and read back.
    sheet->addLifecycleRule();
    LifecycleRule expire = sheet->lifecycle()[0];
    expire.prefix = QStringLiteral("logs/");
    expire.expirationDays = 30;
    sheet->setLifecycleRule(0, expire);
    sheet->saveLifecycle();
    QVERIFY(saved(*sheet));
    QVERIFY2(!sheet->error(), qPrintable(sheet->error().value_or(QString())));
    QCOMPARE(sheet->saved(), std::optional<QString>("Lifecycle rules saved."));
    QCOMPARE(sheet->lifecycle().size(), 1);
    QCOMPARE(sheet->lifecycle()[0].expirationDays, std::optional<qint32>(30));
    QCOMPARE(m_moto->boto3("r = s3.get_bucket_lifecycle_configuration(Bucket='web')['Rules'][0]\n"
                           "print(json.dumps([r['ID'], r['Status'], r['Expiration']['Days']]))"),
             QByteArray("[\"rule-1\", \"Enabled\", 30]"));
  }

  // The template policy saves and the editor shows its formatted form; clearing removes it.
  // Enable Versioning turns it on.
  void policyAndVersioning() {
    QCOMPARE(m_moto->boto3("s3.create_bucket(Bucket='pub')\nprint('ok')"), QByteArray("ok"));
    StartedEngine client;
    auto sheet = loaded(client, QStringLiteral("pub"));
    QVERIFY(sheet && sheet->settings());
    QCOMPARE(sheet->policy(), QString());
    QCOMPARE(sheet->policySaveTitle(), QStringLiteral("Remove Policy"));
    QVERIFY(!sheet->canSavePolicy() && !sheet->canFormat() && !sheet->showsJsonWarning());
    QCOMPARE(sheet->versioningText(), QStringLiteral("Never enabled"));
    QVERIFY(sheet->canEnableVersioning() && !sheet->canSuspendVersioning());

    sheet->usePublicReadTemplate();
    QCOMPARE(sheet->policySaveTitle(), QStringLiteral("Save Policy"));
    QVERIFY(sheet->canSavePolicy());
    sheet->savePolicy();
    QVERIFY(!sheet->canEnableVersioning());  // while the save is in flight
    QVERIFY(saved(*sheet));
    QVERIFY2(!sheet->error(), qPrintable(sheet->error().value_or(QString())));
    QCOMPARE(sheet->saved(), std::optional<QString>("Policy saved."));
    QCOMPARE(sheet->policy(), PolicyJson::pretty(sheet->settings()->policy));
    QCOMPARE(sheet->policy(), PolicyJson::pretty(PolicyJson::publicReadTemplate("pub")));
    QVERIFY(!sheet->canSavePolicy());
    QCOMPARE(m_moto->boto3("p = json.loads(s3.get_bucket_policy(Bucket='pub')['Policy'])\n"
                           "print(p['Statement'][0]['Resource'])"),
             QByteArray("arn:aws:s3:::pub/*"));

    sheet->setPolicy(QStringLiteral("  "));
    QVERIFY(sheet->showsJsonWarning() && !sheet->canSavePolicy());
    sheet->setPolicy(QString());
    QCOMPARE(sheet->policySaveTitle(), QStringLiteral("Remove Policy"));
    QVERIFY(sheet->canSavePolicy());
    sheet->savePolicy();
    QVERIFY(saved(*sheet));
    QCOMPARE(sheet->saved(), std::optional<QString>("Policy removed."));
    QCOMPARE(sheet->settings()->policy, QString());
    QCOMPARE(m_moto->boto3("try:\n  s3.get_bucket_policy(Bucket='pub')\n  print('kept')\n"
                           "except Exception as e:\n  print('gone')"),
             QByteArray("gone"));

    sheet->setVersioning(true);
    QVERIFY(saved(*sheet));
    QCOMPARE(sheet->saved(), std::optional<QString>("Versioning enabled."));
    QCOMPARE(sheet->versioningText(), QStringLiteral("Enabled"));
    QVERIFY(!sheet->canEnableVersioning() && sheet->canSuspendVersioning());
    QCOMPARE(m_moto->boto3("print(s3.get_bucket_versioning(Bucket='pub')['Status'])"),
             QByteArray("Enabled"));
  }

  // No bucket named: the sheet shows the engine's message and no settings.
  void aFailedLoad() {
    StartedEngine client;
    auto sheet = loaded(client, QString());
    QVERIFY(sheet);
    QVERIFY(!sheet->settings());
    QCOMPARE(sheet->error(), std::optional<QString>("choose a bucket"));
    QCOMPARE(sheet->subtitle(), QStringLiteral("m"));
  }
};

QTEST_GUILESS_MAIN(AdminModelsTest)
#include "AdminModelsTest.moc"
