// The disk tools sheet driven as a user drives it, over the scripted engine: opened from the
// browser's "Disk" button; volumes with their bars; categories expanded, ticked per item and
// per category (partial state), Select Safe Items and Select None; the confirmation and the move
// of this computer's items into a scratch Trash; the home list; the SSH texts and the engine's
// refusal of a remote move; reopening within and after 600 s.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Disk/DiskScan.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Disk/DiskTools.h"
#include "Views/Disk/DiskView.h"
#include "Views/Shell/Areas.h"
#include "Views/Widgets/UsageBar.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// The source follows from the id: "local" gives the source "local", and another id such as
// "rclone:box" gives "rclone", whatever backend is passed.
ConnectionItem connection(const QString& id, const QString& name, const QString& backend) {
  ConnectionItem c;
  c.id = id;
  c.name = name;
  c.source = id == QLatin1String("local") ? QStringLiteral("local") : QStringLiteral("rclone");
  c.backend = backend;
  c.supported = true;
  return c;
}

Json item(const QString& path, qint64 bytes) {
  return {{"path", path.toStdString()}, {"bytes", bytes}};
}

// The category's bytes are summed from its items, so the two can't disagree: caches with items of
// 2000 and 1000 bytes reports 3000. The safety string decides how the sheet treats it: "safe" is
// what Select Safe Items takes, "review" must be ticked by hand, and "info" gets no check box.
Json category(const char* id, const char* safety, const Json& items) {
  qint64 bytes = 0;
  for (const Json& i : items) bytes += i["bytes"].get<qint64>();
  return {{"id", id},
          {"title", std::string("Title ") + id},
          {"detail", "Detail."},
          {"safety", safety},
          {"bytes", bytes},
          {"items", items}};
}

// One volume for each case of the bar: 900 of 1000 is exactly 0.9, a total of 0 has no ratio at
// all, and 130 of 100 is 1.3, more than full.
Json volumes() {
  return Json::array(
      {{{"name", "Root"}, {"mount", "/"}, {"total", 1000}, {"used", 900}, {"free", 100}},
       {{"name", "empty"}, {"mount", "/e"}, {"total", 0}, {"used", 0}, {"free", 0}},
       {{"name", "over"}, {"mount", "/o"}, {"total", 100}, {"used", 130}, {"free", 0}}});
}

// Sizes fall by 3000 per folder, so the list is already ordered from largest to smallest. With n =
// 30 the last is 100000 - 29 * 3000 = 13000; beyond n = 34 they would turn negative.
Json homeList(int n) {
  Json out = Json::array();
  for (int i = 0; i < n; i++)
    out.push_back(item(QStringLiteral("/home/me/folder%1").arg(i), 100000 - i * 3000));
  return out;
}

// Looks the widget up in the current content on each call and gives null when it isn't there. Look
// up again after anything that rebuilds the sheet, since the sections' old widgets are deleted
// then.
template <class W>
W* named(DiskView& sheet, const QString& name) {
  return sheet.content() ? sheet.content()->findChild<W*>(name) : nullptr;
}

// Clicks the middle of a control once it is laid out, as a user would.
void click(QWidget* w) {
  // The wait below runs the event loop, where a rebuild may delete the widget; the QPointer turns
  // null then instead of dangling.
  QPointer<QWidget> control(w);
  QVERIFY(control);
  // A deleted control ends the wait at once, and the next check reports it, rather than the wait
  // running to its timeout on a dead widget.
  QTRY_VERIFY(!control || (control->isVisible() && !control->rect().isEmpty()));
  QVERIFY(control);
  QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

qreal opacity(QCheckBox* box) {
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(box->graphicsEffect());
  return fade ? fade->opacity() : 1.0;
}

// The number of requests of one method so far. Comparing it before and after a step shows whether
// that step started a scan.
int count(const FakeEngine& fake, const char* method) {
  return int(fake.requests(QString::fromLatin1(method)).size());
}

}  // namespace

// Each test builds its own fake engine, services and sheet, so scans, selections and request
// counts don't carry over from one to the next.
class DiskViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void thisComputer() {
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString a = home + "/.cache/a", b = home + "/.cache/b", r = home + "/archive";
    // The files are empty: the sizes on the sheet come from the scripted sweep, 2000 for a, for
    // example. They exist so that the move has something real to rename.
    for (const QString& p : {a, b, r}) {
      QDir().mkpath(QFileInfo(p).path());
      QFile f(p);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    ScopedEnv env;
    // Both variables point into the scratch folder, so the local move puts its items under
    // home/.local/share/Trash, where the test looks for them, and not in the Trash of whoever runs
    // it. They are set before the engine and the view exist.
    env.set("HOME", home);
    env.set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const Json sweep = {
        {"os", "Linux"},
        {"home", home.toStdString()},
        {"categories",
         {category("caches", "safe", Json::array({item(a, 2000), item(b, 1000)})),
          category("archives", "review", Json::array({item(r, 5000)})),
          category("trash", "info", Json::array({item(home + "/.local/share/Trash", 7000)}))}}};
    // There is no answer for disk.trash: this computer's items are moved as real files, and only
    // the measurements are scripted.
    FakeEngine fake({{"methods",
                      {{"disk.volumes", {{{"result", volumes()}}}},
                       {"disk.sweep", {{{"result", sweep}}}},
                       {"disk.home", {{{"result", homeList(30)}}}}}}});
    BrowserParts t;
    BrowserView view(t.services(), connection("local", "This Computer", "local"),
                     applicationAreas());
    view.resize(900, 600);
    view.show();
    QAction* disk = nullptr;
    // The action is found by its text, and stays null if the toolbar has none. A mouse click needs
    // a widget, so the test goes on to the button that the toolbar made for the action.
    for (QAction* action : view.toolbar()->actions())
      if (action->text() == QLatin1String("Disk")) disk = action;
    QVERIFY(disk);
    QTRY_VERIFY(view.toolbar()->widgetForAction(disk) &&
                view.toolbar()->widgetForAction(disk)->isVisible());
    click(view.toolbar()->widgetForAction(disk));
    auto* tools = view.findChild<DiskTools*>();
    QVERIFY(tools);
    QTRY_VERIFY(tools->sheet() && tools->sheet()->isVisible());
    // This reference holds only until the sheet closes; after Done the test goes through
    // tools->sheet() again.
    DiskView& sheet = *tools->sheet();
    // The content is rebuilt as results arrive, so the widgets are looked at only once the scan
    // has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.scan().scanning(), 60000);
    QCOMPARE(sheet.windowTitle(), QStringLiteral("Disk: This Computer"));
    QVERIFY(sheet.findChild<QLabel*>() != nullptr);
    bool subtitle = false;
    for (QLabel* l : sheet.findChildren<QLabel*>())
      subtitle |= l->text() == QLatin1String("This Computer");
    QVERIFY(subtitle);
    QVERIFY(sheet.scannedLabel()->isVisible());
    QVERIFY(sheet.scannedLabel()->text().startsWith(QStringLiteral("Scanned ")));
    QVERIFY(sheet.rescanButton()->isVisible() && !sheet.headerCancelButton()->isVisible());

    // Volumes: 90 % used is orange, no size is empty, more than full is a full red bar.
    const QList<UsageBar*> bars = sheet.content()->findChildren<UsageBar*>();
    // The bars are checked in the order of the scripted volumes. The second has a total of 0 and
    // must give a fraction of exactly 0.0, not the result of a division by zero.
    QCOMPARE(bars.size(), 3);
    QCOMPARE(UsageBar::level(bars[0]->fraction()), UsageBar::Level::Orange);
    QCOMPARE(bars[1]->fraction(), 0.0);
    QCOMPARE(UsageBar::filled(bars[2]->fraction()), 1.0);
    QCOMPARE(UsageBar::level(bars[2]->fraction()), UsageBar::Level::Red);
    // 2000 + 1000 + 5000 = 8000 bytes. The 7000 bytes of the trash category are left out, because
    // an info category can't be ticked.
    QCOMPARE(named<QLabel>(sheet, "found")->text(), QStringLiteral("8.0 kB found"));
    QVERIFY(!named<QCheckBox>(sheet, "category:trash"));  // info: no check box

    // Expand the caches; tick one item: the category is off at 60 %; tick the category: all on.
    click(named<QToolButton>(sheet, "expand:caches"));
    // The item rows, with their reveal buttons, come with the expansion, so they are looked up
    // after the click.
    QVERIFY(named<QToolButton>(sheet, "reveal:" + a));
    QCOMPARE(named<QToolButton>(sheet, "reveal:" + a)->toolTip(),
             QStringLiteral("Show in File Manager"));
    click(named<QCheckBox>(sheet, "item:caches:" + a));
    // This pointer is kept through the ticks and selection buttons that follow, which works
    // because a change of selection updates the check boxes in place. Expanding or collapsing a
    // category rebuilds the content and would leave it dangling.
    QCheckBox* caches = named<QCheckBox>(sheet, "category:caches");
    QVERIFY(!caches->isChecked());
    QCOMPARE(opacity(caches), 0.6);
    // Only the ticked item counts, 2000 of the category's 3000 bytes.
    QCOMPARE(sheet.moveButton()->text(), QStringLiteral("Move 2.0 kB to Trash"));
    click(caches);
    QVERIFY(caches->isChecked());
    QCOMPARE(opacity(caches), 1.0);
    QVERIFY(named<QCheckBox>(sheet, "item:caches:" + b)->isChecked());
    // Select Safe Items drops the review item; Select None empties the selection.
    click(named<QCheckBox>(sheet, "category:archives"));
    // Two caches and one archive.
    QCOMPARE(sheet.selection().count(), 3);
    click(named<QPushButton>(sheet, "selectSafe"));
    QCOMPARE(sheet.selection().paths(), (QSet<QString>{a, b}));
    QVERIFY(!named<QCheckBox>(sheet, "category:archives")->isChecked());
    click(named<QPushButton>(sheet, "selectNone"));
    QVERIFY(sheet.selection().isEmpty());
    // With nothing ticked the button is disabled and its text drops the size, rather than offering
    // to move zero bytes.
    QVERIFY(!sheet.moveButton()->isEnabled());
    QCOMPARE(sheet.moveButton()->text(), QStringLiteral("Move to Trash"));
    QVERIFY(!named<QPushButton>(sheet, "selectNone")->isEnabled());

    // Move the caches: the dialog names count and size; both land in the scratch Trash.
    click(caches);
    click(sheet.moveButton());
    // The click returns while the dialog is open, so the sheet doesn't block in a nested event
    // loop. If it did, the test would hang in the click and couldn't press the dialog's button.
    QTRY_VERIFY(sheet.confirmation() && sheet.confirmation()->isVisible());
    QCOMPARE(sheet.confirmation()->text(), QStringLiteral("Move 2 items (3.0 kB) to the Trash?"));
    QVERIFY(sheet.confirmation()->informativeText().startsWith(
        QStringLiteral("They go to the Trash, where")));
    // The button is picked by its text; if none matches, the pointer stays null and click() fails
    // on it.
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : sheet.confirmation()->buttons())
      if (button->text() == QLatin1String("Move to Trash")) confirm = button;
    click(confirm);
    QTRY_VERIFY_WITH_TIMEOUT(sheet.done().has_value(), 60000);
    QCOMPARE(*sheet.done(), QStringLiteral("Moved 2 items (3.0 kB) to the Trash."));
    QVERIFY(!QFile::exists(a));
    // The home Trash keeps moved files in its files folder. On failure the message lists what is
    // there and the XDG_DATA_HOME in effect, to tell a move that went elsewhere from one that
    // didn't happen.
    QVERIFY2(QFile::exists(home + "/.local/share/Trash/files/a"),
             qPrintable(QDir(home + "/.local/share/Trash/files").entryList().join(",") + " " +
                        qEnvironmentVariable("XDG_DATA_HOME")));
    QVERIFY(sheet.selection().isEmpty());
    // One request came from opening the sheet, the second from the scan that follows a finished
    // move.
    QTRY_COMPARE_WITH_TIMEOUT(count(fake, "disk.volumes"), 2, 60000);  // the rescan

    // The home list: 25 rows of the 30; the button becomes "Measure Again".
    click(named<QPushButton>(sheet, "measure"));
    // The end of the measurement alone isn't enough: the button must also be back in the rebuilt
    // content, since its text is read below.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.scan().measuringHome() && named<QPushButton>(sheet, "measure"),
                             60000);
    // The rows share one object name, so counting the matches counts the rows.
    QCOMPARE(sheet.content()->findChildren<QWidget*>(QStringLiteral("homeRow")).size(), 25);
    QCOMPARE(named<QPushButton>(sheet, "measure")->text(), QStringLiteral("Measure Again"));
    // The scan started by the move may still be running. It must end before the sheet closes, or
    // the checks after reopening would see it and not the effect of the 600 s rule.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.scan().scanning(), 60000);

    // Done closes the sheet; reopening within 600 s doesn't scan, and starts fresh.
    click(sheet.doneButton());
    QTRY_VERIFY(!tools->sheet());
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The scan belongs to the services and not to the sheet, so the clock set here is the one the
    // next sheet uses. The lambda holds now by reference, so advancing the variable advances the
    // scan's time without waiting.
    t.diskScans().scan(QStringLiteral("local"))->setClock([&now] { return now; });
    tools->open();
    QTRY_VERIFY(tools->sheet() && tools->sheet()->isVisible());
    QVERIFY(tools->sheet()->selection().isEmpty() && tools->sheet()->expanded().isEmpty());
    QVERIFY(!tools->sheet()->scan().scanning());
    QCOMPARE(count(fake, "disk.volumes"), 2);
    tools->sheet()->reject();
    QTRY_VERIFY(!tools->sheet());
    // The clock was taken after the last scan ended, so 601 s later its result is older than 600 s
    // and opening the sheet scans again.
    now = now.addSecs(601);
    tools->open();
    QTRY_VERIFY(tools->sheet());
    QTRY_COMPARE_WITH_TIMEOUT(count(fake, "disk.volumes"), 3, 60000);
  }

  // Over SSH: the texts, no reveal buttons; the first scan's progress shows in the sweep section
  // with its own Cancel; the engine's refusal of a move shows in red.
  void overSSH() {
    // The paths exist only in the script. z comes before y here on purpose: the request checked
    // below has them in path order.
    const Json sweep = {{"os", "Linux"},
                        {"home", "/home/u"},
                        {"categories",
                         {category("caches", "safe",
                                   Json::array({item("/home/u/.cache/z", 4000),
                                                item("/home/u/.cache/y", 1000)}))}}};
    // An empty volume list is still an answer, so the volumes count as read. The first sweep
    // request stays unanswered, which keeps the scan open until Cancel; the second one, from
    // Rescan, gets the result.
    FakeEngine fake(
        {{"methods",
          {{"disk.volumes", {{{"result", Json::array()}}}},
           {"disk.sweep", {{{"silent", true}}, {{"result", sweep}}}},
           {"disk.trash", {{{"error", "couldn't move to the Trash: /home/u/.cache/y"}}}}}}});
    BrowserParts t;
    DiskView sheet(t.diskScans(), t.engine(), connection("rclone:box", "Build box", "sftp"));
    sheet.show();
    // Once the volumes are in, the sweep is what the scan still waits for, and its section shows
    // the Cancel button.
    QTRY_VERIFY_WITH_TIMEOUT(sheet.scan().volumes() && named<QPushButton>(sheet, "sweepCancel"),
                             60000);
    QVERIFY(!sheet.headerCancelButton()->isVisible());
    bool subtitle = false;
    for (QLabel* l : sheet.findChildren<QLabel*>())
      subtitle |= l->text() == QLatin1String("Over SSH");
    QVERIFY(subtitle);
    QCOMPARE(
        named<QLabel>(sheet, "homeHint")->text(),
        QStringLiteral("Sizes everything in the remote user's home folder. Slow on a big disk."));
    click(named<QPushButton>(sheet, "sweepCancel"));
    // Checked without waiting: the click itself must end the scan and rebuild the content, so that
    // the button is gone when click() returns.
    QVERIFY(!sheet.scan().scanning());
    QVERIFY(!named<QPushButton>(sheet, "sweepCancel"));

    click(sheet.rescanButton());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.scan().scanning(), 60000);
    click(named<QToolButton>(sheet, "expand:caches"));
    QVERIFY(!named<QToolButton>(sheet, "reveal:/home/u/.cache/z"));
    click(named<QCheckBox>(sheet, "category:caches"));
    click(sheet.moveButton());
    QTRY_VERIFY(sheet.confirmation());
    QCOMPARE(sheet.confirmation()->informativeText(),
             QStringLiteral("They go to the Trash on Build box (~/.Trash on a Mac). Space is "
                            "freed when that Trash is emptied."));
    for (QAbstractButton* button : sheet.confirmation()->buttons())
      if (button->text() == QLatin1String("Move to Trash")) click(button);
    QTRY_VERIFY_WITH_TIMEOUT(sheet.trashError().has_value(), 60000);
    // The paths go out sorted, y before z, although the sweep listed z first. fileIds runs
    // parallel to paths, with one entry for each.
    QVERIFY(fake.requests(QStringLiteral("disk.trash")).first()["params"] ==
            Json({{"connection", "rclone:box"},
                  {"paths", {"/home/u/.cache/y", "/home/u/.cache/z"}},
                  {"fileIds", {"", ""}}}));
    QVERIFY(sheet.messageLabel()->isVisible());
    QCOMPARE(sheet.messageLabel()->text(),
             QStringLiteral("couldn't move to the Trash: /home/u/.cache/y"));
    QVERIFY(!sheet.done());
    // A refused move clears the selection too, so another try starts with ticking the items again.
    QVERIFY(sheet.selection().isEmpty());
  }

  // A category of 1,000 items: expanding it builds rows for the first 100 and counts the rest;
  // its check box ticks all 1,000, shown or not, and the move takes them all.
  void manyItemsShowTheFirstAndCountTheRest() {
    Json items = Json::array();
    // The numbers are padded to four digits, i0000 to i0999, so text order and number order agree
    // and the first 100 rows are i0000 to i0099 either way.
    for (int i = 0; i < 1000; i++)
      items.push_back(
          item(QStringLiteral("/home/u/.cache/i%1").arg(i, 4, 10, QLatin1Char('0')), 1000));
    const Json sweep = {
        {"os", "Linux"}, {"home", "/home/u"}, {"categories", {category("caches", "safe", items)}}};
    FakeEngine fake({{"methods",
                      {{"disk.volumes", {{{"result", Json::array()}}}},
                       {"disk.sweep", {{{"result", sweep}}}},
                       {"disk.trash", {{{"result", Json::object()}}}}}}});
    BrowserParts t;
    DiskView sheet(t.diskScans(), t.engine(), connection("rclone:box", "Build box", "sftp"));
    sheet.show();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.scan().sweep() && !sheet.scan().scanning(), 60000);
    click(named<QToolButton>(sheet, "expand:caches"));
    int rows = 0;
    // The category's own box is a QCheckBox as well, so only names with the item prefix count;
    // each match adds 1.
    for (QCheckBox* box : sheet.content()->findChildren<QCheckBox*>())
      rows += box->objectName().startsWith(QStringLiteral("item:caches:"));
    QCOMPARE(rows, 100);
    QVERIFY(named<QCheckBox>(sheet, "item:caches:/home/u/.cache/i0099"));
    QVERIFY(!named<QCheckBox>(sheet, "item:caches:/home/u/.cache/i0100"));
    QCOMPARE(named<QLabel>(sheet, "more:caches")->text(), QStringLiteral("and 900 more"));
    click(named<QCheckBox>(sheet, "category:caches"));
    // The selection is made from the category's items and not from the rows, so the 900 without a
    // row are in it too.
    QCOMPARE(sheet.selection().count(), 1000);
    QVERIFY(named<QCheckBox>(sheet, "category:caches")->isChecked());
    // 1000 items of 1000 bytes are 1,000,000 bytes, shown as 1.0 MB because the units are decimal.
    QCOMPARE(sheet.moveButton()->text(), QStringLiteral("Move 1.0 MB to Trash"));
    click(sheet.moveButton());
    QTRY_VERIFY(sheet.confirmation());
    QCOMPARE(sheet.confirmation()->text(),
             QStringLiteral("Move 1000 items (1.0 MB) to the Trash?"));
    for (QAbstractButton* button : sheet.confirmation()->buttons())
      if (button->text() == QLatin1String("Move to Trash")) click(button);
    QTRY_VERIFY_WITH_TIMEOUT(sheet.done().has_value(), 60000);
    // The first request must hold all the paths: the move isn't cut to the rows shown or split
    // into batches.
    QCOMPARE(fake.requests(QStringLiteral("disk.trash")).first()["params"]["paths"].size(), 1000u);
  }
};

QTEST_MAIN(DiskViewTest)
#include "DiskViewTest.moc"
