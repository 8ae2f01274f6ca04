// The browser's state without a window: history, loading (a stale answer is dropped and the
// engine told to stop), the bucket picker's condition, reloads on change counters, the status
// texts, the .DS_Store fetch boundary, the exact params of new folder, rename and delete, the
// drop rules, the move payload, the move measurement and the go-to suggestions. The real engine
// answers wherever it can; the scripted one where a delay or a refusal must be arranged.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "Browser/BrowserTransfers.h"
#include "Browser/BrowserState.h"
#include "Browser/FolderSettings.h"
#include "Browser/GoToFolder.h"
#include "Browser/MoveMeasure.h"
#include "Browser/MovePayload.h"
#include "Browser/Places.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

namespace vfsapp {

using namespace vfsapp::test;

namespace {

// Only the exact id "local" gets the local source; any other id, such as "rclone:x", becomes an
// rclone connection. The choice matters because the tests expect different path rules from the
// two: absolute paths for local, paths without a leading slash for the rest.
ConnectionItem connection(const QString& id) {
  ConnectionItem c;
  c.id = id;
  c.name = id;
  c.source = id == QLatin1String("local") ? QStringLiteral("local") : QStringLiteral("rclone");
  c.supported = true;
  return c;
}

// The name is cut from the path: "A/old.txt" gives "old.txt". Without a slash lastIndexOf returns
// -1, so mid(0) keeps the whole text and an item at a remote root gets a name too.
Json entryJson(const QString& path, bool isDir, qint64 size = 0) {
  return {{"name", path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toStdString()},
          {"path", path.toStdString()},
          {"isDir", isDir},
          {"size", size}};
}

// The bucketBased flag also switches on "s3", so a bucket listing is described consistently; the
// other features stay off. Entries are passed in ready-made and keep their order, which the tests
// of unsorted and sorted rows depend on.
Json listingJson(const QString& conn, const QString& path, const Json& entries,
                 bool bucketBased = false) {
  return {{"connection", conn.toStdString()},
          {"path", path.toStdString()},
          {"entries", entries},
          {"features",
           {{"publicLink", false},
            {"serverSideCopy", false},
            {"serverSideMove", false},
            {"bucketBased", bucketBased},
            {"s3", bucketBased},
            {"about", false}}}};
}

// The value form of entryJson, with the same rule for the name. Tests compare whole entries built
// here, so size and isDir must match the listed entry as well as the path.
Entry entry(const QString& path, bool isDir = false, qint64 size = 0) {
  Entry e;
  e.path = path;
  e.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  e.isDir = isDir;
  e.size = size;
  return e;
}

// Missing parent folders are made first, so a test can name a nested file straight away. QVERIFY
// returns from this helper only: if the file can't be opened, the calling test is marked as failed
// but carries on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the contents.
QStringList names(const QList<Entry>& entries) {
  QStringList out;
  for (const Entry& e : entries) out << e.name;
  return out;
}

}  // namespace

// The exact params of "mkdir", "rename" and "delete", on this computer (also at "/") and on
// a remote connection (also at its root).
void checkOperationParams() {
  // One scripted answer has to serve several requests here: mkdir alone is sent four times. The
  // expectations below rely on the answer being given again after its first use.
  const Json ok = Json::array({{{"result", {{"ok", true}}}}});
  const Json empty = Json::array({{{"result", listingJson("x", QString(), Json::array())}}});
  FakeEngine fake({{"methods", {{"mkdir", ok}, {"rename", ok}, {"delete", ok}, {"list", empty}}}});
  BrowserParts t;
  BrowserState local(t.services(), connection(QStringLiteral("local")));
  BrowserState remote(t.services(), connection(QStringLiteral("rclone:s3")));
  // Waits for one operation to end before the next starts. The requests are later compared as
  // ordered lists, so overlapping operations could make that comparison depend on timing. QVERIFY
  // leaves just this lambda, not the function around it.
  auto wait = [](auto op) { QVERIFY(runToEnd(op)); };
  local.navigate(QStringLiteral("/"), false);
  // Blanks around the name are dropped, and joining to "/" must not double the slash: the expected
  // path is "/New".
  wait([&](auto done) { local.mkdir(QStringLiteral("  New\t"), done); });
  // A name of blanks alone sends no request, but done must still be called, or wait would fail.
  // The list of mkdir requests below has no entry for this call.
  wait([&](auto done) { local.mkdir(QStringLiteral(" \t "), done); });  // nothing sent
  local.navigate(QStringLiteral("/Users/me"), false);
  wait([&](auto done) { local.mkdir(QStringLiteral("New"), done); });
  wait([&](auto done) { local.rename(entry("/Users/me/a"), QStringLiteral(" b "), done); });
  // The new path is built from the entry's own parent, not from the folder shown. The browser is
  // in /Users/me here, yet "/top" becomes "/renamed".
  wait([&](auto done) { local.rename(entry("/top"), QStringLiteral("renamed"), done); });
  // Renaming to the name the entry already has ends without a request, so six rename calls in this
  // function lead to five requests.
  wait([&](auto done) {
    local.rename(entry("/Users/me/a"), QStringLiteral("a"), done);
  });  // unchanged
  // The comparison with the old name is case-sensitive: "a" to "A" is a real rename and reaches
  // the engine.
  wait([&](auto done) {
    local.rename(entry("/Users/me/a"), QStringLiteral("A"), done);
  });  // case counts
  // At a remote root the path is empty, and the new folder's path is the bare name "bucket",
  // without a leading slash.
  remote.navigate(QString(), false);
  wait([&](auto done) { remote.mkdir(QStringLiteral("bucket"), done); });
  remote.navigate(QStringLiteral("photos/2024"), false);
  wait([&](auto done) { remote.mkdir(QStringLiteral("sub"), done); });
  wait([&](auto done) {
    remote.rename(entry("photos/2024/a.txt"), QStringLiteral("  b.txt "), done);
  });
  wait([&](auto done) { remote.rename(entry("rootfile"), QStringLiteral("other"), done); });
  // Several entries go out in one request, in the order given. A folder is sent as a path like any
  // other; nothing in the params marks it.
  wait([&](auto done) {
    remote.remove({entry("photos/2024/a.txt"), entry("photos/2024/d", true)}, done);
  });
  wait([&](auto done) { local.remove({entry("/Users/me/a")}, done); });

  // Compares the params as dumped text, so an extra or missing field fails the test just as a
  // wrong value does. The lists follow the order in which the requests were made.
  auto params = [&](const char* method) {
    QList<std::string> out;
    for (const Json& r : fake.requests(QString::fromLatin1(method))) out << r["params"].dump();
    return out;
  };
  // Four requests from five calls: the blank name is the one left out. The local paths are
  // absolute, the remote ones relative to the connection's root.
  QCOMPARE(params("mkdir"),
           QList<std::string>({R"({"connection":"local","path":"/New"})",
                               R"({"connection":"local","path":"/Users/me/New"})",
                               R"({"connection":"rclone:s3","path":"bucket"})",
                               R"({"connection":"rclone:s3","path":"photos/2024/sub"})"}));
  QCOMPARE(params("rename"),
           QList<std::string>(
               {R"({"connection":"local","from":"/Users/me/a","to":"/Users/me/b"})",
                R"({"connection":"local","from":"/top","to":"/renamed"})",
                R"({"connection":"local","from":"/Users/me/a","to":"/Users/me/A"})",
                R"({"connection":"rclone:s3","from":"photos/2024/a.txt","to":"photos/2024/b.txt"})",
                R"({"connection":"rclone:s3","from":"rootfile","to":"other"})"}));
  // The remote delete was started first, so it comes first in this list although the local browser
  // was created earlier.
  QCOMPARE(params("delete"),
           QList<std::string>(
               {R"({"connection":"rclone:s3","paths":["photos/2024/a.txt","photos/2024/d"]})",
                R"({"connection":"local","paths":["/Users/me/a"]})"}));
  // A single entry is named in the title; from two on the title gives the number instead.
  QCOMPARE(BrowserState::deleteTitle({entry("a.txt")}),
           QStringLiteral("Delete \u201Ca.txt\u201D?"));
  QCOMPARE(BrowserState::deleteTitle({entry("a"), entry("b", true), entry("c")}),
           QStringLiteral("Delete 3 items?"));
  // One folder among the entries is enough to add the sentence about contents. Files alone get the
  // short text.
  QCOMPARE(BrowserState::deleteMessage({entry("a"), entry("b", true)}),
           QStringLiteral("Folders are deleted with everything in them. This can't be undone."));
  QCOMPARE(BrowserState::deleteMessage({entry("a")}), QStringLiteral("This can't be undone."));
}

// Each X_data slot supplies the rows for the slot X of the same name. Where a test needs an
// engine, it is created before the BrowserParts: locals are destroyed in reverse order, so the
// engine outlives the services and browsers that talk to it. Keep that order in new tests.
class BrowserStateTest : public QObject {
  Q_OBJECT

  // Shows a listing as if the engine had answered with it.
  static void setListing(BrowserState& b, Listing listing) {
    // The spy has to exist before the listing is applied, otherwise a loaded signal sent during
    // the call would be missed and the wait would run into its timeout. Waiting for loaded also
    // ensures that the rows are in before the caller looks at them.
    QSignalSpy loaded(&b, &BrowserState::loaded);
    b.folder().applyListing(std::move(listing), b.path());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 60000);
  }

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // The modal requests: a change emits once, setting the value a field holds emits nothing.
  void sheetsEmitOncePerChange() {
    BrowserSheets sheets;
    QSignalSpy changed(&sheets, &BrowserSheets::changed);
    Entry e;
    e.name = QStringLiteral("a.txt");
    e.path = QStringLiteral("a.txt");
    sheets.setRenaming(e);
    sheets.setRenaming(e);
    sheets.setConfirmDelete({e});
    sheets.setConfirmDelete({e});
    // The field is already empty, so this is no change either. The count of 2 is made of the first
    // setRenaming and the first setConfirmDelete.
    sheets.setAreaRequest(std::nullopt);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(sheets.renaming(), std::optional<Entry>(e));
    QCOMPARE(sheets.confirmDelete(), QList<Entry>{e});
    // Clearing a field that held a value counts as a change, which brings the count to 3.
    sheets.setRenaming(std::nullopt);
    QVERIFY(!sheets.renaming());
    QCOMPARE(changed.count(), 3);
  }

  // A → B → C, back, forward, then a new recorded navigation empties forward; the listing of
  // each folder is the real engine's.
  void historyWithTheRealEngine() {
    RealEngine engine;
    QTemporaryDir dir;
    for (const char* sub : {"A", "B", "C", "D"})
      QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
    writeFile(dir.filePath(QStringLiteral("B/inside.txt")), "x");
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("local")));
    const QString S = dir.path(), A = S + "/A", B = S + "/B", C = S + "/C", D = S + "/D";
    // The start is not recorded, so history begins empty. That is why S, the folder left by the
    // next navigation, is the oldest entry in back() below.
    b.navigate(S, false);
    QTRY_VERIFY_WITH_TIMEOUT(b.listing() && !b.loading(), 60000);
    QCOMPARE(names(b.entries()), QStringList({"A", "B", "C", "D"}));
    // Three navigations without waiting for a listing: history is written when navigate is called,
    // not when the engine answers. Each one puts the folder being left at the end of back, which
    // gives S, A, B.
    b.navigate(A, true);
    b.navigate(B, true);
    b.navigate(C, true);
    QCOMPARE(b.folder().back(), QStringList({S, A, B}));
    // Takes B off the end of back and puts C, the folder being left, on forward.
    b.goBack();
    QCOMPARE(b.path(), B);
    QCOMPARE(b.folder().back(), QStringList({S, A}));
    QCOMPARE(b.folder().forward(), QStringList({C}));
    QTRY_VERIFY_WITH_TIMEOUT(b.listing() && !b.loading(), 60000);
    QCOMPARE(names(b.entries()), QStringList({"inside.txt"}));
    // The folder left last sits at the end of forward, so the list reads C, B. Going forward takes
    // from that end and leads to B, with C remaining.
    b.goBack();
    QCOMPARE(b.folder().forward(), QStringList({C, B}));
    b.folder().goForward();
    QCOMPARE(b.path(), B);
    QCOMPARE(b.folder().forward(), QStringList({C}));
    // Back is S, A when this starts from B, so recording adds B; C, still waiting in forward, is
    // discarded.
    b.navigate(D, true);
    QCOMPARE(b.folder().back(), QStringList({S, A, B}));
    QVERIFY(b.folder().forward().isEmpty());
    // The same folder again: history untouched, the listing kept until the reload answers.
    QTRY_VERIFY_WITH_TIMEOUT(b.listing() && !b.loading(), 60000);
    // The path is trimmed before it is compared with the current one. Padded with blanks it is
    // still D, so back gains no entry even though recording is asked for.
    b.navigate(QStringLiteral("  ") + D + QStringLiteral(" "), true);
    QCOMPARE(b.folder().back(), QStringList({S, A, B}));
    QVERIFY(b.listing().has_value());
    // Enclosing folder, and the path forms.
    b.folder().goUp();
    QCOMPARE(b.path(), S);
    QCOMPARE(b.folder().parentOf(QStringLiteral("/Users")),
             std::optional<QString>(QStringLiteral("/")));
    QCOMPARE(b.folder().parentOf(QStringLiteral("/")), std::nullopt);
    // On this computer a leading tilde stands for the home folder, and the blanks must go first
    // for the tilde to be leading.
    b.navigate(QStringLiteral(" ~/A "), false);
    QCOMPARE(b.path(), QDir::homePath() + QStringLiteral("/A"));
    // An empty path on this computer means "/", whereas on a remote connection the root itself is
    // the empty path.
    b.navigate(QString(), false);
    QCOMPARE(b.path(), QStringLiteral("/"));
    BrowserState remote(t.services(), connection(QStringLiteral("rclone:disk")));
    // Remote paths lose the slashes at both ends, so "/media/photos/" and "media/photos" name the
    // same folder. Each crumb then carries its own name and the path up to it.
    remote.navigate(QStringLiteral("/media/photos/"), false);
    QCOMPARE(remote.path(), QStringLiteral("media/photos"));
    QCOMPARE(remote.folder().crumbs(),
             QList<Crumb>({{"media", "media"}, {"photos", "media/photos"}}));
    // An optional holding an empty string is the remote root and a valid parent. The root itself
    // has no parent and gives nullopt, so callers must test for a value, not for an empty text.
    QCOMPARE(remote.folder().parentOf(QStringLiteral("a")), std::optional<QString>(QString()));
    remote.navigate(QStringLiteral("/"), true);
    QCOMPARE(remote.path(), QString());
    QCOMPARE(remote.folder().parentOf(QString()), std::nullopt);
  }

  // The answer for A arrives after the user went on to B: it is never shown, "request.cancel"
  // named A's request, and loading stayed on until B's answer.
  void aStaleAnswerIsDropped() {
    // The delay leaves time to move on to B before A is answered. The transfer event sent after
    // the answer gives the test something visible to wait for, since a dropped answer leaves no
    // trace in the browser.
    const Json slowA = {
        {"result", listingJson("rclone:x", "A", Json::array({entryJson("A/old.txt", false)}))},
        {"delayMs", 1500},
        {"after", Json::array({eventLine("transfer", transferJson("t-marker", "done"))})}};
    const Json fastB = {
        {"result", listingJson("rclone:x", "B", Json::array({entryJson("B/new.txt", false)}))}};
    // The answers are handed out in the order of the requests: the first list, for A, gets the
    // slow one and the second, for B, the fast one.
    FakeEngine fake({{"methods", {{"list", Json::array({slowA, fastB})}}}});
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:x")));
    b.navigate(QStringLiteral("A"), true);
    // Loading is on as soon as navigate returns, without a turn of the event loop.
    QVERIFY(b.loading());
    b.navigate(QStringLiteral("B"), true);
    QTRY_VERIFY_WITH_TIMEOUT(b.listing().has_value(), 60000);
    QCOMPARE(names(b.entries()), QStringList({"new.txt"}));
    // The marker event follows A's late answer: once it is in, the answer has been handled.
    QTRY_VERIFY_WITH_TIMEOUT(t.transfers().rowOf(QStringLiteral("t-marker")).has_value(), 60000);
    // The same checks as before the marker, now made when A's answer has come in: path and rows
    // must be unchanged and loading must not have come back on.
    QCOMPARE(b.path(), QStringLiteral("B"));
    QCOMPARE(names(b.entries()), QStringList({"new.txt"}));
    QVERIFY(!b.loading());
    const QList<Json> lists = fake.requests(QStringLiteral("list"));
    QCOMPARE(lists.size(), 2);
    const QList<Json> cancels = fake.requests(QStringLiteral("request.cancel"));
    // Just one cancel: B's request was answered and needs none. The "ID" in the cancel's params is
    // compared with the "id" of the first list request, so stopping the wrong one would fail here.
    QCOMPARE(cancels.size(), 1);
    QCOMPARE(cancels[0]["params"]["ID"].dump(), lists[0]["id"].dump());
  }

  // "can't list buckets" at the root shows the picker and no banner; below it, the banner.
  void bucketsDeniedAtTheRootOnly() {
    // The picker's condition hangs on the text of the error, together with the path and the
    // connection. A changed wording in the engine has to be followed in the code that recognises
    // it and here.
    const QString denied = QStringLiteral(
        "these credentials can't list buckets (the key is probably limited to some buckets): go to "
        "a bucket by name "
        "instead");
    FakeEngine fake({{"methods", {{"list", Json::array({{{"error", denied.toStdString()}}})}}}});
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:s3")));
    b.navigate(QString(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!b.loading(), 60000);
    QCOMPARE(b.error(), std::optional<QString>(denied));
    QVERIFY(b.folder().bucketsDenied());
    // The scripted refusal is given again, so the error is the same as at the root; the path alone
    // makes the difference.
    b.navigate(QStringLiteral("photos"), true);
    QTRY_VERIFY_WITH_TIMEOUT(!b.loading(), 60000);
    QVERIFY(b.error().has_value());
    QVERIFY(!b.folder().bucketsDenied());
    // The same text on this computer is never the picker.
    BrowserState local(t.services(), connection(QStringLiteral("local")));
    local.setError(denied);
    QVERIFY(!local.folder().bucketsDenied());
  }

  // A transfer that ends in the folder shown lists it again (its change counter moved); one
  // that ends elsewhere doesn't.
  void changeCounterReloads() {
    RealEngine engine;
    QTemporaryDir dir, elsewhere;
    writeFile(dir.filePath(QStringLiteral("src/a.txt")), "aaa");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shown")));
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("local")));
    b.start();
    b.navigate(dir.filePath(QStringLiteral("shown")), false);
    QTRY_VERIFY_WITH_TIMEOUT(b.listing() && !b.loading(), 60000);
    QVERIFY(b.entries().isEmpty());
    // Created after the first listing, so the count covers later loads alone.
    QSignalSpy loads(&b, &BrowserState::loaded);
    // Into another folder: no reload.
    t.browserTransfers().upload({QUrl::fromLocalFile(dir.filePath(QStringLiteral("src/a.txt")))},
                                Location{QStringLiteral("local"), elsewhere.path()});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(elsewhere.filePath(QStringLiteral("a.txt"))), 60000);
    // The counter is keyed by the path without its leading slash, hence mid(1). Waiting for it,
    // and not just for the file, makes sure the change elsewhere has been announced before the
    // next upload starts.
    QTRY_VERIFY_WITH_TIMEOUT(
        t.session().changeCount({QStringLiteral("local"), elsewhere.path().mid(1)}) > 0, 60000);
    // Into the folder shown: it lists again and shows the file.
    t.browserTransfers().upload(
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("src/a.txt")))},
        Location{QStringLiteral("local"), dir.filePath(QStringLiteral("shown"))});
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()), QStringList({"a.txt"}), 60000);
    // One load for two uploads: the second upload caused it. A reload after the first one would
    // have made this two.
    QCOMPARE(loads.size(), 1);
  }

  // Browser requests: one for this connection with a path replaces the start folder and is
  // consumed; one without a path opens its sheet and leaves the folder; another connection's
  // request stays for its own browser.
  void browserRequests() {
    const Json empty =
        Json::array({{{"result", listingJson("rclone:x", QString(), Json::array())}}});
    FakeEngine fake({{"methods", {{"list", empty}}}});
    BrowserParts t;
    BrowserParts& app = t;
    BrowserState b(app.services(), connection(QStringLiteral("rclone:x")));
    // Set before start(), so the request is already pending when the browser begins. Its path
    // replaces the start folder and is normalised like any other remote path.
    app.session().setBrowserRequest(
        BrowserRequest{QStringLiteral("rclone:x"), QStringLiteral("/media/photos/"), std::nullopt});
    b.start();
    QCOMPARE(b.path(), QStringLiteral("media/photos"));
    QVERIFY(!app.session().browserRequest());
    // The start folder, here the root, is kept in history as an empty string, so going back from
    // the requested folder leads there.
    QCOMPARE(b.folder().back(), QStringList({QString()}));
    QTRY_VERIFY_WITH_TIMEOUT(b.listing().has_value(), 60000);
    // The browser is running now and handles the request within the call, so the sheet can be
    // checked straight away without waiting.
    app.session().setBrowserRequest(
        BrowserRequest{QStringLiteral("rclone:x"), std::nullopt,
                       AreaRequest{QStringLiteral("garage"), QStringLiteral("open"), {}}});
    QCOMPARE(b.sheets().areaRequest(),
             std::optional(AreaRequest{QStringLiteral("garage"), QStringLiteral("open"), {}}));
    QCOMPARE(b.path(), QStringLiteral("media/photos"));
    QCOMPARE(b.folder().back(), QStringList({QString()}));
    QVERIFY(!app.session().browserRequest());
    const BrowserRequest other{QStringLiteral("rclone:y"), QStringLiteral("a"), std::nullopt};
    app.session().setBrowserRequest(other);
    QCOMPARE(app.session().browserRequest(), std::optional<BrowserRequest>(other));
    QCOMPARE(b.path(), QStringLiteral("media/photos"));
    // A path and an area in one request are both carried out: the browser navigates, with the
    // folder it leaves added to back, and the sheet opens.
    app.session().setBrowserRequest(
        BrowserRequest{QStringLiteral("rclone:x"), QStringLiteral("docs"),
                       AreaRequest{QStringLiteral("storage"), QStringLiteral("open"), {}}});
    QCOMPARE(b.path(), QStringLiteral("docs"));
    QCOMPARE(b.folder().back(), QStringList({QString(), QStringLiteral("media/photos")}));
    QCOMPARE(b.sheets().areaRequest(),
             std::optional(AreaRequest{QStringLiteral("storage"), QStringLiteral("open"), {}}));
  }

  // A large folder is arranged on a worker thread: it shows whole and in order once ready,
  // with loading on until then; sorting it again afterwards uses the same keys.
  void aLargeFolderArrangesOffTheMainThread() {
    Json entries = Json::array();
    // Counts down from 5999 to 0, so the engine's order is the reverse of the expected one and a
    // list that was not sorted would be noticed. Each size equals the number in the name, which
    // the size sort below uses.
    for (int i = 6000; i-- > 0;)
      entries.push_back(entryJson(QStringLiteral("big/f%1").arg(i), false, i));
    entries.push_back(entryJson(QStringLiteral("big/.hidden"), false));
    FakeEngine fake(
        {{"methods",
          {{"list", Json::array({{{"result", listingJson("rclone:x", "big", entries)}}})}}}});
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:x")));
    // Set explicitly because the checks depend on all three: with hidden names shown there would
    // be 6001 rows, and in descending order f5999 would come first.
    b.arrangement().setShowHidden(false);
    b.arrangement().setSortKey(SortKey::Name);
    b.arrangement().setAscending(true);
    QSignalSpy loads(&b, &BrowserState::loaded);
    b.navigate(QStringLiteral("big"), false);
    QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 60000);
    QVERIFY(!b.loading());
    // The listing keeps the hidden entry; the arranged rows leave it out. Hence 6001 here and 6000
    // in entries() and in the table model.
    QCOMPARE(b.listing()->entries.size(), 6001);
    QCOMPARE(b.entries().size(), 6000);
    // Numbers in names are compared by value. In plain text order f10, f100 and f1000 would follow
    // f1, and row 9 would hold f1005.
    QCOMPARE(b.entries()[9].name, QStringLiteral("f9"));
    QCOMPARE(b.entries()[10].name, QStringLiteral("f10"));
    QCOMPARE(b.files().rowCount(), 6000);
    b.setTableSort(SortKey::Size, false);
    QTRY_COMPARE_WITH_TIMEOUT(b.entries().first().name, QStringLiteral("f5999"), 60000);
    b.setTableSort(SortKey::Name, true);
  }

  void statusTexts_data() {
    QTest::addColumn<qsizetype>("shown");
    QTest::addColumn<std::optional<qint64>>("available");
    QTest::addColumn<std::optional<FolderSize>>("size");
    QTest::addColumn<QString>("text");
    // Typed empty values: the data row checks each streamed value against its column's type, so a
    // bare std::nullopt would not fit. For the same reason the counts are written as qsizetype(1)
    // and not as plain integers.
    const std::optional<qint64> none;
    const std::optional<FolderSize> unmeasured;
    QTest::newRow("one") << qsizetype(1) << none << unmeasured << "1 item";
    QTest::newRow("none") << qsizetype(0) << none << unmeasured << "0 items";
    QTest::newRow("grouped") << qsizetype(1234) << none << unmeasured << "1,234 items";
    QTest::newRow("free space") << qsizetype(3) << std::optional<qint64>(1500000000) << unmeasured
                                << "3 items, 1.5 GB available";
    // Zero bytes available is still a known amount. The choice is made by whether the optional has
    // a value, not by the number in it, so the measured size is not shown.
    QTest::newRow("free space wins over a size")
        << qsizetype(3) << std::optional<qint64>(0)
        << std::optional<FolderSize>(FolderSize{2, 2000, 0}) << "3 items, 0 bytes available";
    // Sizes use decimal units, so 1500 bytes read as 1.5 kB, and the file count is grouped and has
    // its own singular form.
    QTest::newRow("measured") << qsizetype(2) << none
                              << std::optional<FolderSize>(FolderSize{1234, 1500, 0})
                              << "2 items, 1.5 kB in 1,234 files";
    QTest::newRow("one file") << qsizetype(2) << none
                              << std::optional<FolderSize>(FolderSize{1, 5, 0})
                              << "2 items, 5 bytes in 1 file";
  }
  void statusTexts() {
    QFETCH(qsizetype, shown);
    QFETCH(std::optional<qint64>, available);
    QFETCH(std::optional<FolderSize>, size);
    QFETCH(QString, text);
    QCOMPARE(BrowserState::statusLine(shown, available, size), text);
  }

  // The window subtitle counts hidden names apart; the filter and the status line.
  void subtitleAndFilter() {
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:x")));
    // Five entries, two of them with a leading dot, one a file and one a folder. Both count as
    // hidden, which leaves three shown.
    Listing l;
    l.entries = {entry("a.txt"), entry(".hidden"), entry("B.TXT"), entry(".git", true),
                 entry("c.md")};
    setListing(b, l);
    b.arrangement().setShowHidden(false);
    QCOMPARE(b.subtitle(), QStringLiteral("3 items, 2 hidden"));
    QCOMPARE(b.statusText(), QStringLiteral("3 items"));
    // The filter ignores case, so "txt" finds B.TXT as well. It changes the rows and the status
    // line, while the subtitle goes on describing the whole folder.
    b.arrangement().setFilter(QStringLiteral("txt"));
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()), QStringList({"a.txt", "B.TXT"}), 60000);
    QCOMPARE(b.subtitle(), QStringLiteral("3 items, 2 hidden"));
    QCOMPARE(b.statusText(), QStringLiteral("2 items"));
    b.arrangement().setFilter({});
    b.arrangement().setShowHidden(true);
    QCOMPARE(b.subtitle(), QStringLiteral("5 items"));
    // Sorting by name ignores case: a.txt stands before B.TXT, although the capital letter has the
    // lower character code.
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()),
                              QStringList({".git", ".hidden", "a.txt", "B.TXT", "c.md"}), 60000);
    // A selected hidden entry stays selected while hidden entries aren't shown.
    b.setSelection({QStringLiteral(".hidden"), QStringLiteral("c.md")});
    b.arrangement().setShowHidden(false);
    // The selection is kept by path and looked up in the listing, so it still has two entries. The
    // table can mark just the one that has a row, c.md.
    QCOMPARE(names(b.selectedEntries()), QStringList({".hidden", "c.md"}));
    QTRY_COMPARE_WITH_TIMEOUT(b.selectionModel().selectedRows().size(), 1, 60000);
    QCOMPARE(BrowserState::subtitleFor({entry("x")}, false), QStringLiteral("1 item"));
  }

  void dsStoreFetchBoundary_data() {
    QTest::addColumn<QList<Entry>>("listed");
    QTest::addColumn<QString>("fetched");  // empty: nothing fetched
    const Entry dirNamed = entry("f/.DS_Store", true);
    // The last size that is fetched. The limit of 1,048,576 bytes is exclusive for the listed
    // size, so the next row, one byte larger, is refused.
    QTest::newRow("1,048,575 bytes")
        << QList<Entry>{entry("f/.DS_Store", false, 1048575)} << "f/.DS_Store";
    QTest::newRow("1,048,576 bytes") << QList<Entry>{entry("f/.DS_Store", false, 1048576)} << "";
    // The search must go on after the folder. Stopping at the first match by name would lose the
    // file behind it.
    QTest::newRow("a folder of that name is skipped")
        << QList<Entry>{dirNamed, entry("f/.DS_Store", false, 10)} << "f/.DS_Store";
    QTest::newRow("none") << QList<Entry>{entry("f/a.txt")} << "";
  }
  void dsStoreFetchBoundary() {
    QFETCH(QList<Entry>, listed);
    QFETCH(QString, fetched);
    Listing l;
    l.entries = listed;
    const auto request = FolderSettings::fetchRequest(QStringLiteral("rclone:sftp"), l);
    if (fetched.isEmpty()) {
      QVERIFY(!request);
      return;
    }
    QVERIFY(request);
    // The request carries the limit itself as maxBytes, although a file listed at exactly that
    // size is not asked for.
    QCOMPARE(codec::encode(*request).dump(), Json({{"connection", "rclone:sftp"},
                                                   {"path", fetched.toStdString()},
                                                   {"maxBytes", 1048576}})
                                                 .dump());
  }

  // The exact params of "mkdir", "rename" and "delete", on this computer (also at "/") and on
  // a remote connection (also at its root).
  void operationParams() { checkOperationParams(); }

  // A failed delete relists the folder and keeps its own text beside the fresh listing.
  void aFailedDeleteRelists() {
    FakeEngine fake(
        {{"methods",
          {{"delete", Json::array({{{"error", "permission denied"}}})},
           {"list",
            Json::array(
                {{{"result", listingJson("x", "d", Json::array({entryJson("d/a", false)}))}}})}}}});
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:x")));
    b.navigate(QStringLiteral("d"), false);
    QTRY_VERIFY_WITH_TIMEOUT(b.listing().has_value(), 60000);
    // An operation ends by calling done whether it worked or not, so runToEnd succeeds here and
    // the failure shows in error().
    QVERIFY(runToEnd([&](auto done) { b.remove({entry("d/a")}, done); }));
    QCOMPARE(b.error(), std::optional<QString>(QStringLiteral("permission denied")));
    QVERIFY(b.listing().has_value());
    // The first list comes from navigate, the second from the failed delete. The listing that
    // arrives with the second must not wipe the delete's error text, which is why both are
    // checked.
    QCOMPARE(fake.requests(QStringLiteral("list")).size(), 2);
  }

  void dropRules_data() {
    QTest::addColumn<QString>("conn");
    QTest::addColumn<bool>("bucketBased");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("into");
    QTest::addColumn<QStringList>("taken");  // empty: refused
    const QString p = MovePayload::kPrefix;
    auto payload = [](const QString& c, const QStringList& paths) {
      return MovePayload::encode(c, paths);
    };
    QTest::newRow("into another folder")
        << "rclone:x" << false << QStringList{payload("rclone:x", {"a/f.txt"})} << "b"
        << QStringList{"a/f.txt"};
    QTest::newRow("onto itself") << "rclone:x" << false << QStringList{payload("rclone:x", {"a"})}
                                 << "a" << QStringList{};
    // The destination is normalised first: "/a/b/" becomes "a/b", which lies inside the moved
    // folder "a". Taken as written, the leading slash would hide that.
    QTest::newRow("into its own subfolder")
        << "rclone:x" << false << QStringList{payload("rclone:x", {"a"})} << "/a/b/"
        << QStringList{};
    QTest::newRow("already there")
        << "rclone:x" << false << QStringList{payload("rclone:x", {"a/f.txt"})} << "a"
        << QStringList{};
    // Paths are compared by whole parts. "ab" starts with the letter of "a" but is not inside it,
    // so it counts as neither already there nor a folder moved into itself.
    QTest::newRow("a sibling whose name starts alike")
        << "rclone:x" << false << QStringList{payload("rclone:x", {"ab"})} << "a"
        << QStringList{"ab"};
    // Each path is judged on its own: a/y is already in "a" and drops out, while b/x and c remain.
    // The drop as a whole is refused only if no path is left.
    QTest::newRow("mixed keeps the movable, in order")
        << "rclone:x" << false << QStringList{payload("rclone:x", {"b/x", "a/y", "c"})} << "a"
        << QStringList{"b/x", "c"};
    // In a bucket-based listing a path without a slash is a bucket and can't be moved into another
    // one. Its contents can, so b1/k stays in the list.
    QTest::newRow("a bucket of a bucket-based listing")
        << "rclone:s3" << true << QStringList{payload("rclone:s3", {"b1", "b1/k"})} << "b2"
        << QStringList{"b1/k"};
    QTest::newRow("another connection")
        << "rclone:x" << false << QStringList{payload("rclone:y", {"a/f"})} << "b" << QStringList{};
    // Texts that are no payload are passed over and the first payload decides. The one for the
    // other connection behind it has no influence.
    QTest::newRow("first payload counts")
        << "rclone:x" << false
        << QStringList{"plain text", payload("rclone:x", {"a/f"}), payload("rclone:y", {"c"})}
        << "b" << QStringList{"a/f"};
    QTest::newRow("not a payload")
        << "rclone:x" << false << QStringList{"a/f"} << "b" << QStringList{};
    // Built by hand: the line for the path exists but is empty. It must not be read as the
    // connection's root, which is also an empty path.
    QTest::newRow("an empty line moves nothing")
        << "rclone:x" << false << QStringList{p + "\nrclone:x\n"} << "b" << QStringList{};
    QTest::newRow("local, absolute paths")
        << "local" << false << QStringList{payload("local", {"/u/a", "/u/d/e"})} << "/u/d"
        << QStringList{"/u/a"};
    // The parent of "/top" is "/", so it is already there; "/u/a" comes from deeper down and can
    // move.
    QTest::newRow("local, into the root")
        << "local" << false << QStringList{payload("local", {"/u/a", "/top"})} << "/"
        << QStringList{"/u/a"};
  }
  void dropRules() {
    QFETCH(QString, conn);
    QFETCH(bool, bucketBased);
    QFETCH(QStringList, texts);
    QFETCH(QString, into);
    QFETCH(QStringList, taken);
    BrowserParts t;
    BrowserState b(t.services(), connection(conn));
    Listing l;
    // The bucket rule is read from the features of the listing shown, so the listing has to be
    // applied before movablePaths is called.
    l.features.bucketBased = bucketBased;
    l.entries = {entry("a/f.txt", false, 5), entry("b1", true)};
    setListing(b, l);
    const auto got = b.movablePaths(texts, into);
    QCOMPARE(got.value_or(QStringList()), taken);
    // Checked besides the value, because value_or turns a refusal and an empty list into the same
    // thing. A refusal must be nullopt, not an optional with nothing in it.
    QCOMPARE(got.has_value(), !taken.isEmpty());
  }

  // A remote drop waits for the confirmation; known entries are the listed ones.
  void aRemoteDropWaits() {
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:x")));
    Listing l;
    l.entries = {entry("a/f.txt", false, 5)};
    setListing(b, l);
    // True means that the drop was accepted, not that anything has been moved: the move lies in
    // the sheets until it is confirmed. The unlisted a/g is still part of it, but is missing from
    // the known entries because nothing about it has been listed.
    QVERIFY(b.handleDrop({MovePayload::encode(QStringLiteral("rclone:x"), {"a/f.txt", "a/g"})},
                         QStringLiteral("b")));
    QVERIFY(b.sheets().pendingMove());
    QCOMPARE(b.sheets().pendingMove()->paths, QStringList({"a/f.txt", "a/g"}));
    QCOMPARE(b.sheets().pendingMove()->destination, QStringLiteral("b"));
    QCOMPARE(b.sheets().pendingMove()->known, QList<Entry>{entry("a/f.txt", false, 5)});
    // Without a payload the drop is refused and the return value says so.
    QVERIFY(!b.handleDrop({QStringLiteral("nothing")}, QStringLiteral("b")));
  }

  void movePayloadDecode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("conn");
    QTest::addColumn<QStringList>("paths");
    // At least one line must follow the connection, otherwise the text doesn't count as a payload.
    QTest::newRow("prefix and a connection only")
        << "vantrelfs-move\nc1" << false << "" << QStringList{};
    QTest::newRow("one path") << "vantrelfs-move\nc1\n/a" << true << "c1" << QStringList{"/a"};
    // The line feed at the end starts another line, so an empty path is kept as the second one.
    // Decoding doesn't filter; empty paths are refused later, when movablePaths looks at them.
    QTest::newRow("trailing line feed") << "vantrelfs-move\nc1\n/a\n"
                                        << true << "c1" << QStringList{"/a", ""};
    // The whole first line has to match. A text that merely begins with the prefix is refused.
    QTest::newRow("another character before the line feed")
        << "vantrelfs-moves\nc1\n/a" << false << "" << QStringList{};
    QTest::newRow("no line feed") << "vantrelfs-move" << false << "" << QStringList{};
    QTest::newRow("plain text") << "hello" << false << "" << QStringList{};
    QTest::newRow("two local paths")
        << "vantrelfs-move\nlocal\n/x/a\n/x/b" << true << "local" << QStringList{"/x/a", "/x/b"};
  }
  void movePayloadDecode() {
    QFETCH(QString, text);
    QFETCH(bool, decodes);
    QFETCH(QString, conn);
    QFETCH(QStringList, paths);
    const auto got = MovePayload::decode(text);
    QCOMPARE(got.has_value(), decodes);
    if (!got) return;
    QCOMPARE(got->connection, conn);
    QCOMPARE(got->paths, paths);
    // Encoding must be the exact reverse of decoding, including the empty path left by a trailing
    // line feed.
    QCOMPARE(MovePayload::decode(MovePayload::encode(conn, paths)), got);
  }

  void pasteTitles() {
    // The flag in the clipboard picks the verb, Move or Paste. One item is named by the last part
    // of its path, several by their number, and without a folder name the "into" part is left out.
    QCOMPARE(pasteTitle(Clipboard{QStringLiteral("c"), {QStringLiteral("x/a.txt")}, true},
                        QStringLiteral("Archive")),
             QStringLiteral("Move \u201Ca.txt\u201D into \u201CArchive\u201D"));
    QCOMPARE(pasteTitle(
                 Clipboard{QStringLiteral("c"), {QStringLiteral("a"), QStringLiteral("b")}, false},
                 std::nullopt),
             QStringLiteral("Paste 2 Items"));
  }

  // Listed files count by their listed size, folders are measured with "size", a folder that
  // can't be measured is noted; the counters grow step by step.
  void moveMeasurement() {
    RealEngine engine;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("five.txt")), "12345");
    writeFile(dir.filePath(QStringLiteral("zero.txt")), "");
    writeFile(dir.filePath(QStringLiteral("d/one")), QByteArray(1000, 'x'));
    writeFile(dir.filePath(QStringLiteral("d/two")), QByteArray(700, 'x'));
    writeFile(dir.filePath(QStringLiteral("d/e/three")), QByteArray(300, 'x'));
    BrowserParts t;
    const QString five = dir.filePath(QStringLiteral("five.txt"));
    // five.txt is listed twice, with 5 and with 99 bytes; the first entry counts, or the total
    // would be 2099. The folder d is not among the known entries and has to be measured by the
    // engine.
    PendingMove move{
        {five, dir.filePath(QStringLiteral("zero.txt")), dir.filePath(QStringLiteral("d"))},
        QStringLiteral("/elsewhere"),
        {entry(five, false, 5), entry(five, false, 99),
         entry(dir.filePath(QStringLiteral("zero.txt")))}};
    MoveMeasure m(t.engine(), QStringLiteral("local"), move);
    QStringList seen;
    // Connected before start(), so the first step is recorded too. It reports the 5 bytes of
    // five.txt before the folder has been added.
    connect(&m, &MoveMeasure::changed, &m, [&] { seen << m.statusText(); });
    m.start();
    QTRY_VERIFY_WITH_TIMEOUT(!m.calculating(), 60000);
    // 5 bytes from five.txt, none from zero.txt and 1000 + 700 + 300 from d make 2005, in 1 + 1 +
    // 3 files. The empty file adds nothing to the bytes but counts as a file.
    QCOMPARE(m.bytes(), 2005);
    QCOMPARE(m.files(), 5);
    QVERIFY(!m.failed());
    QCOMPARE(seen.first(), QStringLiteral("Adding up 5 bytes in 1 file so far\u2026"));
    QCOMPARE(m.statusText(), QStringLiteral("2.0 kB in 5 files"));
    QCOMPARE(m.headline(QStringLiteral("Disk")), QStringLiteral("Move 3 items to \u201C"
                                                                "elsewhere"
                                                                "\u201D?"));

    // Neither known nor on the disk. The measurement still ends, with nothing added to the
    // counters and failed() set, so the status text can say that the total is incomplete.
    PendingMove missing{{dir.filePath(QStringLiteral("nothing-here"))}, QString(), {}};
    MoveMeasure failed(t.engine(), QStringLiteral("local"), missing);
    failed.start();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.calculating(), 60000);
    QCOMPARE(failed.bytes(), 0);
    QCOMPARE(failed.files(), 0);
    QVERIFY(failed.failed());
    QCOMPARE(failed.statusText(),
             QStringLiteral("0 bytes in 0 files (some folders couldn't be measured)"));
    // With an empty destination, the root, there is no folder name to show, and the name handed in
    // takes its place. Above, "/elsewhere" had a name of its own, so "Disk" was not used.
    QCOMPARE(failed.headline(QStringLiteral("Disk")),
             QStringLiteral("Move \u201Cnothing-here\u201D to \u201C"
                            "Disk"
                            "\u201D?"));
  }

  // Suggestions: folders only, by the file manager's order (Folder9 before Folder10), at most
  // 50, dot-names only for a dot-leaf, one "list" while typing fast, each parent listed once.
  void goToSuggestions() {
    // 80 matching folders are more than the limit of 50. The dot-folder, the file and "other" are
    // there to be left out for three different reasons: hidden, not a folder, not matching "Fo".
    Json entries = Json::array();
    for (int i = 1; i <= 80; ++i)
      entries.push_back(entryJson(QStringLiteral("b/Folder%1").arg(i), true));
    entries.push_back(entryJson(QStringLiteral("b/.git"), true));
    entries.push_back(entryJson(QStringLiteral("b/Folder-file.txt"), false));
    entries.push_back(entryJson(QStringLiteral("b/other"), true));
    FakeEngine fake(
        {{"methods",
          {{"list", Json::array({{{"result", listingJson("rclone:x", "b", entries)}}})}}}});
    BrowserParts t;
    GoToFolder g(t.engine(), QStringLiteral("rclone:x"));
    // Typed fast: one lookup after the pause.
    g.setText(QStringLiteral("b"));
    g.setText(QStringLiteral("b/"));
    g.setText(QStringLiteral("b/F"));
    g.setText(QStringLiteral("b/Fo"));
    QTRY_COMPARE_WITH_TIMEOUT(g.suggestions().size(), 50, 60000);
    // Four changes of text led to one request, for the parent "b". The part after the slash is
    // matched here against the names that came back and is not sent to the engine.
    QCOMPARE(fake.requests(QStringLiteral("list")).size(), 1);
    QCOMPARE(fake.requests(QStringLiteral("list"))[0]["params"].dump(),
             R"({"connection":"rclone:x","path":"b"})");
    QCOMPARE(g.suggestions().mid(0, 3), QStringList({"b/Folder1", "b/Folder2", "b/Folder3"}));
    QVERIFY(g.suggestions().indexOf(QStringLiteral("b/Folder9")) <
            g.suggestions().indexOf(QStringLiteral("b/Folder10")));
    QVERIFY(!g.suggestions().contains(QStringLiteral("b/Folder-file.txt")));
    // The same parent again: no new request; a dot-leaf shows dot-folders.
    QSignalSpy changed(&g, &GoToFolder::suggestionsChanged);
    // Until the signal comes, the suggestions still belong to the previous text, so the test waits
    // for the signal before it reads them.
    g.setText(QStringLiteral("b/."));
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() > 0, 60000);
    QCOMPARE(g.suggestions(), QStringList({"b/.git"}));
    QCOMPARE(fake.requests(QStringLiteral("list")).size(), 1);
    // Keys: Down wraps, Tab completes, Return picks the highlighted one.
    changed.clear();
    g.setText(QStringLiteral("b/o"));
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() > 0, 60000);
    QCOMPARE(g.suggestions(), QStringList({"b/other"}));
    // Nothing is highlighted at first, so one step down lands on row 0. chosenPath then gives the
    // highlighted suggestion instead of the typed "b/o".
    g.move(1);
    QCOMPARE(g.highlighted(), 0);
    QCOMPARE(g.chosenPath(), QStringLiteral("b/other"));
    // Only itself: no list.
    changed.clear();
    // The typed text is already the one path that matches, so suggesting it would add nothing.
    // With the list empty, chosenPath falls back to the text itself.
    g.setText(QStringLiteral("b/other"));
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() > 0, 60000);
    QVERIFY(g.suggestions().isEmpty());
    QCOMPARE(g.chosenPath(), QStringLiteral("b/other"));
    // The split and the local forms.
    GoToFolder local(t.engine(), QStringLiteral("local"));
    local.setText(QStringLiteral("~/Doc"));
    QCOMPARE(local.split(), std::make_pair(QDir::homePath(), QStringLiteral("Doc")));
    // On this computer a text without a slash is looked up in "/", so "Users" splits into the root
    // and the leaf "Users".
    local.setText(QStringLiteral("Users"));
    QCOMPARE(local.split(), std::make_pair(QStringLiteral("/"), QStringLiteral("Users")));
    QCOMPARE(GoToFolder::commitPath(QStringLiteral("  ~/x \t"), true),
             QDir::homePath() + QStringLiteral("/x"));
    QCOMPARE(GoToFolder::crumbParts(QStringLiteral("/Users/me/Documents")),
             QStringList({"Users", "me", "Documents"}));
  }

  void places() {
    // The places are kept per connection id and outside any browser object. An id that the other
    // tests don't use keeps their entries from mixing with these.
    const QString id = QStringLiteral("rclone:places");
    // A start folder made of blanks is the same as none, and other values are stored trimmed.
    Places::setStart(QStringLiteral(" \t "), id);
    QCOMPARE(Places::start(id), std::nullopt);
    Places::setStart(QStringLiteral("  media/photos\t"), id);
    QCOMPARE(Places::start(id), std::optional<QString>(QStringLiteral("media/photos")));
    // 21 buckets for 20 places: the newest goes to the front and the oldest, b1, falls out.
    for (int i = 1; i <= 21; ++i) Places::remember(QStringLiteral("b%1").arg(i), id);
    QCOMPARE(Places::buckets(id).size(), 20);
    QCOMPARE(Places::buckets(id).first(), QStringLiteral("b21"));
    QVERIFY(!Places::buckets(id).contains(QStringLiteral("b1")));
    // A bucket that is already known moves to the front instead of being added again, so b5 still
    // appears once.
    Places::remember(QStringLiteral("b5"), id);
    QCOMPARE(Places::buckets(id).first(), QStringLiteral("b5"));
    QCOMPARE(Places::buckets(id).count(QStringLiteral("b5")), 1);
    // An empty name is ignored. Were it stored, the count would still be 20, as the limit would
    // push out the oldest one.
    Places::remember(QString(), id);
    QCOMPARE(Places::buckets(id).size(), 20);
    Places::forget(QStringLiteral("b5"), id);
    QVERIFY(!Places::buckets(id).contains(QStringLiteral("b5")));
    // A listing inside a bucket remembers the bucket; the browser starts in the start folder.
    FakeEngine fake(
        {{"methods",
          {{"list",
            Json::array({{{"result", listingJson(id, "media/photos", Json::array(), true)}}})}}}});
    BrowserParts t;
    BrowserState b(t.services(), connection(id));
    QCOMPARE(b.folder().startPath(), QStringLiteral("media/photos"));
    // Nothing is requested, so start() goes to the stored media/photos. Its listing is
    // bucket-based, so the first part of the path, "media", is the bucket that gets remembered.
    b.start();
    QTRY_VERIFY_WITH_TIMEOUT(b.listing().has_value(), 60000);
    QCOMPARE(Places::buckets(id).first(), QStringLiteral("media"));
    QCOMPARE(b.currentBucket(), std::optional<QString>(QStringLiteral("media")));
  }

  // The view settings: unknown stored values read as the defaults; a table sort stores its
  // key and direction and drops the folder's own sort.
  void viewSettings() {
    BrowserParts t;
    BrowserState b(t.services(), connection(QStringLiteral("rclone:x")));
    b.arrangement().setViewMode(ViewMode::List);
    b.arrangement().setSortKey(SortKey::Name);
    QCOMPARE(b.arrangement().sortKey(), SortKey::Name);
    b.setTableSort(SortKey::Size, false);
    QCOMPARE(b.arrangement().sortKeyRaw(), QStringLiteral("size"));
    QCOMPARE(b.arrangement().ascending(), false);
    Listing l;
    l.entries = {entry("big", false, 10), entry("small", false, 1), entry("dir", true)};
    setListing(b, l);
    // Folders stay ahead of files whatever the direction: dir has size 0 and would be last by size
    // alone. Among the files, 10 bytes stand before 1.
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()), QStringList({"dir", "big", "small"}), 60000);
    b.setTableSort(SortKey::Name, true);
    // Sorting by name gives the same order as before, so comparing the names would pass on the old
    // rows. Waiting until arranging has ended makes sure that the new order is the one compared.
    QTRY_VERIFY_WITH_TIMEOUT(!b.arrangement().arranging(), 60000);
    QCOMPARE(names(b.entries()), QStringList({"dir", "big", "small"}));
    // Without a sort key the rows keep the order of the listing, and folders are no longer put
    // first, so dir goes back to the end.
    b.arrangement().setSortKey(SortKey::None);
    QTRY_COMPARE_WITH_TIMEOUT(names(b.entries()), QStringList({"big", "small", "dir"}), 60000);
    b.arrangement().setSortKey(SortKey::Name);
  }
};

}  // namespace vfsapp

// Runs the slots under a core application without a GUI, which is why nothing in this class may
// create a window. The .moc include after it is needed because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(vfsapp::BrowserStateTest)
#include "BrowserStateTest.moc"
