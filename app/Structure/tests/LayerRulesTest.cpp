// The application's layers, held by reading its sources: each rule names the files it holds for
// (globs relative to app/, "**" crossing folders, "*" within one), a pattern no line of their code
// (comments left out) may match, and the files allowed to anyway, each with the reason beside it.
// The application's rules never read tests or the test support; the tests' own rules read only
// the tests. An exception that no longer breaks its rule is reported too, so that the list only
// shrinks.
//
// A new rule is one more row in rules() below and one row in rulesTable_data() showing a line
// it catches.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include "testsupport/SourceText.h"

namespace {

using vfsapp::test::withoutComments;

struct LayerRule {
  QString name;       // what the rule keeps apart, written beside each finding
  QStringList files;  // the files it holds for
  QRegularExpression forbidden;
  QStringList exceptions;  // files it holds for that may break it anyway
};

// An engine call: a function of the typed API (api::<group>::<function>(…), types are
// capitalised) or the engine client's own call and subscribe.
const QString kEngineCall = QStringLiteral(
    "\\bapi::[a-z0-9]+::[a-z]\\w*\\s*(?:<[^;()]*>)?\\s*\\(|(?:\\.|->)\\s*(?:call|subscribe)\\s*[<("
    "]");

// An include of a file of the composition root's folder (app/App), or of its AppState itself.
const QString kRootInclude = QStringLiteral("^\\s*#\\s*include\\s*\"App/");
const QString kAppStateInclude = QStringLiteral("^\\s*#\\s*include\\s*\"App/AppState\\.h\"");

// A call that builds the shell's list of areas; an include of one particular area (its rule,
// …AreaRule.h, or its views' part, Views/<area>/…Area.h) or of the shell's list itself.
const QString kAreaList = QStringLiteral("\\bapplicationAreas\\s*\\(");
const QString kAreaInclude = QStringLiteral(
    "^\\s*#\\s*include\\s*\"[^\"]*(?:AreaRule|Views/Shell/Areas|Views/[^\"]*/[^\"/]*Area)\\.h\"");

QList<LayerRule> rules() {
  return {
      {QStringLiteral("views reach the engine only through models"),
       {QStringLiteral("Views/**")},
       QRegularExpression(kEngineCall),
       {}},
      {QStringLiteral("only the shell sees AppState"),
       {QStringLiteral("**")},
       QRegularExpression(kAppStateInclude),
       {QStringLiteral("App/**"), QStringLiteral("Views/Shell/**")}},
      {QStringLiteral("area cores include nothing from app/App"),
       {QStringLiteral("Browser/**"), QStringLiteral("Admin/**"), QStringLiteral("Garage/**"),
        QStringLiteral("Disk/**"), QStringLiteral("Jobs/**"), QStringLiteral("Transfers/**"),
        QStringLiteral("Sidebar/**"), QStringLiteral("Editor/**"), QStringLiteral("Actions/**")},
       QRegularExpression(kRootInclude),
       {}},
      {QStringLiteral("only the shell builds the list of areas"),
       {QStringLiteral("**")},
       QRegularExpression(kAreaList),
       {QStringLiteral("Views/Shell/**")}},
      {QStringLiteral("the sidebar takes its areas from the list it is handed"),
       {QStringLiteral("Sidebar/**"), QStringLiteral("Views/Sidebar/**")},
       QRegularExpression(kAreaInclude),
       {}},
  };
}

// An include that brings a whole AppState into a test: AppState.h, the tests' whole state or the
// application object.
const QString kWholeStateInclude = QStringLiteral(
    "^\\s*#\\s*include\\s*\"(?:App/AppState|testsupport/TestState|Views/Shell/VantrelFSApp)\\.h\"");

// The tests' rules: an area's test builds only the services it uses (testsupport/TestServices.h);
// a test whose subject is the whole application, the shell or the main window's content makes the
// whole AppState.
QList<LayerRule> testRules() {
  return {
      {QStringLiteral("area tests build only what they use"),
       {QStringLiteral("**")},
       QRegularExpression(kWholeStateInclude),
       {QStringLiteral("App/**"), QStringLiteral("Views/Shell/**"), QStringLiteral("Structure/**"),
        // The stores and services started together against the real engine, end to end.
        QStringLiteral("Client/tests/RealEngineTest.cpp"),
        // A browser's title in the main window, and the settings window on a small screen.
        QStringLiteral("Views/Browser/tests/BrowserDesktopTest.cpp"),
        // Hostile names in the jobs, editor, disk and admin views over the loaded stores.
        QStringLiteral("Views/Browser/tests/OutsideNamesTest.cpp"),
        // The help's names of every window's commands, from the running application.
        QStringLiteral("Views/Help/tests/HelpNamesTest.cpp"),
        // The jobs view over the loaded jobs, connections, transfers and the login agent.
        QStringLiteral("Views/Jobs/tests/JobsViewTest.cpp"),
        QStringLiteral("Views/Jobs/tests/jobs_screenshot.cpp"),
        // A failed save shown in the main window's banner; the settings over the loaded stores.
        QStringLiteral("Views/Settings/tests/SettingsWindowTest.cpp"),
        QStringLiteral("Views/Settings/tests/settings_screenshot.cpp"),
        // The sidebar in the main window's content.
        QStringLiteral("Views/Sidebar/tests/SidebarDragHintTest.cpp"),
        QStringLiteral("Views/Sidebar/tests/SidebarViewTest.cpp"),
        QStringLiteral("Views/Sidebar/tests/sidebar_screenshot.cpp"),
        // Transfers beside the loaded connections' names.
        QStringLiteral("Views/Transfers/tests/TransfersViewTest.cpp"),
        // The tray menu is the shell's, made from the whole state.
        QStringLiteral("Views/Transfers/tests/TrayMenuTest.cpp")}},
  };
}

QRegularExpression globPattern(const QString& glob) {
  QString re;
  for (qsizetype i = 0; i < glob.size(); ++i) {
    if (glob.mid(i, 2) == QStringLiteral("**")) {
      re += QStringLiteral(".*");
      ++i;
    } else if (glob[i] == u'*') {
      re += QStringLiteral("[^/]*");
    } else {
      re += QRegularExpression::escape(QString(glob[i]));
    }
  }
  return QRegularExpression(QRegularExpression::anchoredPattern(re));
}

bool matchesAny(const QString& path, const QStringList& globs) {
  for (const QString& glob : globs)
    if (globPattern(glob).match(path).hasMatch()) return true;
  return false;
}

// The lines of `text` (the file `path`) that break `rule`, as "path:line: rule".
QStringList breaches(const LayerRule& rule, const QString& path, const QString& text) {
  QStringList out;
  if (!matchesAny(path, rule.files)) return out;
  const QStringList lines = withoutComments(text).split(u'\n');
  for (qsizetype n = 0; n < lines.size(); ++n)
    if (rule.forbidden.match(lines[n]).hasMatch())
      out << QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(rule.name);
  return out;
}

struct Scan {
  QStringList findings;  // breaches outside the exceptions
  QStringList staleExceptions;
};

// Every source file of the application outside its tests and the test support (or, with `tests`,
// every file of its tests' folders), against every rule.
Scan scanApplication(const QString& root, const QList<LayerRule>& table, bool tests = false) {
  Scan scan;
  QList<QSet<QString>> excused(table.size());
  QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = QDir(root).relativeFilePath(it.next());
    const bool test = relative.startsWith(QStringLiteral("tests/")) ||
                      relative.contains(QStringLiteral("/tests/"));
    if (relative.startsWith(QStringLiteral("testsupport/")) || test != tests) continue;
    QFile f(root + u'/' + relative);
    if (!f.open(QIODevice::ReadOnly)) {
      scan.findings << relative + QStringLiteral(": can't be read");
      continue;
    }
    const QString text = QString::fromUtf8(f.readAll());
    for (qsizetype r = 0; r < table.size(); ++r) {
      const QStringList found = breaches(table[r], relative, text);
      if (found.isEmpty()) continue;
      if (matchesAny(relative, table[r].exceptions))
        excused[r].insert(relative);
      else
        scan.findings += found;
    }
  }
  for (qsizetype r = 0; r < table.size(); ++r)
    for (const QString& exception : table[r].exceptions)
      if (!exception.contains(u'*') && !excused[r].contains(exception))
        scan.staleExceptions << exception + QStringLiteral(": no longer breaks \"") +
                                    table[r].name + QStringLiteral("\"; drop the exception");
  return scan;
}

}  // namespace

class LayerRulesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The check itself: which lines of which files each rule catches.
  void rulesTable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rule");  // the rule's name, empty when nothing is found
    const QString views = rules().at(0).name;
    const QString shellOnly = rules().at(1).name;
    const QString cores = rules().at(2).name;
    const QString areaList = rules().at(3).name;
    const QString sidebarAreas = rules().at(4).name;
    QTest::newRow("view calls the api") << "Views/Jobs/X.cpp"
                                        << "api::jobs::history(engine, {id}, this, done);" << views;
    QTest::newRow("view calls a template api function")
        << "Views/Garage/X.cpp"
        << "api::garage::call<Json>(engine, p, this, done);" << views;
    QTest::newRow("view calls the client")
        << "Views/Browser/X.h"
        << "m_engine->call<Listing>(method, p, this, d);" << views;
    QTest::newRow("view subscribes") << "Views/Shell/X.cpp"
                                     << "engine.subscribe<Transfer>(name, this, h);" << views;
    QTest::newRow("view names an api type") << "Views/Jobs/X.cpp"
                                            << "api::jobs::PlanParams params{id};" << QString();
    QTest::newRow("view's comment") << "Views/Jobs/X.cpp"
                                    << "x = 1;  // api::jobs::plan(e)" << QString();
    QTest::newRow("view's block comment") << "Views/Jobs/X.cpp"
                                          << "/* engine.call<X>( */ y = 2;" << QString();
    QTest::newRow("view includes AppState") << "Views/Jobs/X.cpp"
                                            << "#include \"App/AppState.h\"" << shellOnly;
    QTest::newRow("core includes the link router") << "Browser/X.cpp"
                                                   << "  #  include \"App/LinkRouter.h\"" << cores;
    QTest::newRow("core includes a record") << "Editor/X.cpp"
                                            << "#include \"Records/Location.h\"" << QString();
    QTest::newRow("model names AppState in a comment")
        << "Models/X.cpp"
        << "// #include \"App/AppState.h\"" << QString();
    QTest::newRow("browser builds the areas")
        << "Views/Browser/X.cpp"
        << "BrowserView view(services, connection, applicationAreas());" << areaList;
    QTest::newRow("sidebar builds the areas") << "Views/Sidebar/X.cpp"
                                              << "m_areas = applicationAreas ();" << areaList;
    QTest::newRow("sidebar includes an area's rule")
        << "Views/Sidebar/X.cpp"
        << "#include \"Garage/GarageAreaRule.h\"" << sidebarAreas;
    QTest::newRow("sidebar menus include an area's views")
        << "Sidebar/X.h"
        << "#include \"Views/Disk/DiskArea.h\"" << sidebarAreas;
    QTest::newRow("sidebar includes the shell's list")
        << "Views/Sidebar/X.cpp"
        << "#include \"Views/Shell/Areas.h\"" << sidebarAreas;
    QTest::newRow("sidebar menus include the area interface")
        << "Sidebar/X.h"
        << "#include \"Browser/Area.h\"" << QString();
    QTest::newRow("sidebar takes the browser's areas")
        << "Views/Sidebar/X.h"
        << "#include \"Views/Browser/BrowserAreas.h\"" << QString();
    QTest::newRow("model calls the api")
        << "Jobs/PlanModel.cpp"
        << "api::jobs::plan(engine, job, this, done);" << QString();
  }
  void rulesTable() {
    QFETCH(QString, path);
    QFETCH(QString, code);
    QFETCH(QString, rule);
    QStringList found;
    for (const LayerRule& r : rules()) found += breaches(r, path, QStringLiteral("\n") + code);
    if (rule.isEmpty()) {
      QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    } else {
      QCOMPARE(found, QStringList{path + QStringLiteral(":2: ") + rule});
    }
  }

  void globs_data() {
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("matches");
    QTest::newRow("deep") << "Views/**"
                          << "Views/Jobs/tests2/X.cpp" << true;
    QTest::newRow("other folder") << "Views/**"
                                  << "Jobs/X.cpp" << false;
    QTest::newRow("one level") << "Views/Shell/*"
                               << "Views/Shell/Root.cpp" << true;
    QTest::newRow("not deeper") << "Views/Shell/*"
                                << "Views/Shell/a/Root.cpp" << false;
    QTest::newRow("one file") << "App/AppState.h"
                              << "App/AppState.h" << true;
    QTest::newRow("dot is a dot") << "App/AppState.h"
                                  << "App/AppStateXh" << false;
  }
  void globs() {
    QFETCH(QString, glob);
    QFETCH(QString, path);
    QFETCH(bool, matches);
    QCOMPARE(matchesAny(path, {glob}), matches);
  }

  // An exception is one of the files the rule holds for, and still needs to be one.
  void exceptionsAreLive() {
    const LayerRule rule{QStringLiteral("r"),
                         {QStringLiteral("Views/**")},
                         QRegularExpression(QStringLiteral("forbidden\\(")),
                         {QStringLiteral("Views/Gone.cpp")}};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Views")));
    QFile file(dir.filePath(QStringLiteral("Views/Gone.cpp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("int x = 0;\n");
    file.close();
    const Scan scan = scanApplication(dir.path(), {rule});
    QVERIFY(scan.findings.isEmpty());
    QCOMPARE(scan.staleExceptions.size(), 1);
  }

  void applicationKeepsItsLayers() {
    const Scan scan = scanApplication(QStringLiteral(APP_SOURCE_DIR), rules());
    QVERIFY2(scan.findings.isEmpty(), qPrintable(scan.findings.join(u'\n')));
    QVERIFY2(scan.staleExceptions.isEmpty(), qPrintable(scan.staleExceptions.join(u'\n')));
  }

  // The tests' rule, and the folders it reads.
  void testRulesTable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");
    QTest::newRow("area test includes AppState") << "Views/Disk/tests/XTest.cpp"
                                                 << "#include \"App/AppState.h\"" << true;
    QTest::newRow("area test makes the tests' whole state")
        << "Browser/tests/XTest.cpp"
        << "#include \"testsupport/TestState.h\"" << true;
    QTest::newRow("area test makes the application")
        << "Views/Jobs/tests/x_screenshot.cpp"
        << "#include \"Views/Shell/VantrelFSApp.h\"" << true;
    QTest::newRow("area test builds its services")
        << "Browser/tests/XTest.cpp"
        << "#include \"testsupport/TestServices.h\"" << false;
    QTest::newRow("the composition root's test") << "App/tests/XTest.cpp"
                                                 << "#include \"testsupport/TestState.h\"" << false;
    QTest::newRow("the shell's test") << "Views/Shell/tests/XTest.cpp"
                                      << "#include \"App/AppState.h\"" << false;
  }
  void testRulesTable() {
    QFETCH(QString, path);
    QFETCH(QString, code);
    QFETCH(bool, found);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QFileInfo(path).path()));
    QFile file(dir.filePath(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(code.toUtf8() + "\n");
    file.close();
    LayerRule rule = testRules().at(0);
    rule.exceptions = {QStringLiteral("App/**"), QStringLiteral("Views/Shell/**"),
                       QStringLiteral("Structure/**")};
    QCOMPARE(scanApplication(dir.path(), {rule}, true).findings.size(), found ? 1 : 0);
    // The application's scan doesn't read tests.
    QVERIFY(scanApplication(dir.path(), rules()).findings.isEmpty());
  }

  void testsBuildWhatTheyUse() {
    const Scan scan = scanApplication(QStringLiteral(APP_SOURCE_DIR), testRules(), true);
    QVERIFY2(scan.findings.isEmpty(), qPrintable(scan.findings.join(u'\n')));
    QVERIFY2(scan.staleExceptions.isEmpty(), qPrintable(scan.staleExceptions.join(u'\n')));
  }
};

QTEST_GUILESS_MAIN(LayerRulesTest)

#include "LayerRulesTest.moc"
