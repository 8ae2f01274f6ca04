// The item actions in a real browser against the real engine: two local files dropped on an
// SFTP folder arrive there; a file dragged onto another folder waits for the confirmation,
// which measures it, and moves once confirmed; the info panel edits an S3 object's Content-Type
// and a metadata key on moto (read back with boto3); the item menu of a file; the preview panel
// on an image; the share-link sheet.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Actions/InfoModel.h"
#include "Actions/ItemTransfer.h"
#include "Actions/PreviewSession.h"
#include "Actions/tests/Peers.h"
#include "Browser/BrowserState.h"
#include "Browser/MoveMeasure.h"
#include "Views/Browser/MoveConfirmSheet.h"
#include "Browser/MovePayload.h"
#include "Views/Actions/InfoPanel.h"
#include "Views/Actions/ItemActions.h"
#include "Views/Actions/LinkSheet.h"
#include "Views/Actions/PreviewPanel.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Shell/Areas.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

ConnectionItem remote(const QString& name, const QString& backend) {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:") + name;
  c.name = name;
  c.source = QStringLiteral("rclone");
  c.backend = backend;
  c.supported = true;
  return c;
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

std::optional<Entry> listed(const BrowserState& state, const QString& name) {
  if (!state.listing()) return std::nullopt;
  for (const Entry& e : state.listing()->entries)
    if (e.name == name) return e;
  return std::nullopt;
}

}  // namespace

class ItemActionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // Two local files dropped on a folder of an SFTP connection arrive in it; the item menu of a
  // file reads as the browser shows it.
  void dropOnSftpAndMenu() {
    QTemporaryDir served, local;
    QDir(served.path()).mkdir(QStringLiteral("in"));
    write(local.filePath(QStringLiteral("one.txt")), "1");
    write(local.filePath(QStringLiteral("two words.txt")), "22");
    SftpPeer sftp(served.path());
    QVERIFY(sftp.up());
    RealEngine engine;
    addRemotes(sftp.section("peer"));
    BrowserParts t;
    BrowserView view(t.services(), remote(QStringLiteral("peer"), QStringLiteral("sftp")),
                     applicationAreas());
    view.resize(900, 600);
    view.show();
    ItemActions* actions = ItemActions::of(view);
    QVERIFY(actions);
    QTRY_VERIFY_WITH_TIMEOUT(listed(view.state(), QStringLiteral("in")), 60000);

    Q_EMIT view.filesDropped({QUrl::fromLocalFile(local.filePath(QStringLiteral("one.txt"))),
                              QUrl(QStringLiteral("https://example.com/skipped")),
                              QUrl::fromLocalFile(local.filePath(QStringLiteral("two words.txt")))},
                             QStringLiteral("in"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(served.filePath(QStringLiteral("in/two words.txt"))) &&
                                 QFile::exists(served.filePath(QStringLiteral("in/one.txt"))),
                             60000);
    QTRY_VERIFY_WITH_TIMEOUT(!t.transfers().records().isEmpty() &&
                                 t.transfers().records().first().state == QLatin1String("done"),
                             60000);
    QCOMPARE(t.transfers().records().size(), 1);
    t.session().setClipboard(std::nullopt);

    // Paste with nothing copied inside the application uploads the files on the system clipboard
    // into the folder shown; once items are copied inside the application, those are pasted
    // instead, whatever the system clipboard holds.
    write(local.filePath(QStringLiteral("pasted.txt")), "p");
    auto* system = new QMimeData;
    system->setUrls({QUrl::fromLocalFile(local.filePath(QStringLiteral("pasted.txt")))});
    QGuiApplication::clipboard()->setMimeData(system);
    actions->paste();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(served.filePath(QStringLiteral("pasted.txt"))), 60000);
    QFile::remove(served.filePath(QStringLiteral("pasted.txt")));
    view.state().navigate(QStringLiteral("in"), true);
    QTRY_VERIFY_WITH_TIMEOUT(listed(view.state(), QStringLiteral("one.txt")), 60000);
    view.state().setSelection({QStringLiteral("in/one.txt")});
    actions->copy(false);
    QCOMPARE(t.session().clipboard(),
             std::optional<Clipboard>(
                 Clipboard{QStringLiteral("rclone:peer"), {QStringLiteral("in/one.txt")}, false}));
    view.state().goBack();
    QTRY_VERIFY_WITH_TIMEOUT(listed(view.state(), QStringLiteral("in")), 60000);
    actions->paste();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(served.filePath(QStringLiteral("one.txt"))), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(t.transfers().activeCount() == 0, 60000);
    QVERIFY(!QFile::exists(served.filePath(QStringLiteral("pasted.txt"))));
    QVERIFY(t.session().clipboard());  // a copy stays for the next paste

    // The menu of one file of this SFTP folder (no links here, no clipboard).
    t.session().setClipboard(std::nullopt);
    Entry file;
    file.name = file.path = QStringLiteral("a.txt");
    file.size = 1;
    QMenu* menu = actions->menu({file}, &view);
    QStringList titles;
    for (QAction* a : menu->actions())
      titles << (a->isSeparator() ? QStringLiteral("---") : a->text());
    QCOMPARE(titles.join(QStringLiteral(" | ")),
             QStringLiteral("Open with Default App | Download… | --- | Copy | Cut | --- | Rename… "
                            "| Copy Path | Preview | "
                            "Properties | --- | Delete…"));
    // Copy from the menu fills the application's clipboard; the folder's menu offers the paste.
    menu->actions().at(3)->trigger();
    QCOMPARE(t.session().clipboard(),
             std::optional<Clipboard>(
                 Clipboard{QStringLiteral("rclone:peer"), {QStringLiteral("a.txt")}, false}));
    delete menu;
  }

  // A file dragged onto a sibling folder on a remote connection waits for the confirmation; the
  // confirmation measures it; confirmed, it moves and the folder lists again.
  void moveWithConfirmation() {
    RealEngine engine;
    QDir disk(engine.diskFolder());
    QVERIFY(disk.mkpath(QStringLiteral("archive")));
    write(disk.filePath(QStringLiteral("report.txt")), "12345");
    BrowserParts t;
    BrowserView view(t.services(), remote(QStringLiteral("disk"), QStringLiteral("alias")),
                     applicationAreas());
    view.show();
    BrowserState& state = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(listed(state, QStringLiteral("report.txt")), 60000);
    const Entry report = *listed(state, QStringLiteral("report.txt"));
    state.setSelection({report.path});
    ItemActions* actions = ItemActions::of(view);
    const QString payload =
        dragPayload(state.connectionId(), report, state.selection(), state.selectedEntries());
    QCOMPARE(payload, MovePayload::encode(QStringLiteral("rclone:disk"), {report.path}));
    QVERIFY(state.handleDrop({payload}, QStringLiteral("archive")));
    QVERIFY(state.sheets().pendingMove());
    QVERIFY(QFile::exists(
        disk.filePath(QStringLiteral("report.txt"))));  // nothing moves before the confirmation

    // The browser asks first; its confirmation measures what moves, then "Move" starts it.
    MoveConfirmSheet* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = view.findChild<MoveConfirmSheet*>()) && sheet->isVisible(),
                             60000);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->measure().calculating(), 60000);
    QCOMPARE(sheet->measure().bytes(), 5);
    QCOMPARE(sheet->measure().files(), 1);
    QCOMPARE(sheet->measure().headline(QStringLiteral("disk")),
             QStringLiteral("Move \u201creport.txt\u201d to \u201carchive\u201d?"));
    QVERIFY(QFile::exists(disk.filePath(QStringLiteral("report.txt"))));
    QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
    QTRY_VERIFY(!state.sheets().pendingMove());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(disk.filePath(QStringLiteral("archive/report.txt"))),
                             60000);
    QVERIFY(!QFile::exists(disk.filePath(QStringLiteral("report.txt"))));
    QTRY_VERIFY_WITH_TIMEOUT(!listed(state, QStringLiteral("report.txt")), 60000);
    Q_UNUSED(actions);
  }

  // The info panel on an S3 object: Content-Type and a new metadata key typed into the panel and
  // saved; boto3 reads them back. The share-link sheet makes a link for it.
  void editAnObjectOnS3() {
    MotoPeer moto;
    QVERIFY(moto.up());
    QCOMPARE(moto.boto3("s3.create_bucket(Bucket='shelf')\n"
                        "s3.put_object(Bucket='shelf', Key='page.html', Body=b'<p>hi</p>', "
                        "ContentType='text/plain')\n"
                        "print('ok')"),
             QByteArray("ok"));
    RealEngine engine;
    addRemotes(moto.section("m"));
    BrowserParts t;
    BrowserView view(t.services(), remote(QStringLiteral("m"), QStringLiteral("s3")),
                     applicationAreas());
    view.resize(1000, 700);
    view.show();
    BrowserState& state = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(listed(state, QStringLiteral("shelf")), 60000);
    state.navigate(QStringLiteral("shelf"), true);
    QTRY_VERIFY_WITH_TIMEOUT(listed(state, QStringLiteral("page.html")), 60000);
    state.setSelection({QStringLiteral("shelf/page.html")});
    ItemActions* actions = ItemActions::of(view);
    actions->run(ItemAction::GetInfo, state.selectedEntries());
    InfoPanel* panel = actions->infoPanel();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(panel->model().editorShown(), 60000);
    QLineEdit* type = panel->headerField(InfoModel::Header::ContentType);
    QCOMPARE(type->text(), QStringLiteral("text/plain"));
    QVERIFY(!panel->saveButton()->isEnabled());
    type->selectAll();
    QTest::keyClicks(type, QStringLiteral("text/html"));
    QVERIFY(panel->saveButton()->isEnabled());
    QTest::keyClicks(panel->newKeyField(), QStringLiteral("Reviewed-By"));
    QVERIFY(panel->addButton()->isEnabled());
    QTest::keyClicks(panel->newValueField(), QStringLiteral("Ann"));
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    QVERIFY(panel->newKeyField()->text().isEmpty());
    QCOMPARE(panel->model().metadataKeys(), QStringList{QStringLiteral("reviewed-by")});
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->model().saving(), 60000);
    QVERIFY2(panel->errorText().isEmpty(), qPrintable(panel->errorText()));
    QCOMPARE(moto.boto3("h = s3.head_object(Bucket='shelf', Key='page.html')\n"
                        "print(json.dumps([h['ContentType'], h['Metadata']]))"),
             QByteArray(R"(["text/html", {"reviewed-by": "Ann"}])"));
    QVERIFY(!panel->saveButton()->isEnabled() && !panel->revertButton()->isEnabled());

    // The share-link sheet: nothing is sent on opening; Return makes a one-hour link.
    actions->run(ItemAction::ShareLink, state.selectedEntries());
    LinkSheet* sheet = actions->linkSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->expiryPicker()->currentText(), QStringLiteral("1 hour"));
    QCOMPARE(sheet->createButton()->text(), QStringLiteral("Create Link"));
    QTest::keyClick(sheet, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->link().url().has_value(), 60000);
    QVERIFY(sheet->urlField()->toPlainText().contains(QStringLiteral("X-Amz-Expires=3600")));
    // The whole link shows: wrapped anywhere (a link has no spaces), selectable, not cut.
    QTextEdit* field = sheet->urlField();
    QCOMPARE(field->toPlainText(), *sheet->link().url());
    QVERIFY(field->document()->firstBlock().layout()->lineCount() > 1);
    QTRY_VERIFY(field->document()->size().height() <= field->viewport()->height() + 1);
    QVERIFY(field->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(sheet->createButton()->text(), QStringLiteral("Create New Link"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!state.sheets().linkFor());
  }

  // The preview panel on an image of this computer: drawn as an image; Escape closes it.
  void previewAnImage() {
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(dir.filePath(QStringLiteral("p.png"))));
    write(dir.filePath(QStringLiteral("n.txt")), "note");
    FakeEngine fake({{"methods", Json::object()}});
    BrowserParts t;
    PreviewSession session(t.engine(), QStringLiteral("local"));
    PreviewPanel panel(session, [] { return QList<Entry>{}; });
    Entry png, txt;
    png.name = QStringLiteral("p.png");
    png.path = dir.filePath(png.name);
    txt.name = QStringLiteral("n.txt");
    txt.path = dir.filePath(txt.name);
    session.show({png, txt});
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("image"));
    QVERIFY(panel.isVisible());
    QTest::keyClick(&panel, Qt::Key_Right);
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("text"));
    QTest::keyClick(&panel, Qt::Key_Escape);
    QVERIFY(!session.current());
    QTRY_VERIFY(!panel.isVisible());

#ifdef VANTRELFS_HAVE_QTPDF
    // A PDF draws its pages; a file of no known kind its icon, kind and size.
    {
      QPdfWriter pdf(dir.filePath(QStringLiteral("doc.pdf")));
      QPainter p(&pdf);
      p.drawText(QPointF(100, 100), QStringLiteral("page one"));
    }
    Entry doc;
    doc.name = QStringLiteral("doc.pdf");
    doc.path = dir.filePath(doc.name);
    session.show({doc});
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("pdf"));
#endif
    write(dir.filePath(QStringLiteral("blob.vfsx")), QByteArray(2000, '\0'));
    Entry blob;
    blob.name = QStringLiteral("blob.vfsx");
    blob.path = dir.filePath(blob.name);
    session.show({blob});
    QTRY_COMPARE(panel.shownKind(), QStringLiteral("other"));
  }
};

QTEST_MAIN(ItemActionsTest)
#include "ItemActionsTest.moc"
