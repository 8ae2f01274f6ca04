// The engine is reached only through the typed API of app/Client: no engine method or event name
// stands as a string in the application's code outside app/Client (tests and the test support
// may name them). The method names come from the engine built beside this test (`vantrelfs call
// --help` lists its method table), the event names from the engine's emitters in its sources.
// A name may be an ordinary word too ("list" is also a view mode), so a plain word counts only
// where it is handed to an engine call or subscription; any such call outside app/Client counts
// whatever it names.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "testsupport/SourceText.h"
#include "testsupport/TestSupport.h"

namespace {

using vfsapp::test::withoutComments;

// The engine's method names, from its own help text.
QSet<QString> engineMethods() {
  QProcess engine;
  engine.start(QStringLiteral(VANTRELFS_ENGINE_BIN),
               {QStringLiteral("call"), QStringLiteral("--help")});
  if (!engine.waitForFinished(60000)) return {};
  const QString help = QString::fromUtf8(engine.readAllStandardOutput());
  const qsizetype at = help.indexOf(QStringLiteral("Methods:"));
  if (at < 0) return {};
  QSet<QString> names;
  const qsizetype end = help.indexOf(u'\n', at);
  const QString list = help.mid(at + 8, end < 0 ? -1 : end - at - 8);
  for (const QString& part :
       list.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
    names.insert(part);
  return names;
}

// The names the engine's emitters send ("transfer", …), from its sources outside tests.
QSet<QString> engineEvents() {
  static const QRegularExpression emitCall(
      QStringLiteral("\\b(?:m_emitter|emitter|e)\\(\"([A-Za-z.]+)\"\\s*,"));
  QSet<QString> names;
  QDirIterator it(QStringLiteral(APP_SOURCE_DIR "/../engine"), {QStringLiteral("*.cpp")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(QStringLiteral("_test.cpp")) ||
        path.contains(QStringLiteral("/testsupport/")))
      continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.readAll());
    for (auto m = emitCall.globalMatch(text); m.hasNext();) names.insert(m.next().captured(1));
  }
  return names;
}

// One line per place in `text` (a file called `name`) that names the engine outside the API.
QStringList findings(const QString& name, const QString& text, const QSet<QString>& names) {
  static const QRegularExpression literal(QStringLiteral("\"([A-Za-z.]+)\""));
  static const QRegularExpression engineCall(
      QStringLiteral("(?:\\.|->)\\s*(?:call\\s*<|subscribe\\s*(?:<[^>]*>)?\\s*\\()"));
  QStringList out;
  const QStringList lines = withoutComments(text).split(u'\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    const QString where = QStringLiteral("%1:%2: ").arg(name).arg(n + 1);
    if (line.contains(engineCall)) out << where + QStringLiteral("an engine call outside the API");
    for (auto m = literal.globalMatch(line); m.hasNext();) {
      const QString word = m.next().captured(1);
      if (names.contains(word) && word.contains(u'.')) out << where + word;
    }
  }
  return out;
}

// Every finding in the application's code outside app/Client, tests and the test support.
QStringList scanApplication(const QString& root, const QSet<QString>& names) {
  QStringList out;
  QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(root).relativeFilePath(path);
    if (relative.startsWith(QStringLiteral("Client/")) ||
        relative.startsWith(QStringLiteral("testsupport/")) ||
        relative.contains(QStringLiteral("tests/")))
      continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    out += findings(relative, QString::fromUtf8(f.readAll()), names);
  }
  return out;
}

}  // namespace

class EngineNamesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { vfsapp::test::pinEnvironment(); }

  // The names are read, and the API subscribes only to events the engine sends.
  void namesComeFromTheEngine() {
    const QSet<QString> methods = engineMethods();
    QVERIFY2(methods.size() > 20, "no method list in the engine's help");
    QVERIFY(methods.contains(QStringLiteral("transfers.copy")));
    const QSet<QString> events = engineEvents();
    QVERIFY2(!events.isEmpty(), "no emitter found in the engine's sources");
    static const QRegularExpression subscribed(
        QStringLiteral("subscribe[^;]*QStringLiteral\\(\"([A-Za-z.]+)\"\\)|\\{QStringLiteral\\(\"(["
                       "A-Za-z.]+)\"\\), QStringLiteral\\(\"([A-Za-z.]+)\"\\)\\}"));
    QSet<QString> used;
    QDirIterator it(QStringLiteral(APP_SOURCE_DIR "/Client/Api"), {QStringLiteral("*.h")},
                    QDir::Files);
    while (it.hasNext()) {
      QFile f(it.next());
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(f.readAll());
      for (auto m = subscribed.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        for (int i = 1; i <= 3; ++i)
          if (!match.captured(i).isEmpty()) used.insert(match.captured(i));
      }
    }
    QVERIFY(!used.isEmpty());
    for (const QString& name : used)
      QVERIFY2(events.contains(name),
               qPrintable(name + QStringLiteral(" isn't sent by the engine")));
  }

  // The check itself: what counts and what doesn't.
  void findingsTable_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("found");
    QTest::newRow("dotted method") << R"(const auto m = QStringLiteral("transfers.pause");)" << 1;
    QTest::newRow("call") << R"(engine.call<Listing>(QStringLiteral("list"), at, this, done);)"
                          << 1;
    QTest::newRow("subscription") << R"(m_engine->subscribe<Transfer>(name, this, handler);)" << 1;
    QTest::newRow("plain word") << R"(mode = QStringLiteral("list");)" << 0;
    QTest::newRow("comment") << R"(x = 1;  // sends "transfers.copy")" << 0;
    QTest::newRow("block comment") << "/* \"jobs.run\" */ y = 2;" << 0;
    QTest::newRow("api") << R"(api::browse::list(engine, at, this, done);)" << 0;
  }
  void findingsTable() {
    QFETCH(QString, code);
    QFETCH(int, found);
    const QSet<QString> names{QStringLiteral("list"), QStringLiteral("transfers.pause"),
                              QStringLiteral("transfers.copy"), QStringLiteral("jobs.run")};
    QCOMPARE(findings(QStringLiteral("x.cpp"), code, names).size(), found);
  }

  void noEngineNameOutsideTheClient() {
    const QSet<QString> names = engineMethods() + engineEvents();
    QVERIFY(!names.isEmpty());
    const QStringList found = scanApplication(QStringLiteral(APP_SOURCE_DIR), names);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
  }
};

QTEST_GUILESS_MAIN(EngineNamesTest)

#include "EngineNamesTest.moc"
