// The jobs screen end to end against the real engine and an `rclone serve sftp` peer on
// 127.0.0.1: a sync job from a folder of this computer to the peer is made in the editor, listed,
// previewed (adds and a delete), run from the preview, judged with `rclone lsjson` on the peer,
// looked up in its history and deleted; a job saved from the terminal shows up in the list; the
// empty state, the toolbar's states and the scheduler's footer follow.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QtTest>

#include "Jobs/HistoryModel.h"
#include "Jobs/JobEditorModel.h"
#include "Jobs/JobsListModel.h"
#include "Jobs/PlanModel.h"
#include "Views/Jobs/HistorySheet.h"
#include "Views/Jobs/JobEditorSheet.h"
#include "Views/Jobs/JobsView.h"
#include "Views/Jobs/LocationField.h"
#include "Views/Jobs/PlanSheet.h"
#include "Actions/tests/Peers.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

constexpr int kLimit = 120000;  // generous: a loaded two-core machine

void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QString run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  p.waitForStarted();
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(kLimit);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

class JobsViewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::RealEngine> m_engine;
  std::unique_ptr<test::SftpPeer> m_peer;
  QTemporaryDir m_source;  // the job's source on this computer
  int m_port = 0;
  QString m_obscured;

  QString served(const QString& path) const { return QDir(m_peer->folder()).filePath(path); }

  // The peer's folder as a client we didn't write lists it.
  QStringList peerNames(const QString& folder) {
    const QString remote = QStringLiteral(":sftp,host=127.0.0.1,port=%1,user=u,pass='%2':%3")
                               .arg(m_port)
                               .arg(m_obscured, folder);
    const QJsonArray items =
        QJsonDocument::fromJson(
            run(QStringLiteral("rclone"), {QStringLiteral("lsjson"), remote,
                                           QStringLiteral("--config"), QStringLiteral("/dev/null")})
                .toUtf8())
            .array();
    QStringList names;
    for (const auto& item : items)
      names << item.toObject().value(QStringLiteral("Name")).toString();
    names.sort();
    return names;
  }

 private slots:
  void initTestCase() {
    test::pinEnvironment();
    m_engine = std::make_unique<test::RealEngine>();
    m_peer = std::make_unique<test::SftpPeer>(
        test::SftpOptions{.user = QStringLiteral("u"), .pass = QStringLiteral("pw")});
    QVERIFY2(m_peer->up(), qPrintable(m_peer->error()));
    m_port = m_peer->port();
    m_obscured =
        run(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("-")}, "pw");
    QVERIFY(!m_obscured.isEmpty());
    // The peer as a remote of the engine's rclone.conf.
    QFile conf(QFileInfo(m_engine->diskFolder()).dir().filePath(QStringLiteral("rclone.conf")));
    QVERIFY(conf.open(QIODevice::Append));
    conf.write(
        QStringLiteral("[peer]\ntype = sftp\nhost = 127.0.0.1\nport = %1\nuser = u\npass = %2\n\n")
            .arg(m_port)
            .arg(m_obscured)
            .toUtf8());
  }

  void cleanupTestCase() { m_peer.reset(); }

  void createPreviewRunAndDelete() {
    writeFile(m_source.filePath(QStringLiteral("a.txt")), "alpha");
    writeFile(m_source.filePath(QStringLiteral("sub/b.txt")), "bravo!");
    writeFile(m_source.filePath(QStringLiteral("skip.tmp")), "scratch");
    writeFile(served(QStringLiteral("in/old.txt")), "stale");

    test::TestState ts;
    AppState& state = *ts.state;
    JobsView view(state.jobs(), state.jobsService(), state.connections(), state.transfers(),
                  state.scheduler(), state.engine());
    view.resize(900, 500);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(
        state.connections().connection(QStringLiteral("rclone:peer")).has_value(), kLimit);

    // No jobs yet: the empty state, Preview and Run Now disabled, no footer.
    QTRY_VERIFY_WITH_TIMEOUT(view.emptyState()->isVisible(), kLimit);
    QVERIFY(!view.previewAction()->isEnabled());
    QVERIFY(!view.runAction()->isEnabled());
    QVERIFY(view.newAction()->isEnabled());
    QVERIFY(!view.footer()->isVisible());

    // New Job: a sync from the source folder to the peer's "in", daily at 03:30, skipping *.tmp.
    view.newAction()->trigger();
    QVERIFY(view.editor());
    JobEditorSheet* editor = view.editor();
    QCOMPARE(editor->saveButton()->text(), QStringLiteral("Create Job"));
    QVERIFY(!editor->saveButton()->isEnabled());
    QTest::keyClicks(editor->nameField(), QStringLiteral("Nightly"));
    QVERIFY(!editor->saveButton()->isEnabled());  // no destination yet
    editor->modePicker()->setCurrentIndex(1);
    Q_EMIT editor->modePicker()->activated(1);
    QVERIFY(editor->syncWarning()->isVisibleTo(editor));
    QLineEdit* from = editor->sourceField()->folderField();
    from->selectAll();
    QTest::keyClicks(from, m_source.path());
    QComboBox* to = editor->destinationField()->connectionPicker();
    QCOMPARE(to->itemText(0), QStringLiteral("Choose…"));
    const int peer = to->findData(QStringLiteral("rclone:peer"));
    QVERIFY(peer > 0);
    to->setCurrentIndex(peer);
    QVERIFY(to->findText(QStringLiteral("Choose…")) < 0);  // offered only while none is chosen
    QVERIFY(!editor->destinationField()->chooseButton()->isVisibleTo(editor));
    QCOMPARE(editor->destinationField()->folderField()->placeholderText(),
             QStringLiteral("bucket/folder"));
    QTest::keyClicks(editor->destinationField()->folderField(), QStringLiteral("in"));
    editor->excludeField()->setPlainText(QStringLiteral("  *.tmp\r\n\r\n"));
    editor->runPicker()->setCurrentIndex(2);
    Q_EMIT editor->runPicker()->activated(2);
    QVERIFY(editor->timeField()->isVisibleTo(editor));
    editor->timeField()->setTime(QTime(3, 30));
    QVERIFY(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!view.editor(), kLimit);  // saved and closed

    JobsListModel* model = view.model();
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, kLimit);
    const Job saved = model->at(0).job;
    QCOMPARE(saved.name, QStringLiteral("Nightly"));
    QCOMPARE(saved.mode, QStringLiteral("sync"));
    QCOMPARE(saved.destination, (Location{QStringLiteral("rclone:peer"), QStringLiteral("in")}));
    QCOMPARE(saved.exclude.value_or(QStringList()), QStringList{QStringLiteral("*.tmp")});
    QCOMPARE(saved.schedule, (Schedule{std::nullopt, QStringLiteral("03:30"), true}));
    QVERIFY(view.table()->isVisible());
    QCOMPARE(model->index(0, JobsListModel::ScheduleColumn).data().toString(),
             QStringLiteral("Daily at 03:30"));
    QCOMPARE(model->index(0, JobsListModel::FromToColumn).data().toString(),
             QStringLiteral("This Computer:%1 → peer:in").arg(m_source.path()));
    // A scheduled job brings up the footer; the agent was registered.
    QTRY_VERIFY_WITH_TIMEOUT(view.footer()->isVisible(), kLimit);
    QTRY_COMPARE_WITH_TIMEOUT(
        view.footerText()->text(),
        QStringLiteral("Scheduled jobs run in the background, even when VantrelFS is closed."),
        kLimit);
    QVERIFY(ts.agent->calls.contains(QStringLiteral("register")));

    // Preview: two files to add (the .tmp is left out), the stale file to delete.
    QVERIFY(!view.previewAction()->isEnabled());
    view.table()->selectRow(0);
    QVERIFY(view.previewAction()->isEnabled());
    view.previewAction()->trigger();
    PlanSheet* plan = view.planSheet();
    QVERIFY(plan);
    QVERIFY(!plan->runButton()->isEnabled());  // while comparing
    QTRY_VERIFY_WITH_TIMEOUT(plan->plan().has_value() || plan->error().has_value(), kLimit);
    QVERIFY2(!plan->error(), qPrintable(plan->error().value_or(QString())));
    QCOMPARE(plan->counterTexts(), QStringList({"2 to add", "0 to update", "1 to delete",
                                                QStringLiteral("11 bytes to send")}));
    QCOMPARE(plan->model()->rowCount(), 3);
    QVERIFY(!plan->truncationLabel()->isVisible());
    QVERIFY(plan->runButton()->isEnabled());
    QTest::mouseClick(plan->runButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!view.planSheet(), kLimit);

    // The run ends; its last run shows in the row; the peer holds exactly the source's files.
    QTRY_VERIFY_WITH_TIMEOUT(model->at(0).job.lastRun.has_value() && !model->at(0).running, kLimit);
    QVERIFY2(model->at(0).job.lastRun->ok,
             qPrintable(model->at(0).job.lastRun->error.value_or(QString())));
    QCOMPARE(peerNames(QStringLiteral("in")), QStringList({"a.txt", "sub"}));
    QCOMPARE(peerNames(QStringLiteral("in/sub")), QStringList({"b.txt"}));
    QCOMPARE(model->index(0, JobsListModel::LastRunColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("2 transferred, 1 deleted, 11 bytes"));

    // A second preview finds nothing to do.
    view.previewAction()->trigger();
    QVERIFY(view.planSheet());
    QTRY_VERIFY_WITH_TIMEOUT(
        view.planSheet()->plan().has_value() || view.planSheet()->error().has_value(), kLimit);
    QVERIFY(view.planSheet()->showsUpToDate());
    QCOMPARE(
        view.planSheet()->counterTexts(),
        QStringList({"0 to add", "0 to update", "0 to delete", QStringLiteral("0 bytes to send")}));
    QTest::mouseClick(view.planSheet()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!view.planSheet());

    // History, from the context menu.
    std::unique_ptr<QMenu> menu(view.contextMenu({saved.id}, &view));
    QStringList items;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items << a->text();
    QCOMPARE(items, QStringList({"Preview…", "Run Now", "Edit…", "History…", "Delete…"}));
    menu->actions()[4]->trigger();
    HistorySheet* history = view.historySheet();
    QVERIFY(history);
    QTRY_VERIFY_WITH_TIMEOUT(history->loaded(), kLimit);
    QCOMPARE(history->model()->rowCount(), 1);
    QCOMPARE(history->model()->index(0, HistoryModel::TriggerColumn).data().toString(),
             QStringLiteral("Manual"));
    QCOMPARE(history->model()->index(0, HistoryModel::ResultColumn).data().toString(),
             QStringLiteral("OK"));
    QCOMPARE(history->model()->index(0, HistoryModel::FilesColumn).data().toString(),
             QStringLiteral("2 / 1 del"));
    QTest::mouseClick(history->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!view.historySheet());
    QVERIFY(
        std::unique_ptr<QMenu>(view.contextMenu({QStringLiteral("nothing")}, &view))->isEmpty());

    // A job saved from the terminal appears by itself. The engine notices changes of the job file
    // from its second look at it on (it looks every 3 s), so a save made before that first look
    // is saved again, unchanged, until the list shows it.
    auto terminalSave = [&](const QString& params) {
      QProcess terminal;
      terminal.start(QStringLiteral(VANTRELFS_ENGINE_BIN),
                     {QStringLiteral("call"), QStringLiteral("jobs.save"), params});
      terminal.waitForFinished(kLimit);
      return QString::fromUtf8(terminal.readAllStandardOutput());
    };
    const QString fromTerminal =
        QStringLiteral(
            R"("name":"From terminal","mode":"copy","source":{"connection":"local","path":"%1"},)"
            R"("destination":{"connection":"rclone:peer","path":"copy"})")
            .arg(m_source.path());
    const QString reply = terminalSave(QLatin1Char('{') + fromTerminal + QLatin1Char('}'));
    const QString id =
        QJsonDocument::fromJson(reply.toUtf8()).object().value(QStringLiteral("id")).toString();
    QVERIFY2(!id.isEmpty(), qPrintable(reply));
    for (int attempt = 0; attempt < 10 && model->rowCount() < 2; ++attempt) {
      if (QTest::qWaitFor([&] { return model->rowCount() == 2; }, 10000)) break;
      terminalSave(QStringLiteral(R"({"id":"%1",%2})").arg(id, fromTerminal));
    }
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(model->rowOf(id).has_value());
    QVERIFY(model->rowOf(saved.id).has_value());

    // Delete the first job: only the job goes, the files stay.
    view.confirmDelete(saved);
    QMessageBox* confirm = view.deleteConfirmation();
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("Delete “Nightly”?"));
    QCOMPARE(confirm->informativeText(),
             QStringLiteral("Only the job is deleted; no files are touched."));
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* b : confirm->buttons())
      if (b->text() == QStringLiteral("Delete Job")) remove = b;
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, kLimit);
    QCOMPARE(model->at(0).job.name, QStringLiteral("From terminal"));
    QVERIFY(!view.previewAction()->isEnabled());  // the selected job is gone
    QCOMPARE(peerNames(QStringLiteral("in")), QStringList({"a.txt", "sub"}));
    // No enabled schedule is left: the footer goes.
    QTRY_VERIFY_WITH_TIMEOUT(!view.footer()->isVisible(), kLimit);
  }

  void failedPreviewShowsTheEnginesMessage() {
    test::TestState ts;
    AppState& state = *ts.state;
    Job job = Job::blank();
    job.name = QStringLiteral("Missing source");
    job.source = {QStringLiteral("local"), m_source.filePath(QStringLiteral("no such folder"))};
    job.destination = {QStringLiteral("rclone:peer"), QStringLiteral("x")};
    PlanSheet sheet(state.jobsService(), job);
    sheet.show();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.plan().has_value() || sheet.error().has_value(), kLimit);
    QVERIFY(!sheet.plan());
    QVERIFY2(sheet.error()->startsWith(QStringLiteral("source: ")), qPrintable(*sheet.error()));
    QCOMPARE(sheet.errorLabel()->text(), *sheet.error());
    QVERIFY(sheet.errorLabel()->isVisible());
    QVERIFY(!sheet.runButton()->isEnabled());
  }

  // Every field of the job editor has a visible label of its own (the two locations' connection
  // and folder, and the two pattern fields), so filled fields can be told apart.
  void editorLabelsEveryField() {
    test::TestState ts;
    JobEditorSheet editor(ts.state->connections(), ts.state->jobsService(), Job::blank());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QStringList labels, unlabelled;
    const QList<QWidget*> fields = editor.findChildren<QWidget*>();
    for (QWidget* field : fields) {
      const bool input = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                         qobject_cast<QPlainTextEdit*>(field) || qobject_cast<QTimeEdit*>(field);
      // The line edit inside a time or combo box is that box's.
      QWidget* owner = field->parentWidget();
      if (!input || !field->isVisible() || qobject_cast<QAbstractSpinBox*>(owner) ||
          qobject_cast<QComboBox*>(owner))
        continue;
      QLabel* named = nullptr;
      for (QLabel* label : editor.findChildren<QLabel*>())
        if (label->buddy() == field && label->isVisible() && !label->text().isEmpty())
          named = label;
      if (named)
        labels << named->text();
      else
        unlabelled << field->accessibleName();
    }
    QVERIFY2(unlabelled.isEmpty(), qPrintable(unlabelled.join(QStringLiteral(", "))));
    for (const char* text :
         {"Name", "Mode", "Connection", "Folder", "Include (one pattern per line)",
          "Exclude (one pattern per line)", "Run"})
      QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    QCOMPARE(labels.count(QStringLiteral("Connection")), 2);  // From and To
    QCOMPARE(labels.count(QStringLiteral("Folder")), 2);
  }

  // With no jobs, the empty state's description shows whole: its label is as high as its
  // wrapped lines need.
  void emptyStateShowsItsWholeText() {
    test::FakeEngine fake({{"methods", {{"jobs.list", {{{"result", Json::array()}}}}}}});
    test::TestState ts;
    JobsView view(ts.state->jobs(), ts.state->jobsService(), ts.state->connections(),
                  ts.state->transfers(), ts.state->scheduler(), ts.state->engine());
    view.resize(900, 500);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.emptyState()->isVisible(), kLimit);
    QLabel* text = nullptr;
    for (QLabel* label : view.emptyState()->findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("Save a copy, sync or move"))) text = label;
    QVERIFY(text && text->isVisible());
    QVERIFY(text->wordWrap());
    QVERIFY2(text->height() >= text->heightForWidth(text->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(text->height())
                            .arg(text->heightForWidth(text->width()))));
  }

  // Closing the preview while it still compares cancels its dry run in the engine.
  void closingThePreviewCancelsTheDryRun() {
    const Json job = {{"id", "0123456789ab"},
                      {"name", "Nightly"},
                      {"mode", "copy"},
                      {"source", {{"connection", "local"}, {"path", "/tmp"}}},
                      {"destination", {{"connection", "local"}, {"path", "/tmp/copy"}}},
                      {"createdAt", "2026-12-17T10:00:00Z"},
                      {"updatedAt", "2026-12-17T10:00:00Z"}};
    test::FakeEngine fake({{"methods",
                            {{"jobs.list", {{{"result", Json::array({job})}}}},
                             {"jobs.plan", {{{"silent", true}}}}}}});
    test::TestState ts;
    JobsView view(ts.state->jobs(), ts.state->jobsService(), ts.state->connections(),
                  ts.state->transfers(), ts.state->scheduler(), ts.state->engine());
    view.resize(900, 500);
    view.show();
    auto* table = view.findChild<QTableView*>();
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 1, kLimit);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, 0)).center());
    QTRY_VERIFY(view.previewAction()->isEnabled());
    QTest::mouseClick(view.findChild<QToolBar*>()->widgetForAction(view.previewAction()),
                      Qt::LeftButton);
    QPointer<PlanSheet> sheet = view.findChild<PlanSheet*>();
    QVERIFY(sheet);
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("jobs.plan")).size(), 1, kLimit);
    const auto planId = fake.requests(QStringLiteral("jobs.plan")).first().at("id");
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!sheet);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const Json& r : fake.requests(QStringLiteral("request.cancel")))
            if (r.at("params").at("ID") == planId) return true;
          return false;
        }(),
        kLimit);
  }

  void failedSaveShowsTheEnginesMessage() {
    test::TestState ts;
    AppState& state = *ts.state;
    QTRY_VERIFY_WITH_TIMEOUT(
        state.connections().connection(QStringLiteral("rclone:peer")).has_value(), kLimit);
    Job job = Job::blank();
    job.name = QStringLiteral("Broken");
    job.destination = {QStringLiteral("rclone:peer"), QStringLiteral("x")};
    job.id = QStringLiteral("000000000000");  // a saved job that no longer exists
    JobEditorSheet editor(state.connections(), state.jobsService(), job);
    editor.show();
    QCOMPARE(editor.saveButton()->text(), QStringLiteral("Save"));
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(editor.model().error().has_value(), kLimit);
    QCOMPARE(editor.errorLabel()->text(), QStringLiteral("no job \"000000000000\""));
    QVERIFY(editor.errorLabel()->isVisible());
    QVERIFY(editor.isVisible());
    QVERIFY(editor.saveButton()->isEnabled());
  }
};

QTEST_MAIN(JobsViewTest)
#include "JobsViewTest.moc"
