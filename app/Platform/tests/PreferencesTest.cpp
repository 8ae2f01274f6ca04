// Preferences are written by one writer thread: a write returns at once, reads in this process
// see it at once, the file holds it once the writer (or the application's store) has flushed,
// writes to one key in a row are saved together, and a change through the raw store is seen.
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "Platform/Preferences.h"
#include "Platform/PreferencesWriter.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

QByteArray fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class PreferencesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  // The writer's thread is held before it opens the file: every change is visible at once and
  // none is in the file; once the writer is gone, all are, and the key removed is gone too.
  void writerShowsChangesAtOnceAndSavesThemWhenItGoes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.conf"));
    {
      QSettings seed(path, QSettings::IniFormat);
      seed.setValue(QStringLiteral("old"), QStringLiteral("there"));
      seed.setValue(QStringLiteral("kept"), QStringLiteral("as it was"));
    }
    QSemaphore gate;
    std::atomic<int> writerOpens = 0;
    QThread* const mainThread = QThread::currentThread();
    {
      PreferencesWriter writer([&] {
        if (QThread::currentThread() != mainThread) {
          ++writerOpens;
          gate.acquire();
        }
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
      });
      writer.set(QStringLiteral("browser.sortKey"), QStringLiteral("size"));
      writer.set(QStringLiteral("browser.sortAscending"), false);
      writer.set(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
      writer.remove(QStringLiteral("old"));
      QCOMPARE(writer.value(QStringLiteral("browser.sortKey")).toString(), QStringLiteral("size"));
      QCOMPARE(writer.value(QStringLiteral("browser.sortAscending")).toBool(), false);
      QCOMPARE(writer.value(QStringLiteral("list")).toStringList(),
               (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
      QVERIFY(!writer.value(QStringLiteral("old")).isValid());
      QCOMPARE(writer.value(QStringLiteral("kept")).toString(), QStringLiteral("as it was"));
      // Nothing of it is in the file while the writer is held.
      QTRY_COMPARE(writerOpens.load(), 1);
      QVERIFY(!fileText(path).contains("sortKey"));
      QVERIFY(fileText(path).contains("old=there"));
      gate.release(1000);
    }
    const QByteArray text = fileText(path);
    QVERIFY2(text.contains("browser.sortKey=size"), text.constData());
    QVERIFY2(text.contains("browser.sortAscending=false"), text.constData());
    QVERIFY2(!text.contains("old="), text.constData());
    QSettings after(path, QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("list")).toStringList(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(after.value(QStringLiteral("kept")).toString(), QStringLiteral("as it was"));
  }

  // Many writes while the writer saves are saved together, each key with its newest value.
  void writesInARowAreSavedTogether() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.conf"));
    QSemaphore gate;
    QThread* const mainThread = QThread::currentThread();
    PreferencesWriter writer([&] {
      if (QThread::currentThread() != mainThread) gate.acquire();
      return std::make_unique<QSettings>(path, QSettings::IniFormat);
    });
    for (int i = 0; i < 200; ++i) {
      writer.set(QStringLiteral("count"), i);
      writer.set(QStringLiteral("even"), i % 2 == 0);
    }
    QCOMPARE(writer.value(QStringLiteral("count")).toInt(), 199);
    gate.release(1000);
    writer.flush();
    // The first save may have started with the first write alone; the rest made one more.
    QVERIFY2(writer.saves() <= 2, QByteArray::number(writer.saves()).constData());
    QSettings after(path, QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("count")).toInt(), 199);
    QCOMPARE(after.value(QStringLiteral("even")).toBool(), false);
    QVERIFY(!writer.pending(QStringLiteral("count")).has_value());
  }

  // The application's store: each kind reads back at once, the raw store sees it, and after a
  // flush the file holds it in the format other code reads.
  void storeReadsBackAtOnceAndFlushesToItsFile() {
    const QString path = Preferences::open()->fileName();
    Preferences::setText(QString::fromLatin1(Preferences::kSortKey), QStringLiteral("kind"));
    Preferences::setBoolean(Preferences::kSortAscending, false);
    Preferences::setTextList(QStringLiteral("buckets.one"), {QStringLiteral("photos")});
    Preferences::setData(Preferences::kSidebar, QByteArray("{\"items\":[]}"));
    QCOMPARE(Preferences::text(QString::fromLatin1(Preferences::kSortKey)), QStringLiteral("kind"));
    QCOMPARE(Preferences::boolean(Preferences::kSortAscending, true), false);
    QCOMPARE(Preferences::textList(QStringLiteral("buckets.one")),
             QStringList{QStringLiteral("photos")});
    QCOMPARE(Preferences::data(Preferences::kSidebar), QByteArray("{\"items\":[]}"));
    QCOMPARE(Preferences::open()->value(QString::fromLatin1(Preferences::kSortKey)).toString(),
             QStringLiteral("kind"));
    Preferences::remove(QString::fromLatin1(Preferences::kSortKey));
    QCOMPARE(Preferences::text(QString::fromLatin1(Preferences::kSortKey), QStringLiteral("none")),
             QStringLiteral("none"));
    Preferences::flush();
    const QByteArray text = fileText(path);
    QVERIFY2(text.contains("browser.sortAscending=false"), text.constData());
    QVERIFY2(text.contains("buckets.one=photos"), text.constData());
    QVERIFY2(!text.contains("browser.sortKey"), text.constData());
    QCOMPARE(Preferences::open()->value(QString::fromLatin1(Preferences::kSidebar)).toByteArray(),
             QByteArray("{\"items\":[]}"));
    // A value read once is known; a change through the raw store is read again.
    QCOMPARE(Preferences::text(QStringLiteral("settingsTab"), QStringLiteral("none")),
             QStringLiteral("none"));
    Preferences::open()->setValue(QStringLiteral("settingsTab"), QStringLiteral("about"));
    QCOMPARE(Preferences::text(QStringLiteral("settingsTab")), QStringLiteral("about"));
  }
};

QTEST_GUILESS_MAIN(PreferencesTest)

#include "PreferencesTest.moc"
