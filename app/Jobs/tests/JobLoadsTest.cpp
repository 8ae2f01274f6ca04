// The jobs' preview and history models ask the real engine themselves (the sheets only show what
// they hold): a dry run's counters and rows, a refused dry run's words, a job's runs, and an
// unknown job's empty history.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "Client/Api/Jobs.h"
#include "Client/Engine.h"
#include "Jobs/HistoryModel.h"
#include "Jobs/PlanModel.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The longest wait for one answer in milliseconds, a minute; a wait ends as soon as the answer
// comes.
constexpr int kLimit = 60000;

// Makes the missing folders first, which "sub/b.txt" relies on. A failed check in here leaves only
// this helper, not the slot that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// The job gets no id, so saving it creates a new one; the dry run takes it unsaved.
Job copyJob(const QString& from, const QString& toConnection) {
  Job job;
  job.name = QStringLiteral("Backup");
  job.mode = QStringLiteral("copy");
  job.source = {QStringLiteral("local"), from};
  job.destination = {toConnection, QStringLiteral("/backup")};
  return job;
}

}  // namespace

// The slots share one engine and one source folder, set up once; neither slot changes the source
// files.
class JobLoadsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::RealEngine> m_real;
  std::unique_ptr<Engine> m_engine;
  QTemporaryDir m_source;

 private Q_SLOTS:
  void initTestCase() {
    test::pinEnvironment();
    // The real engine has to exist before the client is started; cleanupTestCase() takes them down
    // in the reverse order.
    m_real = std::make_unique<test::RealEngine>();
    m_engine = std::make_unique<Engine>();
    m_engine->start();
    writeFile(m_source.filePath(QStringLiteral("a.txt")), "alpha");
    writeFile(m_source.filePath(QStringLiteral("sub/b.txt")), "bravo!");
  }
  void cleanupTestCase() {
    m_engine.reset();
    m_real.reset();
  }

  void planOfAJob_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("rows");  // -1: the dry run is refused
    QTest::newRow("two files to add") << "rclone:disk" << 2;
    QTest::newRow("unknown destination") << "rclone:nowhere" << -1;
  }
  void planOfAJob() {
    QFETCH(QString, destination);
    QFETCH(int, rows);
    PlanModel model;
    // The spy is set up before the request, so the answer cannot slip past it.
    QSignalSpy answered(&model, &PlanModel::answered);
    model.load(*m_engine, copyJob(m_source.path(), destination));
    QVERIFY(answered.wait(kLimit));
    QCOMPARE(answered.size(), 1);
    // A refusal must come as an error with no plan and no rows, yet still through answered().
    if (rows < 0) {
      QVERIFY(!model.plan());
      QVERIFY(model.error().has_value());
      QCOMPARE(*model.error(), QStringLiteral("destination: didn't find section in config file"));
      QCOMPARE(model.rowCount(), 0);
      return;
    }
    QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
    QVERIFY(model.plan().has_value());
    QCOMPARE(model.plan()->adds, qint64(2));
    QCOMPARE(model.rowCount(), rows);
    QStringList paths;
    for (int r = 0; r < model.rowCount(); ++r)
      paths << model.index(r, PlanModel::PathColumn).data().toString();
    // The order of the changes is not under test, so the paths are sorted before comparing.
    paths.sort();
    QCOMPARE(paths, QStringList({"a.txt", "sub/b.txt"}));
  }

  // Saves the job first, because the run and the history are both asked for by the id the engine
  // gives it.
  void historyOfAJob() {
    test::Capture<Job> saved;
    api::jobs::save(*m_engine, copyJob(m_source.path(), QStringLiteral("rclone:disk")),
                    m_engine.get(), saved.sink());
    QVERIFY(saved.wait(kLimit));
    QVERIFY2(saved.reply().ok(),
             saved.reply().ok() ? "" : qPrintable(saved.reply().error().description()));
    const QString id = saved.reply().value().id;
    test::Capture<Transfer> run;
    api::jobs::run(*m_engine, {id}, m_engine.get(), run.sink());
    QVERIFY(run.wait(kLimit));
    QVERIFY2(run.reply().ok(),
             run.reply().ok() ? "" : qPrintable(run.reply().error().description()));

    // The run is recorded once it ends: the model asks again until it shows.
    HistoryModel model;
    // Each try needs its own load and spy. The wait inside keeps the event loop going, and rows
    // that have arrived end the polling.
    QVERIFY(QTest::qWaitFor(
        [&] {
          if (model.rowCount() > 0) return true;
          QSignalSpy loaded(&model, &HistoryModel::loaded);
          model.load(*m_engine, id);
          return loaded.wait(kLimit) && model.rowCount() > 0;
        },
        kLimit));
    QVERIFY(model.isLoaded());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, HistoryModel::TriggerColumn).data().toString(),
             QStringLiteral("Manual"));
    // Both source files were copied to a new place and nothing was deleted.
    QCOMPARE(model.index(0, HistoryModel::FilesColumn).data().toString(),
             QStringLiteral("2 / 0 del"));

    HistoryModel unknown;
    QSignalSpy loaded(&unknown, &HistoryModel::loaded);
    // An id the engine doesn't know must end as loaded with no rows, so the sheet isn't left
    // waiting.
    unknown.load(*m_engine, QStringLiteral("000000000000"));
    QVERIFY(loaded.wait(kLimit));
    QVERIFY(unknown.isLoaded());
    QCOMPARE(unknown.rowCount(), 0);
  }
};

QTEST_GUILESS_MAIN(JobLoadsTest)

#include "JobLoadsTest.moc"
