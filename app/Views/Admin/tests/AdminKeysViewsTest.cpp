// The keys pane, the new-key and created-key sheets and the Public Access tab as a user drives
// them: IAM keys of an AWS connection on moto (a new key shown once and copied as a secret,
// deactivated, the connection's own key's warning, deleted), R2 API tokens and an R2 bucket's
// public access against the fake Cloudflare API (a token created and revoked, a refused switch,
// a blank domain, a domain connected and disconnected), and the tab shown only for R2.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "Actions/tests/Peers.h"
#include "Client/Api/Connections.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/KeySheets.h"
#include "Views/Admin/KeysPane.h"
#include "Views/Admin/R2PublicAccessTab.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Widgets/Style.h"
#include "Views/Widgets/TextPrompt.h"
#include "testsupport/TestPeer.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// The limit in milliseconds for each single wait. The waits end as soon as their condition holds,
// so a long limit costs time only when a test fails.
constexpr int kWait = 60000;
// One value in two places: initTestCase() registers it with the fake Cloudflare API, and saveR2()
// stores it in the connection. They must match for the fake to know the token.
const QString kToken = QStringLiteral("cf-admin-token-for-tests");

// The keys pane of a Buckets & Keys sheet after a click on its keys tab.
KeysPane* openKeys(StorageAdminView& sheet) {
  sheet.show();
  // QVERIFY returns without a value and so can't be used in a function that returns a pointer. A
  // timeout gives nullptr instead, which the callers verify.
  if (!QTest::qWaitFor([&] { return sheet.model().admin().has_value(); }, kWait)) return nullptr;
  // Clicked only after admin() has a value, since the sheet builds no pane before that.
  QTest::mouseClick(sheet.keysTab(), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return sheet.keysPane() != nullptr; }, kWait)) return nullptr;
  return sheet.keysPane();
}

// Waits for a visible sheet of type T among those collected from a sheetShown signal, and answers
// nullptr after kWait. Callers clear the list between steps, so that an earlier sheet of the same
// type can't be taken for the new one.
template <class T>
T* waitForSheet(QWidget* pane, QList<QPointer<QWidget>>& shown) {
  T* found = nullptr;
  QTest::qWaitFor(
      [&] {
        // The guarded pointers turn null when a sheet is deleted, and qobject_cast passes null
        // through, so closed sheets drop out. The loop doesn't stop at a match: of several visible
        // sheets the latest wins.
        for (const QPointer<QWidget>& w : shown)
          if (auto* t = qobject_cast<T*>(w.data()); t && t->isVisible()) found = t;
        return found != nullptr;
      },
      kWait);
  Q_UNUSED(pane);
  return found;
}

// Finds a credential's value by its accessible name. nullptr means the sheet has no such row,
// which the tests also use to prove a row's absence.
Style::ValueLabel* credentialField(QWidget* sheet, const QString& label) {
  for (Style::ValueLabel* e : sheet->findChildren<Style::ValueLabel*>())
    if (e->accessibleName() == label) return e;
  return nullptr;
}

}  // namespace

// The peers and the engine are set up once and shared, so what one test leaves in moto or in the
// fake Cloudflare API is there for the next. Qt Test runs the slots in the order they are
// declared, and some tests count on that: both IAM tests begin with the connection's own key alone
// and delete the key they add.
class AdminKeysViewsTest : public QObject {
  Q_OBJECT

  MotoPeer* m_moto = nullptr;
  TestPeer* m_cf = nullptr;
  ScopedEnv* m_env = nullptr;
  RealEngine* m_engine = nullptr;
  // The access key ID that moto gave the user "me"; the tests tell the connection's own key from
  // the created ones by it.
  QString m_ownKey;

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_moto = new MotoPeer;
    QVERIFY(m_moto->up());
    m_cf = new TestPeer(QStringLiteral("cloudflare"));
    QVERIFY2(m_cf->error().isEmpty(), qPrintable(m_cf->error()));
    m_env = new ScopedEnv;
    // Both service addresses are in the environment before the engine is created below, so it
    // can't come up with the real ones.
    m_env->set("VANTRELFS_IAM_ENDPOINT", m_moto->endpoint());
    m_env->set("VANTRELFS_CLOUDFLARE_API", m_cf->value("base"));
    m_engine = new RealEngine;
    // The connection's own key belongs to the IAM user "me"; "adam" is another user.
    const QByteArray made =
        m_moto->boto3("iam = boto3.client('iam', endpoint_url='" + m_moto->endpoint().toUtf8() +
                      "', region_name='us-east-1')\n"
                      "for u in ['me', 'adam']:\n    iam.create_user(UserName=u)\n"
                      "k = iam.create_access_key(UserName='me')['AccessKey']\n"
                      "print(k['AccessKeyId'] + ' ' + k['SecretAccessKey'])");
    // The script prints the ID and the secret with one space between them. Any other number of
    // parts means that the script failed or printed something else.
    const QList<QByteArray> parts = made.split(' ');
    QCOMPARE(parts.size(), 2);
    m_ownKey = QString::fromUtf8(parts[0]);
    // The section name is the one the tests open as "rclone:aws". Path style keeps the bucket name
    // out of the host name, which a local endpoint couldn't resolve.
    addRemotes("[aws]\ntype = s3\nprovider = AWS\nendpoint = " + m_moto->endpoint().toUtf8() +
               "\naccess_key_id = " + parts[0] + "\nsecret_access_key = " + parts[1] +
               "\nregion = us-east-1\nforce_path_style = true\n\n");
    QVERIFY(!m_cf->command({{"do", "addToken"},
                            {"value", kToken.toStdString()},
                            {"owner", "user"},
                            {"record", {{"id", "admin-token-id"}, {"status", "active"}}}})
                 .contains("error"));
    // The state that r2PublicAccess() begins with: the bucket, a domain whose ownership and
    // certificate are both active, and the zone that shop.example.com falls under when it is
    // connected later.
    for (const Json& c : {Json{{"do", "addBucket"}, {"name", "site"}},
                          Json{{"do", "addZone"}, {"id", "zone-example"}, {"name", "example.com"}},
                          Json{{"do", "addCustomDomain"},
                               {"bucket", "site"},
                               {"record",
                                {{"domain", "files.example.com"},
                                 {"enabled", true},
                                 {"status", {{"ownership", "active"}, {"ssl", "active"}}}}}}})
      QVERIFY(!m_cf->command(c).contains("error"));
  }
  // Takes things down in the reverse order of their creation, so the engine goes before the
  // environment and the peers it uses. Members that a failed setup never reached are still null,
  // and deleting null does nothing.
  void cleanupTestCase() {
    delete m_engine;
    delete m_env;
    delete m_cf;
    delete m_moto;
  }

  // A new IAM key for the picked user is shown once with its secret (copied as a secret) and no
  // token row; Deactivate turns it "Inactive"; the own key's delete warns about this connection;
  // the new key is deleted through its menu.
  void iamKeysEndToEnd() {
    StartedEngine client;
    StorageAdminView sheet(client, rcloneItem(QStringLiteral("rclone:aws"), QStringLiteral("aws")),
                           {});
    KeysPane* pane = openKeys(sheet);
    QVERIFY(pane);
    // Sheets are collected as they appear, because the pane has no getter used here for the sheet
    // it has open.
    QList<QPointer<QWidget>> shown;
    connect(pane, &KeysPane::sheetShown, this, [&](QWidget* w) { shown << w; });
    KeysModel& m = pane->model();
    // Both halves are needed: the count alone could be met while a load is still running, and an
    // idle model could still be without its keys.
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == 1, kWait);
    QCOMPARE(m.keys()[0].id, m_ownKey);
    QCOMPARE(pane->table()->model()->index(0, 0).data(KeysModel::BadgeRole).toString(),
             QStringLiteral("This connection"));
    // The picker holds the two users made in initTestCase(). "me" comes before "adam", so the
    // connection's own user leads and the order isn't alphabetical.
    QCOMPARE(pane->userPicker()->count(), 2);
    QCOMPARE(pane->userPicker()->itemText(0), QStringLiteral("me (this connection's)"));
    QCOMPARE(pane->userPicker()->itemText(1), QStringLiteral("adam"));

    // The own key's delete dialog, cancelled.
    QVERIFY(chooseFromMenu(pane->table(), 0, QStringLiteral("Delete…")));
    auto* own = waitForSheet<QMessageBox>(pane, shown);
    QVERIFY(own);
    // chopped(1) drops the final ellipsis, so the dialog's text has to begin with "This connection
    // uses this key", whatever follows.
    QVERIFY2(own->informativeText().startsWith(
                 QStringLiteral("This connection uses this key…").chopped(1)),
             qPrintable(own->informativeText()));
    QTest::keyClick(own, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!own->isVisible(), kWait);
    // Another QMessageBox is awaited later in this test, and the list must not offer this one
    // again.
    shown.clear();

    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    auto* newSheet = waitForSheet<NewKeySheet>(pane, shown);
    QVERIFY(newSheet);
    // Nothing was picked in the user list, so this text also shows that the connection's own user
    // is the preselected one.
    QVERIFY(button<QLabel>(
        newSheet,
        QStringLiteral("Creates an access key for the IAM user me. Its secret is shown once.")));
    QTest::mouseClick(newSheet->createButton(), Qt::LeftButton);
    auto* created = waitForSheet<CreatedKeySheet>(pane, shown);
    QVERIFY(created);
    Style::ValueLabel* id = credentialField(created, QStringLiteral("Access key ID"));
    Style::ValueLabel* secret = credentialField(created, QStringLiteral("Secret access key"));
    QVERIFY(id && secret);
    QVERIFY(!id->value().isEmpty());
    // Checks only that a secret of plausible length is there, as moto makes up a new one on each
    // run.
    QVERIFY(secret->value().size() >= 20);
    // The API token row belongs to R2 tokens; r2TokensEndToEnd() checks that it is present there.
    QVERIFY(
        !credentialField(created, QStringLiteral("API token (for Cloudflare's API and Wrangler)")));
    // The copy button is known by "Copy " plus the label of its field. If no button matched,
    // nothing would be clicked and the clipboard comparison below would fail.
    for (QToolButton* b : created->findChildren<QToolButton*>())
      if (b->accessibleName() == QLatin1String("Copy Secret access key"))
        QTest::mouseClick(b, Qt::LeftButton);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), secret->value());
    // KDE's clipboard manager looks for this MIME type and keeps an entry marked "secret" out of
    // its history.
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // Copied out while the sheet is open, since the label that holds it belongs to the sheet.
    const QString newId = id->value();
    QTest::mouseClick(created->doneButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!created->isVisible(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m.keys().size(), 2, kWait);
    for (const AccessKey& k : m.keys()) QVERIFY(!k.id.isEmpty());  // no secret in the list

    // Deactivate from the bar, with the row selected by a click.
    const int row = *m.table()->rowOf(newId);
    // visualRect() answers in the viewport's coordinates, so the click goes to the viewport and
    // not to the table.
    const QRect cell = pane->table()->visualRect(pane->table()->model()->index(row, 1));
    QTest::mouseClick(pane->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE_WITH_TIMEOUT(pane->toggleButton()->text(), QStringLiteral("Deactivate"), kWait);
    QTest::mouseClick(pane->toggleButton(), Qt::LeftButton);
    // The macro evaluates its expression on every try, so the row is looked up afresh each time
    // and a reload that reorders the keys does no harm.
    QTRY_COMPARE_WITH_TIMEOUT(
        pane->table()->model()->index(*m.table()->rowOf(newId), 1).data().toString(),
        QStringLiteral("Inactive"), kWait);
    QCOMPARE(pane->toggleButton()->text(), QStringLiteral("Activate"));

    shown.clear();
    // The menu is opened on the new key's current row, and this key gets the general warning, not
    // the one about the connection.
    QVERIFY(chooseFromMenu(pane->table(), *m.table()->rowOf(newId), QStringLiteral("Delete…")));
    auto* confirm = waitForSheet<QMessageBox>(pane, shown);
    QVERIFY(confirm);
    QCOMPARE(confirm->informativeText(),
             QStringLiteral("Apps using it lose access at once. This can't be undone."));
    QTest::mouseClick(button(confirm, QStringLiteral("Delete Key")), Qt::LeftButton);
    // Waits for the reloaded list. The remaining ID then shows that the right one of the two keys
    // was deleted.
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == 1, kWait);
    QCOMPARE(m.keys()[0].id, m_ownKey);
    QVERIFY(!pane->errorLabel()->isVisible());
  }

  // An R2 connection with a Cloudflare API token: an admin token created (its name trimmed) and
  // shown with its API token, then revoked.
  void r2TokensEndToEnd() {
    StartedEngine client;
    const QString id = saveR2(client);
    QVERIFY(!id.isEmpty());
    StorageAdminView sheet(client, rcloneItem(id, QStringLiteral("R2 Site")), {});
    KeysPane* pane = openKeys(sheet);
    QVERIFY(pane);
    QCOMPARE(sheet.keysTab()->text(), QStringLiteral("API Tokens"));
    QList<QPointer<QWidget>> shown;
    connect(pane, &KeysPane::sheetShown, this, [&](QWidget* w) { shown << w; });
    KeysModel& m = pane->model();
    // R2 tokens have no IAM users to choose from, so the pane has no picker at all.
    QVERIFY(!pane->userPicker());
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading(), kWait);
    QVERIFY2(!m.error(), qPrintable(m.error().value_or(QString())));

    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    auto* newSheet = waitForSheet<NewKeySheet>(pane, shown);
    QVERIFY(newSheet);
    // The name is still empty; typing one is what enables the button.
    QVERIFY(!newSheet->createButton()->isEnabled());
    // Typed with two spaces before and one after. The created sheet's title and the list below
    // both show "ci admin".
    QTest::keyClicks(newSheet->nameField(), QStringLiteral("  ci admin "));
    QVERIFY(newSheet->createButton()->isEnabled());
    // Each key press moves the access picker one entry up. The check reads the model, so it also
    // proves that the picker passes its choice on.
    QTest::keyClick(newSheet->accessPicker(), Qt::Key_Up);
    QTest::keyClick(newSheet->accessPicker(), Qt::Key_Up);
    QCOMPARE(newSheet->model().access(), QStringLiteral("admin-write"));
    // Admin access isn't limited to chosen buckets, so the box for all buckets is hidden.
    QVERIFY(!newSheet->allBucketsBox()->isVisible());
    QTest::mouseClick(newSheet->createButton(), Qt::LeftButton);
    auto* created = waitForSheet<CreatedKeySheet>(pane, shown);
    // If no created sheet comes, the error in the new-token sheet's model becomes the failure
    // message.
    QVERIFY2(created, qPrintable(newSheet->model().error().value_or(QString())));
    QCOMPARE(created->windowTitle(), QStringLiteral("Token ci admin created"));
    QVERIFY(
        credentialField(created, QStringLiteral("API token (for Cloudflare's API and Wrangler)")));
    QTest::mouseClick(created->doneButton(), Qt::LeftButton);
    // One token in all means that the list was empty before. This holds because
    // r2TokenReturnAndEscape(), which leaves a token behind, runs later.
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == 1, kWait);
    QCOMPARE(m.keys()[0].name, QStringLiteral("ci admin"));
    QVERIFY(m.keys()[0].scope.value_or(QString()).startsWith(QStringLiteral("Admin Read & Write")));

    shown.clear();
    QVERIFY(chooseFromMenu(pane->table(), 0, QStringLiteral("Revoke…")));
    auto* confirm = waitForSheet<QMessageBox>(pane, shown);
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("Revoke token ci admin?"));
    QTest::mouseClick(button(confirm, QStringLiteral("Revoke Token")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().isEmpty(), kWait);
    // The reloaded list is empty, and the pane must change from the table to its empty message;
    // that may take another turn of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(pane->showsEmptyMessage(), kWait);
  }

  // The new access key sheet: Escape cancels and Return creates, even from Cancel (which has the
  // first focus). Deleting the second of two keys leaves nothing selected (not the neighbour, the
  // connection's own key); Deactivate on the own key asks first, and Cancel, the default, changes
  // nothing (moto agrees).
  void keySelectionAndOwnKey() {
    StartedEngine client;
    StorageAdminView sheet(client, rcloneItem(QStringLiteral("rclone:aws"), QStringLiteral("aws")),
                           {});
    KeysPane* pane = openKeys(sheet);
    QVERIFY(pane);
    QList<QPointer<QWidget>> shown;
    connect(pane, &KeysPane::sheetShown, this, [&](QWidget* w) { shown << w; });
    KeysModel& m = pane->model();
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == 1, kWait);
    // A key id is read character by character: the fixed-pitch font.
    QCOMPARE(pane->table()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().family(),
             QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    auto* newSheet = waitForSheet<NewKeySheet>(pane, shown);
    QVERIFY(newSheet);
    // A push button has no use for Escape and ignores it, so the key travels up to the sheet,
    // which closes.
    QTest::keyClick(newSheet->cancelButton(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!newSheet->isVisible(), kWait);
    shown.clear();
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    newSheet = waitForSheet<NewKeySheet>(pane, shown);
    QVERIFY(newSheet);
    // The focus is set outright, so the check doesn't depend on where it was when the sheet
    // opened. Return must create the key even though Cancel has the focus.
    newSheet->cancelButton()->setFocus();
    QTest::keyClick(newSheet->cancelButton(), Qt::Key_Return);
    auto* created = waitForSheet<CreatedKeySheet>(pane, shown);
    QVERIFY(created);
    QTest::keyClick(created, Qt::Key_Return);  // Done
    QTRY_VERIFY_WITH_TIMEOUT(!created->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == 2, kWait);

    // Delete the other key through the bar: afterwards nothing is selected.
    QString other;
    // Two keys are listed and one is the connection's own, so the loop ends with the ID of the new
    // one.
    for (const AccessKey& k : m.keys())
      if (k.id != m_ownKey) other = k.id;
    const QRect cell =
        pane->table()->visualRect(pane->table()->model()->index(*m.table()->rowOf(other), 1));
    QTest::mouseClick(pane->table()->viewport(), Qt::LeftButton, {}, cell.center());
    // The selection has to reach the model before Remove is clicked, since the button acts on the
    // selected key.
    QTRY_COMPARE_WITH_TIMEOUT(m.selection(), std::optional<QString>(other), kWait);
    shown.clear();
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    auto* confirm = waitForSheet<QMessageBox>(pane, shown);
    QVERIFY(confirm);
    QTest::mouseClick(button(confirm, QStringLiteral("Delete Key")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == 1, kWait);
    // Checked in the model, in the table and on the buttons: a table view likes to move its
    // current row to a neighbour when a row goes, and here the neighbour is the connection's own
    // key.
    QVERIFY(!m.selection());
    QVERIFY(pane->table()->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!pane->toggleButton()->isVisible());
    QVERIFY(!pane->removeButton()->isEnabled());

    // Deactivate the own key: the confirmation, Cancel the default.
    const QRect own = pane->table()->visualRect(pane->table()->model()->index(0, 1));
    QTest::mouseClick(pane->table()->viewport(), Qt::LeftButton, {}, own.center());
    QTRY_COMPARE_WITH_TIMEOUT(pane->toggleButton()->text(), QStringLiteral("Deactivate"), kWait);
    shown.clear();
    QTest::mouseClick(pane->toggleButton(), Qt::LeftButton);
    auto* ask = waitForSheet<QMessageBox>(pane, shown);
    QVERIFY(ask);
    QCOMPARE(ask->text(), QStringLiteral("Deactivate the key this connection uses?"));
    QCOMPARE(ask->informativeText(),
             QStringLiteral("VantrelFS signs in with this key. Once it's inactive, this connection "
                            "stops working until the key is activated again."));
    QVERIFY(button(ask, QStringLiteral("Deactivate")));
    QCOMPARE(ask->defaultButton()->text(), QStringLiteral("Cancel"));
    // Return presses the default button, which was just seen to be Cancel.
    QTest::keyClick(ask, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!ask->isVisible(), kWait);
    // Asks moto directly, because the pane's list alone couldn't show that no request had gone
    // out.
    const QByteArray status =
        m_moto->boto3("iam = boto3.client('iam', endpoint_url='" + m_moto->endpoint().toUtf8() +
                      "', region_name='us-east-1')\n"
                      "print(iam.list_access_keys(UserName='me')['AccessKeyMetadata'][0]"
                      "['Status'])");
    // IAM spells the status "Active", while the model's copy, compared below, is in lower case.
    // The script's output ends in a newline, hence trimmed().
    QCOMPARE(status.trimmed(), QByteArray("Active"));
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading(), kWait);
    QCOMPARE(m.keys()[0].status, QStringLiteral("active"));
  }

  // The new R2 API token sheet: Escape cancels, Return in the name field creates.
  void r2TokenReturnAndEscape() {
    StartedEngine client;
    const QString id = saveR2(client);
    QVERIFY(!id.isEmpty());
    StorageAdminView sheet(client, rcloneItem(id, QStringLiteral("R2 Site")), {});
    KeysPane* pane = openKeys(sheet);
    QVERIFY(pane);
    QList<QPointer<QWidget>> shown;
    connect(pane, &KeysPane::sheetShown, this, [&](QWidget* w) { shown << w; });
    KeysModel& m = pane->model();
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading(), kWait);
    // The fake keeps its tokens between tests, so the later check counts from here and not from
    // zero.
    const qsizetype before = m.keys().size();
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    auto* newSheet = waitForSheet<NewKeySheet>(pane, shown);
    QVERIFY(newSheet);
    // The name is filled in first, so that Escape gives up a sheet that was ready to create.
    QTest::keyClicks(newSheet->nameField(), QStringLiteral("escaped"));
    QTest::keyClick(newSheet->nameField(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!newSheet->isVisible(), kWait);
    shown.clear();
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    newSheet = waitForSheet<NewKeySheet>(pane, shown);
    QVERIFY(newSheet);
    QTest::keyClicks(newSheet->nameField(), QStringLiteral("returned"));
    QTest::keyClick(newSheet->nameField(), Qt::Key_Return);
    auto* created = waitForSheet<CreatedKeySheet>(pane, shown);
    QVERIFY(created);
    QCOMPARE(created->windowTitle(), QStringLiteral("Token returned created"));
    QTest::mouseClick(created->doneButton(), Qt::LeftButton);
    // Exactly one more than before, although the sheet was opened twice: the escaped one created
    // nothing. The names in the loop below confirm it.
    QTRY_VERIFY_WITH_TIMEOUT(!m.loading() && m.keys().size() == before + 1, kWait);
    for (const AccessKey& k : m.keys()) QVERIFY(k.name != QLatin1String("escaped"));
  }

  // The bucket's public access: a refused r2.dev change leaves the switch and shows why; a blank
  // domain goes to the engine and its refusal shows; a domain is connected (pending) and
  // disconnected.
  void r2PublicAccess() {
    StartedEngine client;
    const QString id = saveR2(client);
    QVERIFY(!id.isEmpty());
    // The tab stands alone here, without the settings sheet around it; the last argument tells it
    // that the connection has a token.
    R2PublicAccessTab tab(client, id, QStringLiteral("site"), true);
    QList<QPointer<QWidget>> shown;
    connect(&tab, &R2PublicAccessTab::sheetShown, this, [&](QWidget* w) { shown << w; });
    tab.resize(680, 520);
    tab.show();
    // Showing the tab starts the read, and its parts exist only once the form page is up.
    QTRY_COMPARE_WITH_TIMEOUT(tab.model().page(), QStringLiteral("form"), kWait);
    QVERIFY(tab.statusLabel(QStringLiteral("files.example.com")));
    QCOMPARE(tab.statusLabel(QStringLiteral("files.example.com"))->text(),
             QStringLiteral("Active"));
    // The r2.dev address has a label only while managed access is on, and for this bucket it is
    // off.
    QVERIFY(!tab.addressLabel());

    // The fake is told to refuse one method and path, so reading the form still works and only the
    // change of the switch fails.
    const std::string managed = "PUT /accounts/" + m_cf->value("account").toStdString() +
                                "/r2/buckets/site/domains/managed";
    QVERIFY(!m_cf->command({{"do", "refuse"}, {"route", managed}}).contains("error"));
    // On the box itself (the check box is as wide as its row).
    QTest::mouseClick(tab.managedSwitch(), Qt::LeftButton, {},
                      QPoint(8, tab.managedSwitch()->height() / 2));
    // The error alone isn't enough: the switch is judged below, and that has to wait until the
    // model has finished working.
    QTRY_VERIFY_WITH_TIMEOUT(tab.model().error().has_value() && !tab.model().working(), kWait);
    // The label is fetched again on every try and tested for null first, because the form's parts
    // can be replaced when the form is built anew.
    QTRY_VERIFY_WITH_TIMEOUT(tab.errorLabel() && tab.errorLabel()->isVisible(), kWait);
    QVERIFY2(tab.errorLabel()->text().contains(
                 QStringLiteral("Public access needs Workers R2 Storage Write")),
             qPrintable(tab.errorLabel()->text()));
    // The click had turned the switch on; after the refusal it has to be back at what the service
    // really has.
    QVERIFY(!tab.managedSwitch()->isChecked());

    shown.clear();
    QTest::mouseClick(tab.connectButton(), Qt::LeftButton);
    auto* prompt = waitForSheet<TextPrompt>(&tab, shown);
    QVERIFY(prompt);
    QTest::keyClicks(prompt->field(), QStringLiteral("   "));
    // Blanks don't enable the button, yet Return still submits them, which is how they reach the
    // engine.
    QVERIFY(!prompt->actionButton()->isEnabled());
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!prompt->isVisible(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(tab.errorLabel() && tab.errorLabel()->text().startsWith(
                                                     QStringLiteral("enter a domain name")),
                             kWait);

    shown.clear();
    QTest::mouseClick(tab.connectButton(), Qt::LeftButton);
    prompt = waitForSheet<TextPrompt>(&tab, shown);
    QVERIFY(prompt);
    // The typed name has blanks around it, capitals and a final dot. The row appears under
    // "shop.example.com", so all three are normalised on the way.
    QTest::keyClicks(prompt->field(), QStringLiteral(" Shop.Example.com. "));
    QTest::mouseClick(prompt->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tab.statusLabel(QStringLiteral("shop.example.com")), kWait);
    QCOMPARE(tab.statusLabel(QStringLiteral("shop.example.com"))->text(),
             QStringLiteral("DNS pending \u00b7 certificate initializing"));

    shown.clear();
    QTest::mouseClick(tab.disconnectButton(QStringLiteral("shop.example.com")), Qt::LeftButton);
    auto* confirm = waitForSheet<QMessageBox>(&tab, shown);
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("Disconnect shop.example.com?"));
    QTest::mouseClick(button(confirm, QStringLiteral("Disconnect")), Qt::LeftButton);
    // statusLabel() answers nullptr whenever the form isn't showing, as during a reload, so the
    // missing label counts only together with the form page.
    QTRY_VERIFY_WITH_TIMEOUT(!tab.statusLabel(QStringLiteral("shop.example.com")) &&
                                 tab.model().page() == QLatin1String("form"),
                             kWait);
    // The other domain is still there, so only the confirmed one was disconnected.
    QVERIFY(tab.statusLabel(QStringLiteral("files.example.com")));
  }

  // The bucket settings sheet has the Public Access tab only for R2, and without a token the
  // tab only says what's needed.
  void publicAccessTabOnlyForR2() {
    const Json settings = {{"bucket", "site"},
                           {"cors", Json::array()},
                           {"lifecycle", Json::array()},
                           {"policy", ""},
                           {"versioning", ""}};
    // An empty value stands for a connection without a Cloudflare API token, "r2" for one with it.
    // The provider is R2 both times, so the tab has to be there in either case.
    for (const char* keys : {"", "r2"}) {
      // Declared before the client, so it is destroyed after it and can answer as long as the
      // client lives.
      FakeEngine fake(
          {{"methods",
            {{"admin.info", Json::array({{{"result", {{"provider", "r2"}, {"keys", keys}}}}})},
             {"bucket.get", Json::array({{{"result", settings}}})}}}});
      StartedEngine client;
      BucketSettingsView view(client, rcloneItem(QStringLiteral("c"), QStringLiteral("c")),
                              QStringLiteral("site"));
      view.show();
      QTRY_VERIFY_WITH_TIMEOUT(view.tabs() != nullptr, kWait);
      // Four tabs that every bucket has and Public Access as the fifth, at index 4.
      QCOMPARE(view.tabs()->count(), 5);
      QCOMPARE(view.tabs()->tabText(4), QStringLiteral("Public Access"));
      auto* tab = qobject_cast<R2PublicAccessTab*>(view.tabs()->widget(4));
      QVERIFY(tab);
      // Wrapped in a QByteArray because == between two char pointers would compare addresses and
      // not text.
      QCOMPARE(tab->model().hasToken(), QByteArray(keys) == "r2");
      if (!tab->model().hasToken()) {
        // The tab reads public access when it comes on screen, so it is brought to the front
        // first. Otherwise the zero requests below would prove nothing.
        view.tabs()->setCurrentIndex(4);
        QVERIFY(button<QLabel>(tab, QStringLiteral("Needs a Cloudflare API token")));
        QCOMPARE(fake.requests(QStringLiteral("r2.public")).size(), 0);
      }
    }
    // The same settings with an AWS provider: only "admin.info" differs, so the missing fifth tab
    // is due to the provider alone.
    FakeEngine fake(
        {{"methods",
          {{"admin.info", Json::array({{{"result", {{"provider", "aws"}, {"keys", "iam"}}}}})},
           {"bucket.get", Json::array({{{"result", settings}}})}}}});
    StartedEngine client;
    BucketSettingsView view(client, rcloneItem(QStringLiteral("c"), QStringLiteral("c")),
                            QStringLiteral("site"));
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.tabs() != nullptr, kWait);
    QCOMPARE(view.tabs()->count(), 4);
  }

 private:
  // Saves an R2 connection whose Cloudflare API token is the fake's; answers its id.
  QString saveR2(Engine& client) {
    api::connections::SaveParams form;
    form.name = QStringLiteral("R2 Site");
    form.preset = QStringLiteral("r2");
    form.backend = QStringLiteral("s3");
    // The endpoint's host begins with the fake's account ID, the same one that r2PublicAccess()
    // puts into the route it has refused.
    form.values = {
        {QStringLiteral("endpoint"),
         QStringLiteral("https://%1.r2.cloudflarestorage.com").arg(m_cf->value("account"))},
        {QStringLiteral("access_key_id"), QStringLiteral("r2-key")},
        {QStringLiteral("secret_access_key"), QStringLiteral("r2-secret")},
        {QStringLiteral("cloudflare_api_token"), kToken}};
    Capture<api::connections::Saved> saved;
    api::connections::save(client, form, nullptr, saved.sink());
    // wait() comes before reply(), as there is no reply to look at after a timeout. A refusal is
    // logged first, since the empty ID tells the caller nothing of the reason.
    if (!saved.wait(kWait)) return {};
    if (!saved.reply().ok()) {
      qWarning("save: %s", qPrintable(saved.reply().error().description()));
      return {};
    }
    return saved.reply().value().id;
  }
};

// Creates the QApplication that the widgets need and runs the slots. The .moc file is included
// after it because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AdminKeysViewsTest)
#include "AdminKeysViewsTest.moc"
