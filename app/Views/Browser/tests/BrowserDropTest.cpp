// Drops from outside the application: text that reads like a move of browser items, from any
// program, never moves anything (on a folder row, a crumb or the browser); our own type offered
// by another program doesn't either; files from another program are uploaded even with a text
// beside their links; a name holding a line break is refused for dragging with a message, so it
// can never split into two paths.
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include "Actions/ItemTransfer.h"
#include "Browser/BrowserState.h"
#include "Browser/MovePayload.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Browser/PathBar.h"
#include "Views/Browser/tests/VirtualDisplay.h"
#include "Views/Shell/Areas.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

QPoint rowCenter(BrowserView& view, const QString& name) {
  auto* table = qobject_cast<FileTableView*>(view.contentView());
  const QList<Entry>& rows = view.state().entries();
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].name == name)
      return table->visualRect(table->model()->index(i, BrowserState::NameColumn)).center();
  return {};
}

// Another program's drag arriving at `at` of `widget`: enter, move, drop. True when the widget
// took the drop.
bool dropFromOutside(QWidget* widget, QPoint at, QMimeData* data) {
  const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
  QDragEnterEvent enter(at, actions, data, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(at, actions, data, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &move);
  QDropEvent drop(at, actions, data, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &drop);
  return drop.isAccepted();
}

}  // namespace

class BrowserDropTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void outsideTextNeverMoves_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ownType");
    for (const char* target : {"folder row", "crumb", "browser"}) {
      QTest::addRow("plain text on %s", target) << QString::fromLatin1(target) << false;
      QTest::addRow("our type from elsewhere on %s", target) << QString::fromLatin1(target) << true;
    }
  }
  void outsideTextNeverMoves() {
    QFETCH(QString, target);
    QFETCH(bool, ownType);
    RealEngine engine;
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("Important"));
    writeFile(victim + QStringLiteral("/ledger.csv"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Drop Box/inner")));
    const QString into = dir.filePath(QStringLiteral("Drop Box"));
    Places::setStart(into, QStringLiteral("local"));
    BrowserParts t;
    BrowserView view(t.services(), thisComputer(), applicationAreas());
    view.resize(800, 500);
    view.show();
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading(), 60000);

    const QString payload = MovePayload::encode(QStringLiteral("local"), {victim});
    auto* data = new QMimeData;
    if (ownType)
      data->setData(kMoveMimeType, payload.toUtf8());
    else
      data->setText(payload);
    std::unique_ptr<QMimeData> owned(data);
    bool taken = false;
    if (target == QLatin1String("folder row")) {
      QWidget* list = qobject_cast<FileTableView*>(view.contentView())->viewport();
      taken = dropFromOutside(list, rowCenter(view, QStringLiteral("inner")), data);
    } else if (target == QLatin1String("crumb")) {
      QToolButton* crumb = view.findChild<PathBar*>()->crumbButtons().last();
      taken = dropFromOutside(crumb, crumb->rect().center(), data);
    } else {
      taken = dropFromOutside(&view, QPoint(5, view.height() / 2), data);
    }
    QVERIFY(!taken);
    QVERIFY(!s.sheets().pendingMove());
    // Whatever a drop would have started runs before a reload's listing arrives.
    s.reload();
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 60000);
    QVERIFY(t.transfers().records().isEmpty());
    QVERIFY(QFile::exists(victim + QStringLiteral("/ledger.csv")));
  }

  // Files another program drags in come with their path as text too: their links are taken and
  // the files uploaded into the folder row they are dropped on.
  void filesWithTextAreUploaded() {
    RealEngine engine;
    QTemporaryDir dir, elsewhere;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Inbox")));
    writeFile(elsewhere.filePath(QStringLiteral("scan.pdf")), "pdf");
    Places::setStart(dir.path(), QStringLiteral("local"));
    BrowserParts t;
    BrowserView view(t.services(), thisComputer(), applicationAreas());
    view.resize(800, 500);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.state().listing() && !view.state().loading(), 60000);
    auto data = std::make_unique<QMimeData>();
    const QUrl file = QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("scan.pdf")));
    data->setUrls({file});
    data->setText(file.toLocalFile());
    QWidget* list = qobject_cast<FileTableView*>(view.contentView())->viewport();
    QVERIFY(dropFromOutside(list, rowCenter(view, QStringLiteral("Inbox")), data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("Inbox/scan.pdf"))), 60000);
  }

  // A name with a line break would read as two paths: the drag doesn't start and says why.
  // (The storage library shows such names with a visible "␊" on most storage; a remote that
  // lists the raw character is played by the scripted engine.)
  void lineBreakNameRefused() {
    const QString name = QStringLiteral("a\nvictim");
    const Json listing = {
        {"connection", "rclone:peer"},
        {"path", ""},
        {"entries",
         Json::array({{{"name", name.toStdString()},
                       {"path", name.toStdString()},
                       {"size", 3},
                       {"isDir", false}},
                      {{"name", "dest"}, {"path", "dest"}, {"size", 0}, {"isDir", true}}})},
        {"features",
         {{"publicLink", false},
          {"serverSideCopy", true},
          {"serverSideMove", true},
          {"bucketBased", false},
          {"s3", false},
          {"about", false}}}};
    FakeEngine fake({{"methods", {{"list", Json::array({{{"result", listing}}})}}}});
    ConnectionItem peer;
    peer.id = QStringLiteral("rclone:peer");
    peer.name = QStringLiteral("peer");
    peer.source = QStringLiteral("rclone");
    peer.backend = QStringLiteral("sftp");
    peer.supported = true;
    BrowserParts t;
    BrowserView view(t.services(), peer, applicationAreas());
    view.resize(800, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    BrowserState& s = view.state();
    QTRY_VERIFY_WITH_TIMEOUT(s.listing() && !s.loading(), 60000);
    QWidget* list = qobject_cast<FileTableView*>(view.contentView())->viewport();
    const QPoint from = rowCenter(view, name);
    QVERIFY(!from.isNull());
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    QTest::mouseMove(list, from + QPoint(QApplication::startDragDistance() + 8, 0));
    QTest::mouseMove(list, from + QPoint(QApplication::startDragDistance() + 12, 0));
    QTest::mouseRelease(list, Qt::LeftButton, {}, from);
    QTRY_VERIFY(s.error().has_value());
    QVERIFY2(s.error()->contains(QStringLiteral("line break")), qPrintable(*s.error()));
    QVERIFY(!s.sheets().pendingMove());
    QVERIFY(fake.requests(QStringLiteral("transfers.copy")).isEmpty());

    Entry entry;
    entry.name = name;
    entry.path = QStringLiteral("in/") + name;
    QCOMPARE(dragPayload(QStringLiteral("local"), entry, {}, {}), QString());
  }
};

VIRTUAL_DISPLAY_MAIN(BrowserDropTest, 1024, 768)
#include "BrowserDropTest.moc"
