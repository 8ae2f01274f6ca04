// The operations of AppState: the requests they send, and what they leave in the state.
// Settings go to the real engine; the methods it doesn't serve yet go to the scripted fake,
// which answers as the engine will.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "App/AppState.h"
#include "Browser/BrowserTransfers.h"
#include "Client/Empty.h"
#include "Records/Hello.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Json keeps its keys in the order they were added, so comparing the dumped text checks the order
// of a request's keys along with their values.
QString text(const Json& j) { return QString::fromStdString(j.dump()); }

// Waits for the start-up loads, then clears what they reported.
void settle(AppState& s) {
  // The spy has to be connected before the event loop runs, or it would miss the signal and wait
  // in vain.
  QSignalSpy refreshed(&s, &AppState::refreshedAll);
  QVERIFY(refreshed.wait(30000));
  s.session().setError(std::nullopt);
}

// One scripted answer, for methods whose reply carries nothing but success.
Json okStep() { return {{"result", {{"ok", true}}}}; }

// Builds the id as the listing does, "disk" giving "rclone:disk", so an item made here stands for
// the row in kOneRemote.
ConnectionItem remote(const char* name) {
  ConnectionItem item;
  item.id = QStringLiteral("rclone:") + QString::fromLatin1(name);
  item.name = QString::fromLatin1(name);
  item.source = QStringLiteral("rclone");
  return item;
}

// The version "v1" matters: edits of a remote have to send it back, and the tests look for it in
// their requests.
const Json kOneRemote = {{"connections",
                          {{{"id", "rclone:disk"},
                            {"name", "disk"},
                            {"source", "rclone"},
                            {"backend", "local"},
                            {"supported", true}}}},
                         {"rcloneConf", "ok"},
                         {"rclonePath", "/p"},
                         {"rcloneVersion", "v1"}};

}  // namespace

class OperationsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // An upload sends its copy request with the keys in order; the transfer's event comes before
  // the reply, so the list keeps one record; its end moves the destination's counter.
  void uploadRecordsOneTransfer() {
    // The same record serves as event and as reply. Both carry the id t1, which is what lets the
    // list see one transfer in them.
    const Json queued = transferJson(QStringLiteral("t1"), QStringLiteral("queued"));
    FakeEngine fake({{"methods",
                      {{"transfers.copy",
                        {{{"before", {eventLine("transfer", queued)}},
                          {"result", queued},
                          {"after",
                           {eventLine("transfer", transferJson(QStringLiteral("t1"),
                                                               QStringLiteral("done")))}}}}}}}});
    // The fake is made before the state, because the state's start-up loads already go to it.
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // An empty upload still calls done, or runToEnd would fail, but sends nothing.
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().upload({}, {QStringLiteral("disk"), QStringLiteral("in")}, done);
    }));
    QVERIFY(fake.requests(QStringLiteral("transfers.copy")).isEmpty());

    // The destination is written with slashes here and asked for without them further down, so the
    // change counter must treat "/in/" and "in" as one folder.
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().upload({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                                   QUrl::fromLocalFile(QStringLiteral("/tmp/c"))},
                                  {QStringLiteral("disk"), QStringLiteral("/in/")}, done);
    }));
    // File URLs are sent as plain paths with the blank unescaped, and the destination goes out
    // exactly as it was given.
    QCOMPARE(text(fake.requests(QStringLiteral("transfers.copy")).first()["params"]),
             QStringLiteral(R"({"kind":"copy","source":"local","paths":["/tmp/a b.txt","/tmp/c"],)"
                            R"("destination":{"connection":"disk","path":"/in/"}})"));
    // The "done" event is scripted to follow the reply, and runToEnd may return before it arrives,
    // so the counter has to be waited for.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return s.session().changeCount({QStringLiteral("disk"), QStringLiteral("in")}) == 1;
        },
        30000));
    // Queued event, reply and done event have all been taken in by now; a second record would mean
    // that one of them was added instead of merged.
    QCOMPARE(s.transfers().records().size(), 1);
    QCOMPARE(s.transfers().records().first().state, QStringLiteral("done"));
    QVERIFY(!s.session().error());
  }

  // Download sends also an empty list, and the engine's refusal is the error text.
  void downloadReportsTheRefusal() {
    FakeEngine fake({{"methods", {{"transfers.copy", {{{"error", "nothing to copy"}}}}}}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // Unlike upload, nothing is held back for an empty list: the engine gets the request and its
    // refusal is what the user sees.
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().download({}, QStringLiteral("disk"),
                                    QUrl::fromLocalFile(QStringLiteral("/tmp")), done);
    }));
    QCOMPARE(
        text(fake.requests(QStringLiteral("transfers.copy")).first()["params"]),
        QStringLiteral(
            R"({"kind":"copy","source":"disk","paths":[],"destination":{"connection":"local","path":"/tmp"}})"));
    QCOMPARE(s.session().error(), std::optional<QString>(QStringLiteral("nothing to copy")));
    // A refused copy never became a transfer, so no record may be left behind.
    QVERIFY(s.transfers().records().isEmpty());
  }

  // A file on this computer opens at once; a remote one is downloaded into a fresh folder and
  // opened when done, or reported when it stops otherwise (paused, here).
  void openFiles() {
    // Two transfers with different ids, so that the one that finishes and the one that pauses
    // can't be mixed up.
    const Json q1 = transferJson(QStringLiteral("t1"), QStringLiteral("queued"));
    const Json q2 = transferJson(QStringLiteral("t2"), QStringLiteral("queued"));
    // "emit" is a method of this script only. Calling it makes the fake send the next event at a
    // moment the test chooses: t1 done at the first call, t2 paused at the second.
    FakeEngine fake(
        {{"methods",
          {{"transfers.copy",
            {{{"before", {eventLine("transfer", q1)}}, {"result", q1}},
             {{"before", {eventLine("transfer", q2)}}, {"result", q2}}}},
           {"emit",
            {{{"before",
               {eventLine("transfer", transferJson(QStringLiteral("t1"), QStringLiteral("done")))}},
              {"result", nullptr}},
             {{"before",
               {eventLine("transfer",
                          transferJson(QStringLiteral("t2"), QStringLiteral("paused")))}},
              {"result", nullptr}}}}}}});
    QTemporaryDir tmp;
    ScopedEnv env;
    // Qt takes the temporary folder from TMPDIR on Unix. Setting it before the state is made keeps
    // the downloads inside tmp, where the test can look at them and rename things.
    env.set("TMPDIR", tmp.path());
    TestState t;
    AppState& s = *t.state;
    settle(s);
    Entry local;
    local.name = QStringLiteral("notes.txt");
    local.path = QStringLiteral("/home/me/notes.txt");
    QVERIFY(runToEnd(
        [&](auto done) { s.browserTransfers().open(local, QStringLiteral("local"), done); }));
    // The state hands over the URL to open, and the test's state records it in t.opened. The file
    // itself is never created here.
    QCOMPARE(t.opened, QList<QUrl>{QUrl::fromLocalFile(local.path)});
    // Opening a local file involves no transfer, so there is neither a record nor anything waiting
    // to be opened.
    QVERIFY(s.transfers().records().isEmpty() && s.session().opening().isEmpty());

    Entry remote;
    remote.name = QStringLiteral("report.pdf");
    remote.path = QStringLiteral("docs/report.pdf");
    QVERIFY(runToEnd(
        [&](auto done) { s.browserTransfers().open(remote, QStringLiteral("cloud"), done); }));
    QCOMPARE(s.transfers().records().size(), 1);
    // opening() maps a transfer's id to the file that is to be opened once that transfer is done.
    const QUrl file = s.session().opening().value(QStringLiteral("t1"));
    const QString folder = QFileInfo(file.toLocalFile()).path();
    QVERIFY(QFileInfo(folder).isDir());
    // The layout is VantrelFS, then one folder per download, then the file, so two downloads of
    // the same name don't collide.
    QCOMPARE(QFileInfo(folder).path(), tmp.filePath(QStringLiteral("VantrelFS")));
    const QString uuid = QFileInfo(folder).fileName();
    // 32 hex digits and 4 hyphens make 36, so the id is written without braces.
    QCOMPARE(uuid.size(), 36);
    QCOMPARE(uuid, uuid.toUpper());
    // Downloads in the shared temporary folder are for this user's eyes only.
    const auto privateOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                             QFileDevice::WriteUser | QFileDevice::ExeUser;
    // Qt reports the owner's rights and the current user's rights as separate flags; a folder with
    // mode 0700 shows both sets and nothing for group or others.
    QCOMPARE(QFile::permissions(folder), privateOnly);
    // The parent is checked as well, since the ids of the downloads could be listed through it.
    QCOMPARE(QFile::permissions(QFileInfo(folder).path()), privateOnly);
    const Json sent = fake.requests(QStringLiteral("transfers.copy")).first()["params"];
    QCOMPARE(text(sent["paths"]), QStringLiteral(R"(["docs/report.pdf"])"));
    // The engine is given the folder, not the file; the file's name comes from the remote path.
    QCOMPARE(QString::fromStdString(sent["destination"]["path"]), folder);

    Capture<std::optional<OK>> emitted;
    // The event is sent ahead of the reply to "emit", so once the reply is here the state has
    // already dealt with the event.
    s.engine().call<std::optional<OK>>(QStringLiteral("emit"), Empty{}, this, emitted.sink());
    QVERIFY(emitted.wait());
    QCOMPARE(t.opened.last(), QUrl::fromLocalFile(folder + QStringLiteral("/report.pdf")));
    // The entry has to go when the file is opened, or a later event for t1 could open it again.
    QVERIFY(s.session().opening().isEmpty());

    // The same file once more, now as t2, whose event will say paused.
    QVERIFY(runToEnd(
        [&](auto done) { s.browserTransfers().open(remote, QStringLiteral("cloud"), done); }));
    Capture<std::optional<OK>> paused;
    s.engine().call<std::optional<OK>>(QStringLiteral("emit"), Empty{}, this, paused.sink());
    QVERIFY(paused.wait());
    // The text is made of the file's name and the state in which the transfer stopped.
    QCOMPARE(s.session().error(),
             std::optional<QString>(QStringLiteral("Couldn't download report.pdf: paused")));
    // Still the local file and the first download; the paused one was not opened.
    QCOMPARE(t.opened.size(), 2);
    QVERIFY(s.session().opening().isEmpty());

    // A name that isn't a plain file name is refused before anything is sent.
    remote.name = QStringLiteral("../../.bashrc");
    // The remote path is still a harmless one; the name alone is enough for the refusal, since it
    // would become part of a local path.
    QVERIFY(runToEnd(
        [&](auto done) { s.browserTransfers().open(remote, QStringLiteral("cloud"), done); }));
    QCOMPARE(
        s.session().error(),
        std::optional<QString>(QStringLiteral("VantrelFS can't open \u201c../../.bashrc\u201d.")));
    // The two requests are those of t1 and t2, so the refused name sent none.
    QCOMPARE(fake.requests(QStringLiteral("transfers.copy")).size(), 2);

    // A "VantrelFS" in the temporary folder that isn't this user's own folder is never used.
    QVERIFY(QDir(tmp.path()).rename(QStringLiteral("VantrelFS"), QStringLiteral("elsewhere")));
    // The link leads to a folder that this user owns and that has the right permissions. It is
    // still passed over, because what stands under the name is a link and not the folder itself.
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("elsewhere")),
                        tmp.filePath(QStringLiteral("VantrelFS"))));
    remote.name = QStringLiteral("report.pdf");
    // Only the destination of the request is of interest, so no done is passed and the test waits
    // for the third request instead.
    s.browserTransfers().open(remote, QStringLiteral("cloud"));
    QVERIFY(QTest::qWaitFor(
        [&] { return fake.requests(QStringLiteral("transfers.copy")).size() == 3; }, 30000));
    const QString used = QString::fromStdString(
        fake.requests(QStringLiteral("transfers.copy")).last()["params"]["destination"]["path"]);
    // The fallback is another folder beside it, whose name starts with "VantrelFS-".
    QVERIFY2(used.startsWith(tmp.filePath(QStringLiteral("VantrelFS-"))), qPrintable(used));
  }

  // A cut clipboard is pasted once, even when the engine refuses; a copied one stays.
  void pasteClearsACutClipboard() {
    // The first paste that reaches the engine is refused, the second is accepted.
    FakeEngine fake(
        {{"methods",
          {{"transfers.copy",
            {{{"error", "can't move into itself"}},
             {{"result", transferJson(QStringLiteral("t1"), QStringLiteral("queued"))}}}}}}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // Without a clipboard the paste ends at once; done is still called, so a caller waiting on it
    // isn't left hanging.
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().paste({QStringLiteral("disk"), QString()}, done);
    }));  // nothing to paste
    QVERIFY(fake.requests(QStringLiteral("transfers.copy")).isEmpty());

    // The last field marks the clipboard as cut, which turns the request's kind into "move"; false
    // gives "copy", as further down.
    s.session().setClipboard(Clipboard{QStringLiteral("cloud"), {QStringLiteral("a")}, true});
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().paste({QStringLiteral("disk"), QStringLiteral("x")}, done);
    }));
    QCOMPARE(s.session().error(), std::optional<QString>(QStringLiteral("can't move into itself")));
    // The clipboard is gone although nothing was moved, so the same cut can't be sent a second
    // time.
    QVERIFY(!s.session().clipboard());
    QCOMPARE(QString::fromStdString(
                 fake.requests(QStringLiteral("transfers.copy")).first()["params"]["kind"]),
             QStringLiteral("move"));

    const Clipboard copied{QStringLiteral("cloud"), {QStringLiteral("a")}, false};
    s.session().setClipboard(copied);
    QVERIFY(runToEnd([&](auto done) {
      s.browserTransfers().paste({QStringLiteral("disk"), QStringLiteral("x")}, done);
    }));
    // Compared whole: connection, paths and the flag must all be as they were before the paste.
    QCOMPARE(s.session().clipboard(), std::optional<Clipboard>(copied));
    QCOMPARE(QString::fromStdString(
                 fake.requests(QStringLiteral("transfers.copy")).last()["params"]["kind"]),
             QStringLiteral("copy"));
  }

  // clearFinished keeps what the engine keeps (queued, running, paused), also when it fails.
  void clearFinishedKeepsActiveTransfers() {
    // Each record takes its state as its id too, which gives six distinct transfers, one per
    // state, in a known order.
    Json list = Json::array();
    for (const char* state : {"queued", "running", "paused", "done", "failed", "cancelled"})
      list.push_back(transferJson(QString::fromLatin1(state), QString::fromLatin1(state)));
    // The clearing is refused on purpose, to show that the list is cut down here without the
    // engine's consent.
    FakeEngine fake(
        {{"methods",
          {{"transfers.list", {{{"result", list}}}}, {"transfers.clear", {{{"error", "busy"}}}}}}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // The six records came in with the start-up loads, so there is something to clear.
    QCOMPARE(s.transfers().records().size(), 6);
    QVERIFY(runToEnd([&](auto done) { s.transfersService().clearFinished(done); }));
    // The size is checked first because the next lines index the list. Six less done, failed and
    // cancelled leaves three, in their old order.
    QCOMPARE(s.transfers().records().size(), 3);
    QCOMPARE(s.transfers().records()[0].state, QStringLiteral("queued"));
    QCOMPARE(s.transfers().records()[1].state, QStringLiteral("running"));
    QCOMPARE(s.transfers().records()[2].state, QStringLiteral("paused"));
    QVERIFY(!s.session().error());  // ignored
    // The script has no answers for pausing or resuming. Both must still call done and leave no
    // error.
    QVERIFY(runToEnd([&](auto done) { s.transfersService().pauseAll(done); }));
    QVERIFY(runToEnd([&](auto done) { s.transfersService().resumeAll(done); }));
    QVERIFY(!s.session().error());
  }

  // Edits of connections and remotes: the selection falls back or follows, the list reloads.
  void connectionAndRemoteEdits() {
    // The answers to connections.delete come in order, a refusal and then a success, so the same
    // call can be tried twice below.
    Json methods;
    methods["connections.list"] = {{{"result", kOneRemote}}};
    methods["connections.delete"] = {{{"error", "connection is used by job Nightly"}}, okStep()};
    methods["rclone.save"] = {{{"result", kOneRemote["connections"][0]}}};
    methods["rclone.delete"] = {{{"result", {{"deleted", {"disk"}}}}}};
    methods["rclone.import"] = {{{"result", {{"id", "0123456789ab"}, {"name", "disk"}}}}};
    FakeEngine fake(Json{{"methods", methods}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    ConnectionItem saved;
    saved.id = QStringLiteral("a1b2c3d4e5f6");
    // The connection to be removed is selected first; otherwise the fall back to "local" could not
    // be seen.
    s.session().setSelection(SidebarItem::connection(saved.id));
    QVERIFY(runToEnd([&](auto done) { s.connectionsService().remove(saved, done); }));  // refused
    QCOMPARE(s.session().error(),
             std::optional<QString>(QStringLiteral("connection is used by job Nightly")));
    // The connection still exists after a refusal, so it stays selected.
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(saved.id)));
    QVERIFY(runToEnd([&](auto done) { s.connectionsService().remove(saved, done); }));
    // Once the selected connection is gone, the selection falls back to "local", which is always a
    // valid place to stand.
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("local"))));
    QCOMPARE(text(fake.requests(QStringLiteral("connections.delete")).last()["params"]),
             QStringLiteral(R"({"id":"a1b2c3d4e5f6"})"));
    // One listing at start-up and one after the delete that worked.
    QCOMPARE(fake.requests(QStringLiteral("connections.list")).size(),
             2);  // no reload after the refusal

    const ConnectionItem disk = remote("disk");
    // Names are trimmed before they are compared: the first becomes empty, the second is "disk"
    // again. Neither is a rename, so done is called and nothing is sent.
    for (const QString& same : {QStringLiteral(" \t "), QStringLiteral("  disk\t")})
      QVERIFY(runToEnd([&](auto done) { s.connectionsService().renameRemote(disk, same, done); }));
    QVERIFY(fake.requests(QStringLiteral("rclone.save")).isEmpty());
    s.session().setSelection(SidebarItem::connection(disk.id));
    // Only the outer blanks are cut: "  backup disk\t" becomes "backup disk", with the blank
    // inside kept.
    QVERIFY(runToEnd([&](auto done) {
      s.connectionsService().renameRemote(disk, QStringLiteral("  backup disk\t"), done);
    }));
    // The version is the one from the last listing, and the empty values mean that nothing but the
    // name changes.
    QCOMPARE(
        text(fake.requests(QStringLiteral("rclone.save")).first()["params"]),
        QStringLiteral(R"({"name":"disk","newName":"backup disk","version":"v1","values":{}})"));
    // The scripted reply and the reloaded list both still say "rclone:disk", so the selected id
    // must have been built from the new name.
    QCOMPARE(
        s.session().selection(),
        std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("rclone:backup disk"))));

    // The flag given to deleteRemote travels as "cascade", and "remove" stays false.
    QVERIFY(runToEnd([&](auto done) { s.connectionsService().deleteRemote(disk, true, done); }));
    QCOMPARE(text(fake.requests(QStringLiteral("rclone.delete")).first()["params"]),
             QStringLiteral(R"({"name":"disk","version":"v1","cascade":true,"remove":false})"));

    // Here the same position in the call means "remove", and "cascade" stays false. Mixing the two
    // up would change what happens to the remote.
    QVERIFY(runToEnd([&](auto done) { s.connectionsService().importRemote(disk, true, done); }));
    QCOMPARE(text(fake.requests(QStringLiteral("rclone.import")).first()["params"]),
             QStringLiteral(R"({"name":"disk","version":"v1","cascade":false,"remove":true})"));
    // An import creates a connection under an id of the engine's choosing, so the selection
    // follows the id in the reply.
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("0123456789ab"))));
    // Looks at the requests of all methods: the very last one is the reload that follows the
    // import.
    QVERIFY(fake.requests().last().value("method", std::string()) == "connections.list");
  }

  // Jobs: a run is recorded, a refusal shown; a delete reloads the list.
  void jobOperations() {
    // The first run answers with a transfer, which goes into the list as if its event had come;
    // the second is a refusal.
    FakeEngine fake({{"methods",
                      {{"jobs.run",
                        {{{"result", transferJson(QStringLiteral("t9"), QStringLiteral("queued"))}},
                         {{"error", "job Nightly is already running"}}}},
                       {"jobs.delete", {okStep()}}}}});
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // A blank job needs an id before it can be run or removed, as that is how the requests name
    // it.
    Job job = Job::blank();
    job.id = QStringLiteral("j1");
    QVERIFY(runToEnd([&](auto done) { s.jobsService().run(job, done); }));
    QCOMPARE(s.transfers().records().size(), 1);
    QVERIFY(runToEnd([&](auto done) { s.jobsService().run(job, done); }));
    QCOMPARE(s.session().error(),
             std::optional<QString>(QStringLiteral("job Nightly is already running")));
    // The refused run adds no record; the one there is from the first run.
    QCOMPARE(s.transfers().records().size(), 1);
    QVERIFY(runToEnd([&](auto done) { s.jobsService().remove(job, done); }));
    QCOMPARE(text(fake.requests(QStringLiteral("jobs.delete")).first()["params"]),
             QStringLiteral(R"({"id":"j1"})"));
    // One listing at start-up and one after the delete. The two runs cause none.
    QCOMPARE(fake.requests(QStringLiteral("jobs.list")).size(), 2);
  }

  // Against the real engine: the editing switch goes with the other setting as just loaded.
  void setRcloneEditingAgainstTheRealEngine() {
    RealEngine real;
    TestState t;
    AppState& s = *t.state;
    settle(s);
    // A separate process changes the settings behind the state's back, as a second program using
    // the same engine would.
    QProcess set;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment is read after the engine was set up, so the child works with the variables
    // as they are now.
    set.setProcessEnvironment(env);
    set.start(QStringLiteral(VANTRELFS_ENGINE_BIN),
              {QStringLiteral("call"), QStringLiteral("settings.set"),
               QStringLiteral(R"({"editRcloneConf":false,"noFastList":true})")});
    // The exit code means something only once the process has ended, hence the order of the two
    // conditions.
    QVERIFY(set.waitForFinished(60000) && set.exitCode() == 0);
    // The state doesn't watch the settings, so it still holds the values from start-up.
    QCOMPARE(s.settings().value(), (Settings{false, false}));  // not yet seen

    QVERIFY(runToEnd([&](auto done) { s.settingsService().setRcloneEditing(true, done); }));
    // The switch is written together with noFastList as loaded a moment before. Had the state sent
    // its own old value, noFastList would have gone back from true to false and undone the other
    // program's change.
    QCOMPARE(s.settings().value(), (Settings{true, true}));
    // The connections are reloaded after the switch, and whether the engine can list them depends
    // on the build, so both outcomes are accepted.
    if (realEngineAnswers(QStringLiteral("connections.list"))) {
      QVERIFY2(!s.session().error(), qPrintable(s.session().error().value_or(QString())));
      QVERIFY(s.connections().rcloneEditing());
    } else {
      // The setting itself was saved, as compared above; only the reload that follows is refused.
      QCOMPARE(s.session().error(), std::optional<QString>(QStringLiteral(
                                        "connections.list is not available yet in this build")));
    }
  }
};

QTEST_MAIN(OperationsTest)
#include "OperationsTest.moc"
