// The areas a browser attaches: each area's controller becomes a child of the view and receives
// the commands it serves from the toolbar and the item menu; a command no area serves shows no
// button and no menu item, and a request for it (a link, the sidebar) opens nothing, never a
// placeholder box.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>

#include "Browser/BrowserState.h"
#include "Browser/Places.h"
#include "Views/Browser/BrowserAreas.h"
#include "Views/Browser/BrowserToolbar.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/FileTableView.h"
#include "Views/Actions/ItemActionsArea.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// A stand-in for the administration areas: records the requests it is handed.
class Recorder : public QObject {
  Q_OBJECT

 public:
  explicit Recorder(BrowserView& view) : QObject(&view) {}
  QStringList requests;
};

class RecordingArea : public Area {
 public:
  RecordingArea(QString id, QString title, std::function<QString(const QString&)> record)
      : m_id(std::move(id)), m_title(std::move(title)), m_record(std::move(record)) {}
  QString id() const override { return m_id; }
  QList<AreaCommand> commands() const override {
    AreaCommand open;
    open.id = QStringLiteral("open");
    open.title = m_title;
    open.glyph = QStringLiteral("sparkles");
    open.toolbar = true;
    return {open};
  }
  bool appliesTo(const ConnectionItem&, const std::optional<ShownFolder>& folder) const override {
    return m_id != QLatin1String("storage") || (folder && folder->s3);
  }
  void attach(BrowserView& view) const override {
    if (!view.findChild<Recorder*>(QString(), Qt::FindDirectChildrenOnly)) new Recorder(view);
  }
  void run(const QString&, BrowserView& view, const QString& argument) const override {
    view.findChild<Recorder*>(QString(), Qt::FindDirectChildrenOnly)->requests
        << m_record(argument);
  }

 private:
  QString m_id, m_title;
  std::function<QString(const QString&)> m_record;
};

// The item actions alone, as the application attaches them.
BrowserAreas itemActionsOnly() {
  BrowserAreas areas;
  areas.add<ItemActionsArea>();
  return areas;
}

void addAdminAreas(BrowserAreas& areas) {
  areas.add(std::make_shared<RecordingArea>(
      QStringLiteral("bucketSettings"), QStringLiteral("Bucket Settings"),
      [](const QString& bucket) { return QStringLiteral("bucket ") + bucket; }));
  areas.add(
      std::make_shared<RecordingArea>(QStringLiteral("storage"), QStringLiteral("Buckets & Keys"),
                                      [](const QString&) { return QStringLiteral("storage"); }));
  areas.add(std::make_shared<RecordingArea>(QStringLiteral("disk"), QStringLiteral("Disk"),
                                            [](const QString&) { return QStringLiteral("disk"); }));
}

// The toolbar's button titled `text`, if any.
QAction* toolbarAction(QToolBar* toolbar, const QString& text) {
  for (QAction* a : toolbar->actions())
    if (a->text() == text) return a;
  return nullptr;
}

ConnectionItem s3Connection() {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:s3");
  c.name = QStringLiteral("Archive");
  c.source = QStringLiteral("rclone");
  c.backend = QStringLiteral("s3");
  c.supported = true;
  return c;
}

// The bucket list of an S3 root: one bucket.
Json bucketList() {
  return {{"connection", "rclone:s3"},
          {"path", ""},
          {"entries", Json::array({{{"name", "photos"},
                                    {"path", "photos"},
                                    {"size", 0},
                                    {"isDir", true},
                                    {"isBucket", true}}})},
          {"features",
           {{"publicLink", false},
            {"serverSideCopy", true},
            {"serverSideMove", false},
            {"bucketBased", true},
            {"s3", true},
            {"about", false}}}};
}

// Clicks the tool button of a toolbar action as a user does.
void clickAction(QToolBar* toolbar, QAction* action) {
  QWidget* button = toolbar->widgetForAction(action);
  QVERIFY(button && button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
}

// Right-clicks the row of `name` and returns the menu that opens.
QMenu* rowMenu(BrowserView& view, const QString& name) {
  auto* table = qobject_cast<FileTableView*>(view.contentView());
  const QList<Entry>& rows = view.state().entries();
  int row = -1;
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].name == name) row = i;
  if (!table || row < 0) return nullptr;
  const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
  QApplication::sendEvent(table->viewport(), &event);
  // The menu opens within the right click.
  for (QMenu* m : view.findChildren<QMenu*>())
    if (m->isVisible() && m->accessibleName() == QLatin1String("Item Actions")) return m;
  return nullptr;
}

QStringList texts(const QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

bool placeholderShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return true;
  return false;
}

}  // namespace

class BrowserAreasTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  // The area's controller is the view's child; its toolbar command and its item menu entry
  // reach it.
  void attachesAndServes() {
    FakeEngine fake({{"methods", {{"list", Json::array({{{"result", bucketList()}}})}}}});
    BrowserParts t;
    BrowserAreas areas = itemActionsOnly();
    addAdminAreas(areas);
    BrowserView view(t.services(), s3Connection(), areas);
    view.resize(900, 600);
    view.show();
    auto* recorder = view.findChild<Recorder*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(recorder);
    QTRY_VERIFY_WITH_TIMEOUT(view.state().listing() && !view.state().loading(), 60000);

    auto* toolbar = qobject_cast<BrowserToolbar*>(view.toolbar());
    QAction* storageAdmin = toolbarAction(toolbar, QStringLiteral("Buckets & Keys"));
    QVERIFY(storageAdmin->isVisible());
    clickAction(toolbar, storageAdmin);
    QTRY_COMPARE(recorder->requests, QStringList{QStringLiteral("storage")});

    QMenu* menu = rowMenu(view, QStringLiteral("photos"));
    QVERIFY(menu);
    QAction* settings = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Bucket Settings\u2026")) settings = a;
    QVERIFY(settings);
    settings->trigger();
    QTRY_COMPARE(recorder->requests,
                 (QStringList{QStringLiteral("storage"), QStringLiteral("bucket photos")}));
    QVERIFY(!placeholderShown());
  }

  // No area: none of the item actions' or other areas' buttons shows, no menu opens, and
  // requests of other areas open nothing. With the item actions only, the bucket's menu has no
  // "Bucket Settings…" and the toolbar no "Buckets & Keys".
  void unservedHidden() {
    FakeEngine fake({{"methods", {{"list", Json::array({{{"result", bucketList()}}})}}}});
    BrowserParts t;
    {
      BrowserView view(t.services(), s3Connection(), BrowserAreas{});
      view.resize(900, 600);
      view.show();
      QTRY_VERIFY_WITH_TIMEOUT(view.state().listing() && !view.state().loading(), 60000);
      auto* toolbar = qobject_cast<BrowserToolbar*>(view.toolbar());
      QList<QAction*> buttons = {toolbar->upload(), toolbar->download(), toolbar->info()};
      for (const char* text : {"Buckets & Keys", "Bucket Settings", "Garage", "Disk"})
        if (QAction* a = toolbarAction(toolbar, QString::fromLatin1(text))) buttons << a;
      for (QAction* a : buttons) QVERIFY2(!a->isVisible(), qPrintable(a->text()));
      QVERIFY(toolbar->newFolder()->isVisible());
      QVERIFY(!rowMenu(view, QStringLiteral("photos")));

      BrowserState& s = view.state();
      for (const char* area : {"storage", "disk", "garage", "bucketSettings"}) {
        s.sheets().setAreaRequest(AreaRequest{QString::fromLatin1(area), QStringLiteral("open"),
                                              QStringLiteral("photos")});
        QTRY_VERIFY(!s.sheets().areaRequest());
      }
      s.setShowInspector(true);
      QTRY_VERIFY(!s.sheets().areaRequest() && !s.showInspector());
      QVERIFY(!placeholderShown());
    }
    {
      BrowserView view(t.services(), s3Connection(), itemActionsOnly());
      view.resize(900, 600);
      view.show();
      QTRY_VERIFY_WITH_TIMEOUT(view.state().listing() && !view.state().loading(), 60000);
      auto* toolbar = qobject_cast<BrowserToolbar*>(view.toolbar());
      QVERIFY(toolbar->upload()->isVisible());
      QVERIFY(toolbar->info()->isVisible());
      QVERIFY(!toolbarAction(toolbar, QStringLiteral("Buckets & Keys")));
      QMenu* menu = rowMenu(view, QStringLiteral("photos"));
      QVERIFY(menu);
      QVERIFY(texts(menu).contains(QStringLiteral("Download\u2026")));
      QVERIFY(!texts(menu).contains(QStringLiteral("Bucket Settings\u2026")));
      menu->close();
    }
  }

  // The placeholder box is gone from the application's sources.
  void noPlaceholderText() {
    QDirIterator it(QStringLiteral(APP_SOURCE_DIR),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains(QLatin1String("/tests/"))) continue;
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QByteArray text = f.readAll();
      if (text.contains("isn't available yet") || text.contains("forwardOr")) found << path;
    }
    QCOMPARE(found, QStringList());
  }
};

QTEST_MAIN(BrowserAreasTest)
#include "BrowserAreasTest.moc"
