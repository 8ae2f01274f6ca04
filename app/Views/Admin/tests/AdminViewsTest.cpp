// The storage administration sheets as a user drives them, against the real engine and a moto
// peer: the browser's toolbar opens Buckets & Keys; a bucket is created through the New Bucket
// sheet, configured through its row menu's Settings… (CORS, policy, versioning) and opened;
// buckets are deleted through the confirmation; a connection that isn't S3 can't be managed;
// and, with the scripted engine, closing the sheet while "admin.info" waits cancels it.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "Actions/tests/Peers.h"
#include "Admin/PolicyJson.h"
#include "Browser/BrowserState.h"
#include "Views/Admin/AdminActions.h"
#include "Views/Admin/AdminAreas.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/BucketsPane.h"
#include "Views/Admin/CorsTab.h"
#include "Views/Admin/PolicyTab.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Admin/VersioningTab.h"
#include "Views/Browser/BrowserView.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

constexpr int kWait = 60000;

ConnectionItem remote(const QString& name, const QString& backend = QStringLiteral("s3")) {
  return rcloneItem(QStringLiteral("rclone:") + name, name, backend);
}

BrowserAreas adminAreas() {
  BrowserAreas areas;
  areas.add<BucketSettingsArea>();
  areas.add<StorageAdminArea>();
  return areas;
}

QStringList rows(BucketsPane* pane) {
  QStringList out;
  for (const Entry& e : pane->model().buckets()) out << e.name;
  return out;
}

}  // namespace

class AdminViewsTest : public QObject {
  Q_OBJECT

  MotoPeer* m_moto = nullptr;
  RealEngine* m_engine = nullptr;

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_moto = new MotoPeer;
    QVERIFY(m_moto->up());
    m_engine = new RealEngine;
    addRemotes(m_moto->section("m"));
    QCOMPARE(m_moto->boto3("s3.create_bucket(Bucket='archive')\nprint('ok')"), QByteArray("ok"));
  }
  void cleanupTestCase() {
    delete m_engine;
    delete m_moto;
  }

  // From the toolbar to a new bucket with a CORS rule, a policy and versioning, then opened in
  // the browser.
  void createConfigureAndOpen() {
    BrowserParts t;
    BrowserView view(t.services(), remote(QStringLiteral("m")), adminAreas());
    view.resize(1000, 700);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.state().listing().has_value(), kWait);
    QAction* admin = nullptr;
    for (QAction* a : view.toolbar()->actions())
      if (a->text() == QLatin1String("Buckets & Keys")) admin = a;
    QVERIFY(admin);
    QTRY_VERIFY(admin->isVisible());
    admin->trigger();
    StorageAdminView* sheet = nullptr;
    QTRY_VERIFY((sheet = view.findChild<StorageAdminView*>()) != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->content(), QStringLiteral("buckets"), kWait);
    QCOMPARE(sheet->subtitleLabel()->text(), QStringLiteral("S3-compatible storage"));
    QCOMPARE(sheet->keysTab()->text(), QStringLiteral("Access Keys"));
    BucketsPane* pane = sheet->bucketsPane();
    QTRY_VERIFY_WITH_TIMEOUT(!pane->model().loading(), kWait);
    QVERIFY(rows(pane).contains(QStringLiteral("archive")));
    QVERIFY(!pane->openButton()->isEnabled() && !pane->removeButton()->isEnabled());

    // New bucket: blank keeps Create disabled; " photos " is created and selected.
    QWidget* shown = nullptr;
    connect(pane, &BucketsPane::sheetShown, this, [&](QWidget* w) { shown = w; });
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    QTRY_VERIFY(shown && shown->isVisible());
    auto* name = shown->findChild<QLineEdit*>();
    QVERIFY(name);
    QCOMPARE(shown->findChildren<QLineEdit*>().size(), 1);  // no Region field for Other
    QPushButton* create = button(shown, QStringLiteral("Create"));
    QTest::keyClicks(name, QStringLiteral("  "));
    QVERIFY(!create->isEnabled());
    QTest::keyClicks(name, QStringLiteral("photos "));
    QVERIFY(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(pane->model().selection(), std::optional<QString>("photos"), kWait);
    QTRY_VERIFY(pane->table()->selectionModel()->isRowSelected(rows(pane).indexOf("photos"), {}));
    QVERIFY(pane->openButton()->isEnabled() && pane->settingsButton()->isEnabled());
    QCOMPARE(pane->countLabel()->text(), QStringLiteral("2 buckets"));

    // Settings… from the row menu: a CORS rule added and saved.
    QVERIFY(
        chooseFromMenu(pane->table(), rows(pane).indexOf("photos"), QStringLiteral("Settings…")));
    auto* settings = qobject_cast<BucketSettingsView*>(shown);
    QVERIFY(settings);
    QTRY_VERIFY_WITH_TIMEOUT(settings->tabs() != nullptr, kWait);
    QCOMPARE(settings->tabs()->count(), 4);
    QCOMPARE(settings->tabs()->tabText(0), QStringLiteral("CORS"));
    auto* cors = qobject_cast<CorsTab*>(settings->tabs()->widget(0));
    QVERIFY(!cors->saveButton()->isEnabled() && !cors->revertButton()->isEnabled());
    QTest::mouseClick(cors->addButton(), Qt::LeftButton);
    QLineEdit* methods = nullptr;
    QTRY_VERIFY((methods = [&]() -> QLineEdit* {
                  for (QLineEdit* e : cors->findChildren<QLineEdit*>())
                    if (e->accessibleName() == QLatin1String("Allowed methods") && e->isVisible())
                      return e;
                  return nullptr;
                }()) != nullptr);
    methods->selectAll();
    QTest::keyClicks(methods, QStringLiteral("GET,,PUT, ,"));
    QTest::keyClick(methods, Qt::Key_Return);
    QCOMPARE(methods->text(), QStringLiteral("GET, PUT"));
    QVERIFY(cors->saveButton()->isEnabled());
    QTest::mouseClick(cors->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(settings->savedLabel()->text(), QStringLiteral("CORS saved."), kWait);
    QVERIFY(settings->savedLabel()->isVisible() && !settings->errorLabel()->isVisible());
    QVERIFY(!cors->saveButton()->isEnabled());
    QCOMPARE(m_moto->boto3("print(s3.get_bucket_cors(Bucket='photos')['CORSRules'][0]"
                           "['AllowedMethods'])"),
             QByteArray("['GET', 'PUT']"));

    // Policy: a bare number is refused before anything is sent; the template saves.
    settings->tabs()->setCurrentIndex(2);
    auto* policy = qobject_cast<PolicyTab*>(settings->tabs()->currentWidget());
    QCOMPARE(policy->saveButton()->text(), QStringLiteral("Remove Policy"));
    QTest::keyClicks(policy->editor(), QStringLiteral("42"));
    QVERIFY(policy->warning()->isVisible());
    QVERIFY(!policy->saveButton()->isEnabled() && !policy->formatButton()->isEnabled());
    QTest::mouseClick(policy->templateButton(), Qt::LeftButton);
    QVERIFY(!policy->warning()->isVisible());
    QCOMPARE(policy->saveButton()->text(), QStringLiteral("Save Policy"));
    QTest::mouseClick(policy->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(settings->savedLabel()->text(), QStringLiteral("Policy saved."),
                              kWait);
    QCOMPARE(policy->editor()->toPlainText(),
             PolicyJson::pretty(PolicyJson::publicReadTemplate(QStringLiteral("photos"))));
    QVERIFY(!policy->saveButton()->isEnabled() && !policy->revertButton()->isEnabled());

    // Versioning.
    settings->tabs()->setCurrentIndex(3);
    auto* versioning = qobject_cast<VersioningTab*>(settings->tabs()->currentWidget());
    QCOMPARE(versioning->statusLabel()->text(), QStringLiteral("Never enabled"));
    QVERIFY(!versioning->suspendButton()->isEnabled());
    QTest::mouseClick(versioning->enableButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(versioning->statusLabel()->text(), QStringLiteral("Enabled"), kWait);
    QCOMPARE(settings->savedLabel()->text(), QStringLiteral("Versioning enabled."));
    QVERIFY(versioning->suspendButton()->isEnabled() && !versioning->enableButton()->isEnabled());
    QTest::mouseClick(settings->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(!view.findChild<BucketSettingsView*>());

    // Open closes the sheet and shows the bucket in the browser.
    QTest::mouseClick(pane->openButton(), Qt::LeftButton);
    QTRY_VERIFY(!view.findChild<StorageAdminView*>());
    QCOMPARE(view.state().path(), QStringLiteral("photos"));
  }

  // Delete through the confirmation: a bucket with a file stays without force (the engine's
  // words in red in the bar) and goes with it; the buttons that need a selection turn off.
  void deleteThroughTheConfirmation() {
    QCOMPARE(m_moto->boto3("s3.create_bucket(Bucket='full')\n"
                           "s3.put_object(Bucket='full', Key='a', Body=b'x')\nprint('ok')"),
             QByteArray("ok"));
    BrowserParts t;
    StorageAdminView sheet(t.engine(), remote(QStringLiteral("m")), {});
    sheet.show();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.bucketsPane(), kWait);
    BucketsPane* pane = sheet.bucketsPane();
    QTRY_VERIFY_WITH_TIMEOUT(rows(pane).contains(QStringLiteral("full")), kWait);
    pane->table()->selectRow(rows(pane).indexOf(QStringLiteral("full")));
    QVERIFY(pane->removeButton()->isEnabled());

    for (const QString& choice :
         {QStringLiteral("Delete Bucket"), QStringLiteral("Delete Bucket and Everything in It")}) {
      QWidget* shown = nullptr;
      auto c = connect(pane, &BucketsPane::sheetShown, this, [&](QWidget* w) { shown = w; });
      QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
      disconnect(c);
      auto* box = qobject_cast<QMessageBox*>(shown);
      QVERIFY(box);
      QCOMPARE(box->text(), QStringLiteral("Delete bucket full?"));
      QTest::mouseClick(button(box, choice), Qt::LeftButton);
      if (choice == QLatin1String("Delete Bucket")) {
        QTRY_VERIFY_WITH_TIMEOUT(pane->errorLabel()->isVisible(), kWait);
        QVERIFY(!pane->errorLabel()->text().isEmpty());
        QVERIFY(rows(pane).contains(QStringLiteral("full")));
      }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rows(pane).contains(QStringLiteral("full")), kWait);
    QVERIFY(!pane->errorLabel()->isVisible());
    QVERIFY(!pane->openButton()->isEnabled() && !pane->removeButton()->isEnabled() &&
            !pane->settingsButton()->isEnabled());
    // Over the table's empty area there is no menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse,
                            QPoint(5, pane->table()->viewport()->height() - 5), QPoint());
    QApplication::sendEvent(pane->table()->viewport(), &event);
    QVERIFY(!QApplication::activePopupWidget());
  }

  // The keys tab of a service whose keys the engine doesn't manage says why; coming back to
  // Buckets builds the pane afresh (no selection) and lists again.
  void keysOfAnotherService() {
    BrowserParts t;
    StorageAdminView sheet(t.engine(), remote(QStringLiteral("m")), {});
    sheet.show();
    QTRY_VERIFY_WITH_TIMEOUT(sheet.bucketsPane(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.bucketsPane()->model().loading(), kWait);
    sheet.bucketsPane()->table()->selectRow(0);
    QVERIFY(sheet.bucketsPane()->model().selected());
    QTest::mouseClick(sheet.keysTab(), Qt::LeftButton);
    QCOMPARE(sheet.content(), QStringLiteral("keys"));
    QVERIFY(button<QLabel>(&sheet, QStringLiteral("Keys aren't managed here")));
    QVERIFY(button<QLabel>(&sheet, *sheet.model().admin()->keysNote));
    QTest::mouseClick(sheet.bucketsTab(), Qt::LeftButton);
    QCOMPARE(sheet.content(), QStringLiteral("buckets"));
    QVERIFY(!sheet.bucketsPane()->model().selection());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.bucketsPane()->model().buckets().isEmpty(), kWait);
  }

  // A connection that isn't S3: "Can't manage this connection" with the engine's reason.
  void aConnectionThatIsNotS3() {
    BrowserParts t;
    StorageAdminView sheet(t.engine(), remote(QStringLiteral("disk"), "alias"), {});
    sheet.show();
    QTRY_COMPARE_WITH_TIMEOUT(sheet.content(), QStringLiteral("error"), kWait);
    QVERIFY(button<QLabel>(&sheet, QStringLiteral("Can't manage this connection")));
    QVERIFY(button<QLabel>(&sheet, QStringLiteral("buckets and keys are for S3 connections")));
    QCOMPARE(sheet.subtitleLabel()->text(), QStringLiteral(" "));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QVERIFY(!sheet.isVisible());
  }

  // Escape while "admin.info" waits closes the sheet and cancels the request.
  void closingCancelsTheLoad() {
    FakeEngine fake({{"methods", {{"admin.info", Json::array({{{"silent", true}}})}}}});
    BrowserParts t;
    auto* sheet = new StorageAdminView(t.engine(), remote(QStringLiteral("m")), {});
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("admin.info")).size(), 1, kWait);
    QCOMPARE(sheet->content(), QStringLiteral("loading"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(fake.requests(QStringLiteral("request.cancel")).size(), 1, kWait);
    // Its one param is the id of the request it cancels.
    const Json params = fake.requests(QStringLiteral("request.cancel"))[0]["params"];
    QCOMPARE(params.size(), size_t(1));
    QCOMPARE(params.begin().value().get<qint64>(),
             fake.requests(QStringLiteral("admin.info"))[0]["id"].get<qint64>());
  }
};

QTEST_MAIN(AdminViewsTest)
#include "AdminViewsTest.moc"
