// Names from outside in the browser's dialogs, against the real engine on a folder of this
// computer: a name that looks like markup is shown as written and keeps every dialog its own
// size; a name with a right-to-left override shows the override ("<U+202E>") where the browser
// asks to delete or move it, so "invoice\u202etxt.exe" can't pass as "invoiceexe.txt". The same
// for the jobs, disk, storage administration and connection editor sheets, over a scripted
// engine whose names, paths and messages carry such a name (a table of views).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QTest>

#include "App/AppState.h"
#include "Disk/DiskScan.h"
#include "Disk/DiskScans.h"
#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Browser/MoveConfirmSheet.h"
#include "Views/Disk/DiskView.h"
#include "Views/Editor/ConnectionEditorView.h"
#include "Views/Jobs/HistorySheet.h"
#include "Views/Jobs/JobsView.h"
#include "Views/Jobs/PlanSheet.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/TextPrompt.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

const QString kMarkup = QStringLiteral("<img width=32000 height=32000 src=q>.txt");
const QString kOverride = QStringLiteral("invoice\u202etxt.exe");
// A name with both: markup first, an override after.
const QString kHostile = kMarkup + QStringLiteral(" ") + kOverride;
const std::string kHostileUtf8 = kHostile.toStdString();

bool small(const QWidget* w) {
  const QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint());
  return w->width() < 1200 && w->height() < 800 && hint.width() < 1200 && hint.height() < 800;
}

QString sizeOf(const QWidget* w) {
  return QStringLiteral("%1×%2 (hint %3×%4)")
      .arg(w->width())
      .arg(w->height())
      .arg(w->sizeHint().width())
      .arg(w->sizeHint().height());
}

// The message box on screen, when one is (closed ones may linger until deleted).
QMessageBox* shownBox(const QWidget& view) {
  for (QMessageBox* box : view.findChildren<QMessageBox*>())
    if (box->isVisible()) return box;
  return nullptr;
}

// The labels of a widget whose text contains `text`, all shown as plain text.
int plainLabelsWith(const QWidget* w, const QString& text) {
  int found = 0;
  for (const QLabel* label : w->findChildren<QLabel*>())
    if (label->text().contains(text)) {
      if (label->textFormat() != Qt::PlainText) return -1;
      ++found;
    }
  return found;
}

ConnectionItem remote(const QString& id, const QString& name, const QString& backend) {
  ConnectionItem c;
  c.id = id;
  c.name = name;
  c.source = QStringLiteral("rclone");
  c.backend = backend;
  c.supported = true;
  return c;
}

// Clicks the middle of a control once it is on screen.
void click(QWidget* w) {
  QVERIFY(w);
  QTRY_VERIFY(w->isVisible() && !w->rect().isEmpty());
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A job the scripted engine lists, named kHostile.
Json hostileJob() {
  return {{"id", "0123456789ab"},
          {"name", kHostileUtf8},
          {"mode", "copy"},
          {"source", {{"connection", "local"}, {"path", "/tmp/" + kHostileUtf8}}},
          {"destination", {{"connection", "local"}, {"path", "/tmp/copy"}}},
          {"createdAt", "2026-12-17T10:00:00Z"},
          {"updatedAt", "2026-12-17T10:00:00Z"}};
}

// What one view of the table showed: the widget on screen, the texts its labels must show as
// written, and the names a delete or move confirmation shows with the override made visible.
struct Shown {
  QWidget* widget = nullptr;
  QStringList written;
  QString confirmation;
};

}  // namespace

class OutsideNamesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void dialogsShowNamesAsWritten() {
    RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(kMarkup), "hi");
    writeFile(dir.filePath(kOverride), "MZ");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Archive")));
    Places::setStart(dir.path(), QStringLiteral("local"));
    BrowserParts t;
    BrowserView view(t.services(), thisComputer(), BrowserAreas{});
    view.resize(900, 600);
    view.show();
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading() && s.entries().size() == 3, 60000);
    auto* table = qobject_cast<QTableView*>(view.contentView());
    QVERIFY(table);
    auto rowOf = [&](const QString& name) {
      for (int i = 0; i < s.entries().size(); ++i)
        if (s.entries()[i].name == name) return i;
      return -1;
    };

    // Delete asks with the name as written and the override shown.
    table->setFocus();
    table->selectRow(rowOf(kOverride));
    QCOMPARE(s.selectedEntries().size(), 1);
    QTest::keyClick(table, Qt::Key_Delete);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = shownBox(view)), 30000);
    const QString title = QStringLiteral("Delete \u201Cinvoice<U+202E>txt.exe\u201D?");
    QCOMPARE(box->text(), title);
    QCOMPARE(plainLabelsWith(box, title), 1);
    QVERIFY2(small(box), qPrintable(sizeOf(box)));
    box->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!shownBox(view), 30000);
    QVERIFY(QFile::exists(dir.filePath(kOverride)));

    // The rename prompt's title.
    const Entry markup = s.entries()[rowOf(kMarkup)];
    s.sheets().setRenameTo(markup.name);
    s.sheets().setRenaming(markup);
    TextPrompt* prompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((prompt = view.findChild<TextPrompt*>()) && prompt->isVisible(),
                             30000);
    QCOMPARE(plainLabelsWith(prompt, kMarkup), 1);
    QVERIFY2(small(prompt), qPrintable(sizeOf(prompt)));
    prompt->reject();

    // The move confirmation of the item with the override.
    PendingMove move;
    move.paths = {dir.filePath(kOverride)};
    move.destination = dir.filePath(QStringLiteral("Archive"));
    move.known = {s.entries()[rowOf(kOverride)]};
    MoveConfirmSheet sheet(t.engine(), thisComputer(), move, [] {});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(plainLabelsWith(&sheet, QStringLiteral("invoice<U+202E>txt.exe")), 1);
    QCOMPARE(plainLabelsWith(&sheet, kOverride), 0);
    QVERIFY2(small(&sheet), qPrintable(sizeOf(&sheet)));
  }
  // Each view with outside text: its labels hold the text as plain text, it keeps a size that
  // fits the screen, and its delete or move confirmation shows the override.
  void viewsShowOutsideTextAsWritten_data() {
    QTest::addColumn<QString>("view");
    for (const char* view : {"jobs: delete confirmation", "jobs: history", "jobs: preview error",
                             "disk: names and move confirmation", "storage admin: refusal",
                             "connection editor: an rclone remote"})
      QTest::newRow(view) << QString::fromLatin1(view);
  }

  void viewsShowOutsideTextAsWritten() {
    QFETCH(QString, view);
    const Json job = hostileJob();
    Job record = Job::blank();
    record.id = QStringLiteral("0123456789ab");
    record.name = kHostile;
    record.source = {QStringLiteral("local"), QStringLiteral("/tmp/") + kHostile};
    record.destination = {QStringLiteral("local"), QStringLiteral("/tmp/copy")};
    const Json sweep = {
        {"os", "Linux"},
        {"home", "/home/u"},
        {"categories",
         {{{"id", "caches"},
           {"title", "Caches"},
           {"detail", "Held by " + kHostileUtf8},
           {"safety", "safe"},
           {"bytes", 4000},
           {"items", {{{"path", "/home/u/.cache/" + kHostileUtf8}, {"bytes", 4000}}}}}}}};
    const bool editor = view.startsWith(QLatin1String("connection editor"));
    // The editor reads the remote's options from the real engine; the others' texts are scripted.
    std::optional<FakeEngine> fake;
    std::optional<RealEngine> real;
    if (!editor)
      fake.emplace(Json{
          {"methods",
           {{"jobs.list", {{{"result", Json::array({job})}}}},
            {"jobs.history", {{{"error", "no history for " + kHostileUtf8}}}},
            {"jobs.plan", {{{"error", "source: directory not found: /tmp/" + kHostileUtf8}}}},
            {"disk.volumes",
             {{{"result",
                {{{"name", kHostileUtf8},
                  {"mount", "/media/" + kHostileUtf8},
                  {"total", 1000},
                  {"used", 500},
                  {"free", 500}}}}}}},
            {"disk.sweep", {{{"result", sweep}}}},
            {"disk.home", {{{"result", {{{"path", "/home/u/" + kHostileUtf8}, {"bytes", 9000}}}}}}},
            {"admin.info", {{{"error", "no buckets at " + kHostileUtf8}}}}}}});
    if (editor) {
      real.emplace();
      QFile conf(qEnvironmentVariable("VANTRELFS_RCLONE_CONFIG"));
      QVERIFY(conf.open(QIODevice::Append));
      conf.write("[" + kMarkup.toUtf8() + "]\ntype = alias\nremote = /nonexistent\n");
    }
    TestState t;
    AppState& state = *t.state;
    DiskScans scans;
    std::unique_ptr<QWidget> owner;
    Shown shown;

    if (view == QLatin1String("jobs: delete confirmation")) {
      auto* jobs = new JobsView(state.jobs(), state.jobsService(), state.connections(),
                                state.transfers(), state.scheduler(), state.engine());
      owner.reset(jobs);
      jobs->resize(900, 500);
      jobs->show();
      auto* table = jobs->findChild<QTableView*>();
      QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 1, 60000);
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                        table->visualRect(table->model()->index(0, 0)).center());
      QTest::keyClick(table, Qt::Key_Delete);
      QTRY_VERIFY(jobs->deleteConfirmation() && jobs->deleteConfirmation()->isVisible());
      shown = {jobs->deleteConfirmation(), {}, visibleName(kHostile)};
    } else if (view == QLatin1String("jobs: history")) {
      auto* sheet = new HistorySheet(state.engine(), record);
      owner.reset(sheet);
      sheet->show();
      shown = {sheet, {kHostile}, {}};
    } else if (view == QLatin1String("jobs: preview error")) {
      auto* sheet = new PlanSheet(state.jobsService(), record);
      owner.reset(sheet);
      sheet->show();
      QTRY_VERIFY_WITH_TIMEOUT(sheet->error().has_value(), 60000);
      QTRY_VERIFY(sheet->errorLabel()->isVisible());
      // The title and the engine's message.
      shown = {
          sheet, {QStringLiteral("Preview: ") + kHostile, QStringLiteral("/tmp/") + kHostile}, {}};
    } else if (view.startsWith(QLatin1String("disk"))) {
      auto* sheet = new DiskView(scans, state.engine(),
                                 remote(QStringLiteral("rclone:box"), kHostile, "sftp"));
      owner.reset(sheet);
      sheet->resize(800, 600);
      sheet->show();
      QTRY_VERIFY_WITH_TIMEOUT(!sheet->scan().scanning() && sheet->scan().volumes(), 60000);
      click(sheet->content()->findChild<QToolButton*>(QStringLiteral("expand:caches")));
      QTRY_VERIFY(sheet->content()->findChild<QCheckBox*>(QStringLiteral("category:caches")));
      // Names, mounts, the category's detail and the home folder's rows as written.
      QCOMPARE(plainLabelsWith(sheet, QStringLiteral("Disk: ") + kHostile), 1);
      QCOMPARE(plainLabelsWith(sheet, QStringLiteral("/media/") + kHostile), 1);
      QCOMPARE(plainLabelsWith(sheet, QStringLiteral("Held by ") + kHostile), 1);
      QVERIFY2(small(sheet), qPrintable(sizeOf(sheet)));
      click(sheet->content()->findChild<QCheckBox*>(QStringLiteral("category:caches")));
      click(sheet->moveButton());
      QTRY_VERIFY(sheet->confirmation() && sheet->confirmation()->isVisible());
      shown = {sheet->confirmation(), {}, visibleName(kHostile)};
    } else if (view.startsWith(QLatin1String("storage admin"))) {
      auto* sheet = new StorageAdminView(
          state.engine(), remote(QStringLiteral("rclone:m"), QStringLiteral("m"), "s3"), {});
      owner.reset(sheet);
      sheet->show();
      QTRY_COMPARE_WITH_TIMEOUT(sheet->content(), QStringLiteral("error"), 60000);
      shown = {sheet, {QStringLiteral("no buckets at ") + kHostile}, {}};
    } else {
      // The remote of rclone.conf named with markup, opened in the editor.
      std::optional<ConnectionItem> item;
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            for (const ConnectionItem& c : state.connections().records())
              if (c.name == kMarkup) item = c;
            return item.has_value();
          }(),
          60000);
      QTRY_VERIFY_WITH_TIMEOUT(state.connections().presets().has_value(), 60000);
      auto* editor =
          new ConnectionEditorView(state.editorServices(), EditorTarget::editRclone(*item));
      owner.reset(editor);
      editor->show();
      QTRY_VERIFY_WITH_TIMEOUT(editor->findChild<QLabel*>(QStringLiteral("title")), 60000);
      shown = {editor, {QStringLiteral("Edit ") + kMarkup}, {}};
    }

    QVERIFY(shown.widget);
    QVERIFY(QTest::qWaitForWindowExposed(shown.widget));
    for (const QString& text : shown.written)
      QVERIFY2(plainLabelsWith(shown.widget, text) >= 1, qPrintable(text));
    // No label shows any part of the name as formatted text.
    QVERIFY(plainLabelsWith(shown.widget, kMarkup) >= 0);
    if (!shown.confirmation.isEmpty()) {
      auto* box = qobject_cast<QMessageBox*>(shown.widget);
      QVERIFY(box);
      QVERIFY2((box->text() + box->informativeText()).contains(shown.confirmation),
               qPrintable(box->text() + box->informativeText()));
      QVERIFY(plainLabelsWith(box, shown.confirmation) >= 1);
      QCOMPARE(plainLabelsWith(box, kOverride), 0);
      box->reject();
    }
    QVERIFY2(small(shown.widget), qPrintable(sizeOf(shown.widget)));
  }
};

QTEST_MAIN(OutsideNamesTest)
#include "OutsideNamesTest.moc"
