// The item and background menus as one table, the drag text of browser items, and what a paste
// does with the application's clipboard beside the system's.
#include <QTest>

#include "Actions/FileManager.h"
#include "Actions/ItemMenu.h"
#include "Actions/ItemTransfer.h"
#include "Browser/MovePayload.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The name is what follows the last slash: "docs/a.txt" gives "a.txt", and a path without a slash
// is its own name.
Entry file(const QString& path) {
  Entry e;
  e.path = path;
  e.name = path.section(u'/', -1);
  e.size = 3;
  return e;
}
Entry folder(const QString& path) {
  Entry e = file(path);
  e.isDir = true;
  return e;
}
// A bucket counts as a folder too, so isDir stays set; the rows pass a name without a slash, which
// makes path and name equal.
Entry bucket(const QString& name) {
  Entry e = folder(name);
  e.isBucket = true;
  return e;
}
Features features(bool publicLink, bool s3, bool bucketBased) {
  Features f;
  f.publicLink = publicLink;
  f.s3 = s3;
  f.bucketBased = bucketBased;
  return f;
}

// The menu written as one line: titles joined by " | ", "---" for separators, "!" before a
// destructive item.
QString line(const QList<MenuItem>& menu) {
  QStringList parts;
  for (const MenuItem& i : menu) {
    // The marker is a part of its own, so a disabled item makes the line differ from the expected
    // text and fails the row.
    if (!i.enabled) parts << QStringLiteral("(disabled)");  // never expected
    if (i.role == MenuItem::Role::Separator)
      parts << QStringLiteral("---");
    else
      parts << (i.role == MenuItem::Role::Destructive ? QStringLiteral("!") : QString()) + i.title;
  }
  return parts.join(QStringLiteral(" | "));
}

}  // namespace

// Lets a test data column hold the context and QFETCH read it back. The macro has to stand at
// global scope, outside the anonymous namespace above.
Q_DECLARE_METATYPE(ItemMenuContext)

class ItemMenuTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  // Qt Test runs menus() once for each row added here. A context lists the connection, the entries
  // clicked (none for the background), whether the listing is at the bucket level, the features
  // and the application's clipboard.
  void menus_data() {
    QTest::addColumn<ItemMenuContext>("context");
    QTest::addColumn<QString>("menu");
    // The last value tells a cut from a copy: this one is offered as "Move 2 Items", while the
    // single copy below is offered as "Paste" with the last part of its path, "a.txt".
    const Clipboard cutTwo{
        QStringLiteral("local"), {QStringLiteral("/x/a"), QStringLiteral("/x/b")}, true};
    const Clipboard copyOne{QStringLiteral("cloud"), {QStringLiteral("docs/a.txt")}, false};
    // The base case for a file: "Share Link…" shows because public links are on, and there is no
    // "Show in File Manager" because the connection isn't the local one.
    QTest::newRow("one remote file, links, no clipboard")
        << ItemMenuContext{QStringLiteral("cloud"),
                           {file(QStringLiteral("docs/a.txt"))},
                           false,
                           features(true, false, false),
                           {}}
        << "Open with Default App | Download… | --- | Copy | Cut | --- | Rename… | Share Link… | "
           "Copy Path | Preview | "
           "Properties | --- | !Delete…";
    // A single folder is a paste target, so the clipboard item names it with "into". Being local
    // adds "Show in File Manager".
    QTest::newRow("one local folder, a cut of two")
        << ItemMenuContext{QStringLiteral("local"),
                           {folder(QStringLiteral("/home/me/Archive"))},
                           false,
                           features(false, false, false),
                           cutTwo}
        << "Open | Download… | --- | Copy | Cut | Move 2 Items into \u201cArchive\u201d | --- | "
           "Rename… | Copy Path | "
           "Show in File Manager | Preview | Properties | --- | !Delete…";
    // Public links are on here as well, yet a bucket gets no "Share Link…"; "Bucket Settings…"
    // takes its place after "Copy Path".
    QTest::newRow("a bucket of an S3 connection")
        << ItemMenuContext{QStringLiteral("aws"),
                           {bucket(QStringLiteral("photos"))},
                           true,
                           features(true, true, true),
                           copyOne}
        << "Open | Download… | --- | Copy | Cut | Paste \u201ca.txt\u201d into \u201cphotos\u201d "
           "| --- | Rename… | Copy Path | "
           "Bucket Settings… | Preview | Properties | --- | !Delete…";
    // With the S3 feature off, "Bucket Settings…" goes away although the entry is still a bucket.
    QTest::newRow("a bucket of a bucket-based connection that isn't S3")
        << ItemMenuContext{QStringLiteral("b2"),
                           {bucket(QStringLiteral("photos"))},
                           true,
                           features(true, false, true),
                           {}}
        << "Open | Download… | --- | Copy | Cut | --- | Rename… | Copy Path | Preview | "
           "Properties | --- | !Delete…";
    // Features are nullopt until a listing has brought them. The menu then leaves out "Share
    // Link…" and keeps the rest of what a remote file gets.
    QTest::newRow("a file before the first listing")
        << ItemMenuContext{QStringLiteral("cloud"),
                           {file(QStringLiteral("a.txt"))},
                           false,
                           std::nullopt,
                           {}}
        << "Open with Default App | Download… | --- | Copy | Cut | --- | Rename… | Copy Path | "
           "Preview | Properties | --- | !Delete…";
    // Items that act on one entry (open, rename, copy path, share, show in the file manager) are
    // gone, and the cut of two isn't offered even though a folder is among the three. The delete
    // title counts the entries.
    QTest::newRow("three entries")
        << ItemMenuContext{QStringLiteral("local"),
                           {file(QStringLiteral("/a")), folder(QStringLiteral("/b")),
                            file(QStringLiteral("/c"))},
                           false,
                           features(true, true, false),
                           cutTwo}
        << "Download… | --- | Copy | Cut | --- | Preview | Properties | --- | !Delete 3 Items…";
    // At the bucket level the background creates buckets, not folders; the next row differs in
    // that flag and gets "New Folder…", plus a paste title without "into", since the target is the
    // folder on show.
    QTest::newRow("background at a bucket root")
        << ItemMenuContext{QStringLiteral("aws"), {}, true, features(true, true, true), {}}
        << "New Bucket… | Upload…";
    QTest::newRow("background of a folder, a copy of one")
        << ItemMenuContext{QStringLiteral("aws"), {}, false, features(true, true, true), copyOne}
        << "New Folder… | Upload… | Paste \u201ca.txt\u201d";
  }
  void menus() {
    QFETCH(ItemMenuContext, context);
    QFETCH(QString, menu);
    QCOMPARE(line(itemMenu(context)), menu);
  }

  // Checks the action behind each title, which the text table can't see: "Preview" carries
  // QuickLook and "Properties" carries GetInfo. Separators carry None, so they appear in the list
  // at their places.
  void menuActions() {
    const QList<MenuItem> menu = itemMenu(ItemMenuContext{QStringLiteral("local"),
                                                          {file(QStringLiteral("/a"))},
                                                          false,
                                                          features(true, true, false),
                                                          {}});
    QList<ItemAction> actions;
    for (const MenuItem& i : menu) actions << i.action;
    QCOMPARE(actions,
             (QList<ItemAction>{ItemAction::Open, ItemAction::Download, ItemAction::None,
                                ItemAction::Copy, ItemAction::Cut, ItemAction::None,
                                ItemAction::Rename, ItemAction::ShareLink, ItemAction::CopyPath,
                                ItemAction::ShowInFileManager, ItemAction::QuickLook,
                                ItemAction::GetInfo, ItemAction::None, ItemAction::Delete}));
  }

  // An unselected entry drags alone; a selected one drags the selection without its buckets; a
  // bucket, or a selection of buckets only, drags nothing.
  void dragPayloads() {
    const Entry a = file(QStringLiteral("b1/a.txt")), c = file(QStringLiteral("b1/c.txt")),
                b = bucket(QStringLiteral("b2"));
    // The selection is passed twice: as a set of paths, and as entries in an order that the
    // payload is expected to keep.
    const QSet<QString> selection{a.path, c.path, b.path};
    const QList<Entry> selected{a, b, c};
    const Entry other = file(QStringLiteral("b1/other.txt"));
    // The text is a marker line, the connection, then one path per line.
    QCOMPARE(dragPayload(QStringLiteral("s3"), other, selection, selected),
             QStringLiteral("vantrelfs-move\ns3\nb1/other.txt"));
    // Dragging c still lists a first, so the order comes from the selected entries and not from
    // the one under the pointer. The bucket b is left out.
    QCOMPARE(dragPayload(QStringLiteral("s3"), c, selection, selected),
             QStringLiteral("vantrelfs-move\ns3\nb1/a.txt\nb1/c.txt"));
    // The entry under the pointer decides first: b is a bucket, so the result is empty even though
    // a and c are selected with it.
    QCOMPARE(dragPayload(QStringLiteral("s3"), b, selection, selected), QString());
    QCOMPARE(dragPayload(QStringLiteral("s3"), b, {b.path}, {b}), QString());
    // Encoding and decoding have to agree, so the text goes through both; with an empty selection,
    // a travels alone.
    const std::optional<MovePayload> back =
        MovePayload::decode(dragPayload(QStringLiteral("local"), a, {}, {}));
    QVERIFY(back);
    QCOMPARE(back->connection, QStringLiteral("local"));
    QCOMPARE(back->paths, QStringList{a.path});
  }

  // The application's clipboard wins over files on the system clipboard; without it local files
  // are uploaded and web links skipped; copy and cut of nothing leave the clipboard alone.
  void paste() {
    // The web link sits between two local files, so the check below shows that it is skipped
    // without ending the search. The space in the first name has to survive as well.
    const QList<QUrl> system{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                             QUrl(QStringLiteral("https://example.com/x")),
                             QUrl::fromLocalFile(QStringLiteral("/tmp/c"))};
    const Clipboard ours{QStringLiteral("cloud"), {QStringLiteral("x")}, false};
    QVERIFY(std::holds_alternative<PasteClipboard>(pasteChoice(ours, system)));
    const PasteChoice files = pasteChoice(std::nullopt, system);
    QVERIFY(std::holds_alternative<PasteFiles>(files));
    // Entries 0 and 2 remain, in their original order.
    QCOMPARE(std::get<PasteFiles>(files).files, (QList<QUrl>{system[0], system[2]}));
    // With no local file among the URLs there is nothing to paste, which is the monostate
    // alternative and not an empty PasteFiles.
    QVERIFY(std::holds_alternative<std::monostate>(
        pasteChoice(std::nullopt, {QUrl(QStringLiteral("https://example.com"))})));

    QVERIFY(!clipboardFor(QStringLiteral("cloud"), {}, true));
    // Paths keep the order given, b before a, and the final true marks a cut.
    QCOMPARE(clipboardFor(QStringLiteral("cloud"),
                          {file(QStringLiteral("b")), file(QStringLiteral("a"))}, true),
             std::optional<Clipboard>(Clipboard{
                 QStringLiteral("cloud"), {QStringLiteral("b"), QStringLiteral("a")}, true}));
  }

  // Show in File Manager: where no desktop file manager answers on the session bus (as here),
  // the item's folder is opened instead.
  void showInFileManagerFallsBackToTheFolder() {
    // The callback writes to this local through a reference, so the test must not leave the
    // function before it has run; the wait below sees to that.
    std::optional<QUrl> opened;
    FileManager::showItem(QStringLiteral("/tmp/some folder/a b.txt"),
                          [&](const QUrl& folder) { opened = folder; });
    // The answer may come later from the event loop, which this macro keeps running while it
    // checks, for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), 60000);
    // The callback only records the URL, so the folder doesn't have to exist. The item's own name
    // is cut off and the space in the folder's name is kept.
    QCOMPARE(*opened, QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")));
  }
};

// Runs with a QCoreApplication, so no display is needed; the event loop that the last test waits
// on is still there.
QTEST_GUILESS_MAIN(ItemMenuTest)
#include "ItemMenuTest.moc"
