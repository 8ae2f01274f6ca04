// The wire contract between engine and application: replies and events recorded from the real
// engine (scripts/record-transcripts, against this computer and an rclone-served webdav peer)
// must decode with the application's codecs, and every key the engine sends must be a member
// the application's record knows. A record that drifts on either side fails here: the committed
// transcripts catch a change of the application's records, a fresh recording from the engine
// built beside this test catches a change of the engine's.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Client/Api/Admin.h"
#include "Client/Api/Browse.h"
#include "Client/Api/Connections.h"
#include "Client/Api/Keys.h"
#include "Client/Api/R2.h"
#include "Client/Codec.h"
#include "Garage/GarageRecords.h"
#include "Records/ConnectionItem.h"
#include "Records/Disk.h"
#include "Records/Hello.h"
#include "Records/Job.h"
#include "Records/Listing.h"
#include "Records/Preset.h"
#include "Records/Settings.h"
#include "Records/Transfer.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Decodes a result or an event's data as the application does and encodes it back.
using Roundtrip = std::function<Json(const Json&)>;

template <class T>
Roundtrip as() {
  return [](const Json& j) { return codec::encode(codec::decode<T>(j, QStringLiteral("result"))); };
}

// A reply the application reads only in part (the id of a saved connection): what it reads must
// decode; the rest isn't its business.
template <class T>
Roundtrip part() {
  return [](const Json& j) {
    (void)codec::decode<T>(j, QStringLiteral("result"));
    return j;
  };
}

const QHash<QString, Roundtrip>& replies() {
  static const QHash<QString, Roundtrip> table{
      {QStringLiteral("hello"), as<Hello>()},
      {QStringLiteral("settings.get"), as<Settings>()},
      {QStringLiteral("connections.list"), as<ConnectionList>()},
      {QStringLiteral("jobs.list"), as<QList<Job>>()},
      {QStringLiteral("presets"), as<Presets>()},
      {QStringLiteral("transfers.list"), as<QList<Transfer>>()},
      {QStringLiteral("list"), as<Listing>()},
      {QStringLiteral("transfers.copy"), as<Transfer>()},
      {QStringLiteral("stat"), as<std::optional<Info>>()},
      {QStringLiteral("size"), as<FolderSize>()},
      {QStringLiteral("about"), as<std::optional<Usage>>()},
      {QStringLiteral("mkdir"), as<OK>()},
      {QStringLiteral("rename"), as<OK>()},
      {QStringLiteral("delete"), as<OK>()},
      {QStringLiteral("fetch"), as<api::browse::Fetched>()},
      {QStringLiteral("link"), as<api::browse::LinkReply>()},
      {QStringLiteral("object.meta"), as<std::optional<ObjectMeta>>()},
      {QStringLiteral("transfers.pause"), as<std::optional<OK>>()},
      {QStringLiteral("transfers.resume"), as<OK>()},
      {QStringLiteral("transfers.cancel"), as<std::optional<OK>>()},
      {QStringLiteral("transfers.pauseAll"), as<std::optional<OK>>()},
      {QStringLiteral("transfers.resumeAll"), as<std::optional<OK>>()},
      {QStringLiteral("transfers.clear"), as<std::optional<OK>>()},
      {QStringLiteral("jobs.save"), as<Job>()},
      {QStringLiteral("jobs.plan"), as<std::optional<Plan>>()},
      {QStringLiteral("jobs.run"), as<Transfer>()},
      {QStringLiteral("jobs.history"), as<std::optional<QList<Run>>>()},
      {QStringLiteral("jobs.delete"), as<OK>()},
      {QStringLiteral("connections.test"), as<OK>()},
      {QStringLiteral("connections.save"), part<api::connections::Saved>()},
      {QStringLiteral("connections.match"), as<std::optional<QStringList>>()},
      {QStringLiteral("connections.delete"), as<OK>()},
      {QStringLiteral("settings.set"), as<Settings>()},
      {QStringLiteral("rclone.save"), as<ConnectionItem>()},
      {QStringLiteral("rclone.import"), part<api::connections::Saved>()},
      {QStringLiteral("rclone.delete"), as<QMap<QString, QStringList>>()},
      {QStringLiteral("disk.volumes"), as<QList<Volume>>()},
      {QStringLiteral("disk.sweep"), as<Sweep>()},
      {QStringLiteral("disk.home"), as<QList<SweepItem>>()},
      {QStringLiteral("admin.info"), as<StorageAdmin>()},
      {QStringLiteral("bucket.create"), as<OK>()},
      {QStringLiteral("bucket.get"), as<BucketSettings>()},
      {QStringLiteral("bucket.update"), as<BucketSettings>()},
      {QStringLiteral("bucket.delete"), as<OK>()},
      {QStringLiteral("keys.users"), as<QStringList>()},
      {QStringLiteral("keys.list"), as<QList<AccessKey>>()},
      {QStringLiteral("keys.create"), part<NewKey>()},
      {QStringLiteral("keys.setActive"), as<OK>()},
      {QStringLiteral("keys.delete"), as<OK>()},
      {QStringLiteral("r2.public"), as<std::optional<R2Public>>()},
      {QStringLiteral("r2.setManaged"), as<OK>()},
      {QStringLiteral("r2.addDomain"), as<OK>()},
      {QStringLiteral("r2.setDomain"), as<OK>()},
      {QStringLiteral("r2.removeDomain"), as<OK>()},
      // Garage's answers as the Garage sheet reads them (the rest of each answer isn't its).
      {QStringLiteral("garage.call:GetClusterHealth"), part<std::optional<garage::GHealth>>()},
      {QStringLiteral("garage.call:GetClusterStatus"), part<std::optional<garage::GStatus>>()},
      {QStringLiteral("garage.call:ListBuckets"), part<QList<garage::GBucketSummary>>()},
      {QStringLiteral("garage.call:ListKeys"), part<QList<garage::GKeySummary>>()},
      {QStringLiteral("garage.call:GetBucketInfo"), part<garage::GBucketInfo>()},
      {QStringLiteral("garage.call:UpdateBucket"), part<garage::AnyDecodable>()},
      {QStringLiteral("garage.call:CreateBucket"), part<garage::GCreated>()},
      {QStringLiteral("garage.call:GetKeyInfo"), part<garage::GKeyInfo>()},
      {QStringLiteral("garage.call:CreateKey"), part<garage::GKeyInfo>()},
  };
  return table;
}

const QHash<QString, Roundtrip>& events() {
  // A "job" event names the job whose runs changed; the application lists the jobs again.
  static const QHash<QString, Roundtrip> table{{QStringLiteral("transfer"), as<Transfer>()},
                                               {QStringLiteral("job"), as<QString>()}};
  return table;
}

// Keys the application leaves unread on purpose.
const QStringList kUnread{QStringLiteral("hello.pid")};

// Every key of `wire` (not null there) that `decoded` lacks, as paths.
void missingKeys(const Json& wire, const Json& decoded, const QString& path, QStringList& out) {
  if (wire.is_object()) {
    for (auto it = wire.begin(); it != wire.end(); ++it) {
      const QString key = path + QLatin1Char('.') + QString::fromStdString(it.key());
      if (it->is_null()) continue;
      if (!decoded.is_object() || !decoded.contains(it.key()))
        out << key;
      else
        missingKeys(*it, decoded.at(it.key()), key, out);
    }
  } else if (wire.is_array() && decoded.is_array() && wire.size() == decoded.size()) {
    for (size_t i = 0; i < wire.size(); ++i)
      missingKeys(wire[i], decoded[i], path + QStringLiteral("[]"), out);
  }
}

// Checks one transcript; answers what went wrong, one line per fault, and counts the records.
QStringList check(const QString& file, int& records) {
  QStringList faults;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {file + QStringLiteral(": can't read")};
  while (!f.atEnd()) {
    const QByteArray line = f.readLine().trimmed();
    if (line.isEmpty()) continue;
    const Json entry = Json::parse(line.begin(), line.end());
    QString name;
    const Json* payload = nullptr;
    const Roundtrip* roundtrip = nullptr;
    if (entry.contains("event")) {
      const Json& event = entry["event"];
      name = QString::fromStdString(event.value("event", ""));
      if (!event.contains("data")) continue;  // "jobs" carries nothing
      payload = &event["data"];
      if (const auto it = events().constFind(name); it != events().cend()) roundtrip = &*it;
    } else {
      const Json& reply = entry["reply"];
      name = QString::fromStdString(entry.value("method", ""));
      if (reply.contains("error")) {
        // The envelope of a refusal: an error object with a text message.
        if (!reply["error"].is_object() || !reply["error"].contains("message") ||
            !reply["error"]["message"].is_string())
          faults << file + QStringLiteral(": %1: the error has no text message").arg(name);
        ++records;
        continue;
      }
      if (!reply.contains("result")) {
        faults << file + QStringLiteral(": %1: no result").arg(name);
        continue;
      }
      payload = &reply["result"];
      if (const auto it = replies().constFind(name); it != replies().cend()) roundtrip = &*it;
    }
    if (!roundtrip) {
      faults << file + QStringLiteral(": %1: no decoder in this test").arg(name);
      continue;
    }
    ++records;
    try {
      const Json decoded = (*roundtrip)(*payload);
      QStringList missing;
      missingKeys(*payload, decoded, name, missing);
      for (const QString& key : missing)
        if (!kUnread.contains(key))
          faults << file + QStringLiteral(": the application doesn't read %1").arg(key);
    } catch (const DecodeError& e) {
      faults << file + QStringLiteral(": %1 doesn't decode: %2")
                           .arg(name, QString::fromUtf8(e.what()));
    }
  }
  return faults;
}

QStringList checkFolder(const QString& folder, int& records) {
  QStringList faults;
  const QStringList files =
      QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
  if (files.isEmpty()) faults << folder + QStringLiteral(": no transcripts");
  for (const QString& name : files) faults += check(QDir(folder).filePath(name), records);
  return faults;
}

}  // namespace

class WireContractTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void committedTranscriptsDecode() {
    int records = 0;
    const QStringList faults =
        checkFolder(QStringLiteral(APP_SOURCE_DIR "/Client/tests/transcripts"), records);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(records >= 12);
  }

  // The engine built beside this test, recorded now by the same script.
  void freshRecordingDecodes() {
    QTemporaryDir out;
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("python3"),
                 {QStringLiteral(APP_SOURCE_DIR "/../scripts/record-transcripts"),
                  QStringLiteral(VANTRELFS_ENGINE_BIN), out.path()});
    QVERIFY(script.waitForFinished(240000));
    QCOMPARE(script.exitCode(), 0);
    int records = 0;
    const QStringList faults = checkFolder(out.path(), records);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(records >= 12);
  }

  // The check itself finds drift: a renamed key and a key the application doesn't know.
  void driftIsFound() {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("drift.jsonl")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        R"({"method":"settings.get","reply":{"id":2,"result":{"editRcloneConf":true,"noFastlist":false}}})"
        "\n");
    f.write(
        R"({"method":"hello","reply":{"id":1,"result":{"version":"1","rclone":"v1","root":"/r","pid":3,"uptime":5}}})"
        "\n");
    f.close();
    int records = 0;
    const QStringList faults = checkFolder(dir.path(), records);
    QCOMPARE(faults.size(), 2);
    QVERIFY(faults[0].contains(
        QStringLiteral("settings.get doesn't decode: result.noFastList is missing")));
    QVERIFY(faults[1].contains(QStringLiteral("doesn't read hello.uptime")));
  }
};

QTEST_GUILESS_MAIN(WireContractTest)

#include "WireContractTest.moc"
