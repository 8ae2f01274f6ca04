// The browser window end to end against the real engine, on a folder of this computer and on an
// `rclone serve sftp` peer: it lists the start folder, a header click sorts, the toolbar's New
// Folder prompt creates a folder, the rename prompt renames, the Delete key asks and deletes,
// a crumb goes back up; the disk (the peer's own folder) shows each change. The bucket picker
// replaces the list while the keys can't list buckets, and opens a bucket by name.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "Actions/tests/Peers.h"
#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserPanels.h"
#include "Views/Browser/BrowserToolbar.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Widgets/ErrorBanner.h"
#include "Views/Widgets/TextPrompt.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Drives a real BrowserView with mouse and key events and checks each outcome twice: in the
// BrowserState behind the view, and in the temporary folder on disk, which the sftp peer serves
// too. The first test runs once per storage kind, and its steps build on each other: the rename
// needs the files written at the start, and the later steps need the sort order put back to name.
// The second test plays a root listing that is refused and then a bucket that lists. Listings and
// changes finish in the event loop, so results are polled with timeouts instead of read at once.
ConnectionItem connection(const QString& id, const QString& name) {
  ConnectionItem c;
  c.id = id;
  c.name = name;
  c.source = id == QLatin1String("local") ? QStringLiteral("local") : QStringLiteral("rclone");
  c.supported = true;
  return c;
}

// Missing parent folders are created first, so writing "top/small.txt" also makes "top". A failed
// QVERIFY returns from this helper only: the test is marked failed, but its caller runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Keeps the order of the state's entries, so comparing the result checks the sorting as well as
// the names.
QStringList rows(const BrowserState& s) {
  QStringList out;
  for (const Entry& e : s.entries()) out << e.name;
  return out;
}

// Clicks a section of the table's header as a user does.
void clickHeader(QTableView* table, int section) {
  // The section's position is relative to the viewport and follows scrolling. Ten pixels in from
  // its left edge keeps the click off the border, where a press would resize the column instead of
  // sorting.
  QHeaderView* h = table->horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                    QPoint(h->sectionViewportPosition(section) + 10, h->height() / 2));
}

// The prompt the browser shows: types the text and presses its action button.
void answerPrompt(BrowserView& view, const QString& text) {
  TextPrompt* prompt = nullptr;
  // The search is repeated on each poll because the prompt may not exist yet when this is called.
  QTRY_VERIFY_WITH_TIMEOUT((prompt = view.findChild<TextPrompt*>()) && prompt->isVisible(), 30000);
  // Typing replaces the selection, so a name already in the field doesn't end up mixed with the
  // new one.
  prompt->field()->selectAll();
  QTest::keyClicks(prompt->field(), text);
  QVERIFY(prompt->actionButton()->isEnabled());
  QTest::mouseClick(prompt->actionButton(), Qt::LeftButton);
}

}  // namespace

class BrowserViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void browseAndChange_data() {
    QTest::addColumn<bool>("sftp");
    QTest::newRow("this computer") << false;
    QTest::newRow("sftp peer") << true;
  }
  void browseAndChange() {
    QFETCH(bool, sftp);
    RealEngine engine;
    QTemporaryDir dir;
    // Sizes of 3, 5000 and 300 bytes make ascending size (small, medium, big) differ from
    // ascending name (big, medium, small).
    writeFile(dir.filePath(QStringLiteral("top/small.txt")), "abc");
    writeFile(dir.filePath(QStringLiteral("top/big.txt")), QByteArray(5000, 'x'));
    writeFile(dir.filePath(QStringLiteral("top/medium.txt")), QByteArray(300, 'x'));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("top/folder")));
    // Declared before the view, so it is destroyed after it: the server stays up as long as the
    // browser may use it.
    std::unique_ptr<SftpPeer> peer;
    ConnectionItem conn = connection(QStringLiteral("local"), QStringLiteral("This Computer"));
    QString top = dir.filePath(QStringLiteral("top"));
    if (sftp) {
      peer = std::make_unique<SftpPeer>(dir.path());
      QVERIFY(peer->up());
      addRemotes(peer->section("peer"));
      conn = connection(QStringLiteral("rclone:peer"), QStringLiteral("peer"));
      conn.backend = QStringLiteral("sftp");
      // The peer serves the temporary folder as its root, so the path is relative there, while
      // this computer needs the absolute one.
      top = QStringLiteral("top");
    }
    // Has to come before the view is built, which opens on this folder.
    Places::setStart(top, conn.id);
    BrowserParts t;
    BrowserView view(t.services(), conn, BrowserAreas{});
    view.resize(900, 600);
    view.show();
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading(), 60000);
    QCOMPARE(s.path(), top);
    // "folder" comes before "big.txt" although it sorts after it by name: folders stay ahead of
    // files, in the size order below too.
    QCOMPARE(rows(s), QStringList({"folder", "big.txt", "medium.txt", "small.txt"}));
    auto* table = qobject_cast<QTableView*>(view.contentView());
    QVERIFY(table);
    QCOMPARE(table->model()->rowCount(), 4);
    // Row 0 is the folder, which shows an em dash for its size; row 3 is small.txt with its 3
    // bytes.
    QCOMPARE(table->model()->index(0, BrowserState::SizeColumn).data().toString(),
             QString(QChar(0x2014)));
    QCOMPARE(table->model()->index(3, BrowserState::SizeColumn).data().toString(),
             QStringLiteral("3 bytes"));

    // A click on "Size" sorts by size; a second click turns the order round.
    clickHeader(table, BrowserState::SizeColumn);
    QCOMPARE(s.arrangement().sortKeyRaw(), QStringLiteral("size"));
    // The direction of the first click is read, not assumed. Descending by size gives the same
    // rows as ascending by name, so in that case only the sort key shows that the click worked.
    const bool first = s.arrangement().ascending();
    const QStringList bySize = first ? QStringList{"folder", "small.txt", "medium.txt", "big.txt"}
                                     : QStringList{"folder", "big.txt", "medium.txt", "small.txt"};
    QTRY_COMPARE_WITH_TIMEOUT(rows(s), bySize, 60000);
    clickHeader(table, BrowserState::SizeColumn);
    QCOMPARE(s.arrangement().ascending(), !first);
    clickHeader(table, BrowserState::NameColumn);
    QCOMPARE(s.arrangement().sortKeyRaw(), QStringLiteral("name"));
    // The click on the name may leave either direction; a second one turns descending into
    // ascending. The wait after it lets the rows settle before later steps use them.
    if (!s.arrangement().ascending()) clickHeader(table, BrowserState::NameColumn);
    QVERIFY(s.arrangement().ascending());
    QTRY_VERIFY_WITH_TIMEOUT(!s.arrangement().arranging(), 60000);

    // New Folder from the toolbar.
    auto* toolbar = qobject_cast<BrowserToolbar*>(view.toolbar());
    QVERIFY(toolbar);
    toolbar->newFolder()->trigger();
    // The spaces around the name are dropped: the folder is created as "Made by hand".
    answerPrompt(view, QStringLiteral("  Made by hand "));
    QTRY_VERIFY_WITH_TIMEOUT(rows(s).contains(QStringLiteral("Made by hand")), 60000);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("top/Made by hand"))).isDir());
    // The prompt may be either deleted or just hidden once answered; both count as closed.
    QVERIFY(!view.findChild<TextPrompt*>() || !view.findChild<TextPrompt*>()->isVisible());

    // Rename, as the item menu starts it.
    const Entry small = *std::find_if(s.entries().begin(), s.entries().end(), [](const Entry& e) {
      return e.name == QLatin1String("small.txt");
    });
    s.sheets().setRenameTo(small.name);
    s.sheets().setRenaming(small);
    answerPrompt(view, QStringLiteral("renamed.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(rows(s).contains(QStringLiteral("renamed.txt")), 60000);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("top/renamed.txt"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("top/small.txt"))));

    // Delete: select the row, press Delete, confirm.
    const int row = int(rows(s).indexOf(QStringLiteral("medium.txt")));
    table->setFocus();
    table->selectRow(row);
    QCOMPARE(s.selectedEntries().size(), 1);
    QTest::keyClick(table, Qt::Key_Delete);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = view.findChild<QMessageBox*>()) && box->isVisible(), 30000);
    QCOMPARE(box->text(), QStringLiteral("Delete \u201Cmedium.txt\u201D?"));
    QAbstractButton* remove = nullptr;
    // Found by its text, as the order of a message box's buttons depends on the platform.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QLatin1String("Delete")) remove = b;
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rows(s).contains(QStringLiteral("medium.txt")), 60000);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("top/medium.txt"))));
    QVERIFY(s.sheets().confirmDelete().isEmpty());

    // Into a folder and back up by its crumb; Back returns.
    s.open(*std::find_if(s.entries().begin(), s.entries().end(),
                         [](const Entry& e) { return e.name == QLatin1String("folder"); }));
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading(), 60000);
    auto* bar = view.findChild<PathBar*>();
    QVERIFY(bar);
    QCOMPARE(bar->crumbButtons().last()->text(), QStringLiteral("folder"));
    // Only the first seven characters are compared, so whatever follows the count doesn't matter.
    QTRY_COMPARE_WITH_TIMEOUT(bar->statusLabel()->text().left(7), QStringLiteral("0 items"), 30000);
    // The last crumb is the folder shown, so the one before it is its parent.
    QTest::mouseClick(bar->crumbButtons()[bar->crumbButtons().size() - 2], Qt::LeftButton);
    QCOMPARE(s.path(), top);
    // The crumb click counts as a step in the history, so Back leads into "folder" again, not
    // further up.
    s.goBack();
    QCOMPARE(s.path(), top + QStringLiteral("/folder"));
    QVERIFY(!s.error());
  }

  // A root whose keys can't list buckets shows the picker (no banner); opening a bucket by
  // name records the root in the history.
  void bucketPicker() {
    // The first list request is answered with this error, and the state has to recognise it as a
    // refusal to list buckets, not as an ordinary failure.
    const std::string denied =
        "these credentials can't list buckets (the key is probably limited to some buckets): go to "
        "a bucket by name "
        "instead";
    const Json listing = {{"connection", "rclone:s3"},
                          {"path", "photos"},
                          {"entries", Json::array()},
                          {"features",
                           {{"publicLink", false},
                            {"serverSideCopy", false},
                            {"serverSideMove", false},
                            {"bucketBased", true},
                            {"s3", true},
                            {"about", false}}}};
    // The answers are used in order: the root is refused, then "photos" lists.
    FakeEngine fake(
        {{"methods", {{"list", Json::array({{{"error", denied}}, {{"result", listing}}})}}}});
    // An older bucket is remembered first, so the last check proves that a newly opened one goes
    // ahead of it.
    Places::remember(QStringLiteral("older"), QStringLiteral("rclone:s3"));
    BrowserParts t;
    BrowserView view(t.services(),
                     connection(QStringLiteral("rclone:s3"), QStringLiteral("Archive")),
                     BrowserAreas{});
    view.resize(900, 600);
    view.show();
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.folder().bucketsDenied(), 60000);
    auto* picker = view.findChild<BucketPickerView*>();
    QVERIFY(picker);
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible(), 30000);
    QVERIFY(!view.findChild<ErrorBanner*>()->isVisible());
    QVERIFY(!picker->openButton()->isEnabled());
    // Spaces and slashes around the name are stripped, so this opens "photos".
    QTest::keyClicks(picker->nameField(), QStringLiteral(" /photos/ "));
    QVERIFY(picker->openButton()->isEnabled());
    QTest::mouseClick(picker->openButton(), Qt::LeftButton);
    QCOMPARE(s.path(), QStringLiteral("photos"));
    // The empty string is the root's path: the refused root is still a place to go back to.
    QCOMPARE(s.folder().back(), QStringList({QString()}));
    // The bucket has no entries, so the test waits for the listing itself, not for rows.
    QTRY_VERIFY_WITH_TIMEOUT(s.listing().has_value(), 60000);
    QVERIFY(!picker->isVisible());
    QCOMPARE(Places::buckets(QStringLiteral("rclone:s3")).first(), QStringLiteral("photos"));
  }
};

QTEST_MAIN(BrowserViewTest)
#include "BrowserViewTest.moc"
