// admin_screenshot <folder>: pictures of the storage administration sheets against the real
// engine and a moto S3 peer it starts and stops itself, in a throw-away data folder:
//   admin-buckets.png     the Buckets & Keys sheet with three buckets, one selected
//   bucket-cors.png       a bucket's CORS tab with a rule
//   bucket-lifecycle.png  the Lifecycle tab with two rules, the second being edited
//   bucket-policy.png     the Policy tab with the public-read template, formatted
//   keys-iam.png          the Access Keys tab of an AWS connection (IAM on moto): the
//                         connection's own key and an inactive one
//   keys-after-delete.png the same tab after the inactive key was deleted: nothing selected
//   keys-deactivate-own.png  the confirmation Deactivate on the connection's own key shows
//   key-created.png       the sheet of a just created R2 API token (made-up values)
//   r2-public.png         an R2 bucket's Public Access tab against the fake Cloudflare API:
//                         r2.dev on, one active and one pending custom domain
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdio>

#include "Actions/tests/Peers.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/BucketsPane.h"
#include "Views/Admin/KeySheets.h"
#include "Views/Admin/KeysPane.h"
#include "Views/Admin/LifecycleTab.h"
#include "Views/Admin/PolicyTab.h"
#include "Views/Admin/R2PublicAccessTab.h"
#include "Views/Admin/StorageAdminView.h"
#include "Client/Api/Connections.h"
#include "testsupport/TestPeer.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Prints the reason and returns false, so a helper such as save can pass the result straight on.
// In main the comma operator drops that false and yields the exit status instead: 2 for a missing
// argument, 1 for any other failure.
bool fail(const char* what) {
  std::fprintf(stderr, "admin_screenshot: %s\n", what);
  return false;
}

// Keeps the event loop running while it polls, so replies and repaints arrive in the meantime;
// false after 60 seconds. The condition is tested from the start, so it has to cope with panes and
// tabs that don't exist yet.
bool wait(const std::function<bool()>& until) { return QTest::qWaitFor(until, 60000); }

bool save(QWidget* view, const QString& path) {
  // The 400 ms run the event loop, so pending layouts and repaints are done before the picture is
  // taken.
  QTest::qWait(400);
  const QPixmap picture = view->grab();
  if (picture.isNull() || !picture.save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

// The id is the name behind "rclone:", so "shelf" becomes "rclone:shelf". The name has to be that
// of a section handed to addRemotes in main.
ConnectionItem remote(const QString& name) {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:") + name;
  c.name = name;
  c.source = QStringLiteral("rclone");
  c.backend = QStringLiteral("s3");
  c.supported = true;
  return c;
}

template <class T>
T* find(QWidget* root, const QString& text) {
  for (T* w : root->findChildren<T*>())
    if (w->text() == text && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return fail("usage: admin_screenshot <folder>"), 2;
  // The folder must exist already: nothing here creates it, and saving a picture into a missing
  // one fails.
  const QString out = QString::fromLocal8Bit(argv[1]);
  pinEnvironment();
  // Declared before the engine, the client and the sheets, so it is destroyed after them and the
  // peer is still there while they shut down.
  MotoPeer moto;
  if (!moto.up()) return fail("moto didn't start"), 1;
  RealEngine engine;
  addRemotes(moto.section("shelf"));
  // The script prints "ok" as its last step, so a call that raises earlier fails the comparison.
  // The CORS rule and the "logs" rule put on "website" are what the settings pictures show further
  // down.
  if (moto.boto3("s3.create_bucket(Bucket='photos')\n"
                 "s3.create_bucket(Bucket='backups-2026')\n"
                 "s3.create_bucket(Bucket='website')\n"
                 "s3.put_bucket_cors(Bucket='website', CORSConfiguration={'CORSRules': [{"
                 "'AllowedOrigins': ['https://www.example.com'], 'AllowedMethods': ['GET', "
                 "'HEAD'], 'AllowedHeaders': ['*'], 'ExposeHeaders': ['ETag'], "
                 "'MaxAgeSeconds': 3600}]})\n"
                 "s3.put_bucket_lifecycle_configuration(Bucket='website', "
                 "LifecycleConfiguration={'Rules': [{'ID': 'logs', 'Status': 'Enabled', "
                 "'Filter': {'Prefix': 'logs/'}, 'Expiration': {'Days': 30}}]})\n"
                 "print('ok')") != "ok")
    return fail("the buckets couldn't be made"), 1;
  // IAM users on moto: the connection's own key, and a second one turned off.
  const QByteArray own = moto.boto3(
      "iam = boto3.client('iam', endpoint_url='" + moto.endpoint().toUtf8() +
      "', region_name='us-east-1')\n"
      "for u in ['ops', 'backup-robot']:\n    iam.create_user(UserName=u)\n"
      "k = iam.create_access_key(UserName='ops')['AccessKey']\n"
      "old = iam.create_access_key(UserName='ops')['AccessKey']\n"
      "iam.update_access_key(UserName='ops', AccessKeyId=old['AccessKeyId'], Status='Inactive')\n"
      "print(k['AccessKeyId'] + ' ' + k['SecretAccessKey'])");
  // The script prints the id and the secret with one space between them. Empty output splits into
  // a single empty part, so the size check catches that too.
  const QList<QByteArray> key = own.split(' ');
  if (key.size() != 2) return fail("the IAM users couldn't be made"), 1;
  // The connection signs in with the active key of "ops", which makes that key its own among the
  // two the user has. Path style keeps the bucket name out of the host name, which a local
  // endpoint couldn't resolve.
  addRemotes("[aws]\ntype = s3\nprovider = AWS\nendpoint = " + moto.endpoint().toUtf8() +
             "\naccess_key_id = " + key[0] + "\nsecret_access_key = " + key[1] +
             "\nregion = us-east-1\nforce_path_style = true\n\n");
  TestPeer cf(QStringLiteral("cloudflare"));
  if (!cf.error().isEmpty()) return fail("the fake Cloudflare API didn't start"), 1;
  const QString token = QStringLiteral("cf-screenshot-token");
  // The same token goes into the R2 connection's form below, so the fake API has to know it before
  // that connection is used.
  cf.command({{"do", "addToken"},
              {"value", token.toStdString()},
              {"owner", "user"},
              {"record", {{"id", "screenshot-token"}, {"status", "active"}}}});
  cf.command({{"do", "addBucket"}, {"name", "website"}});
  cf.command({{"do", "addZone"}, {"id", "zone-example"}, {"name", "example.com"}});
  // The two domains differ in their status: this one has ownership and certificate both active,
  // the next has both pending, so the picture shows either state.
  cf.command({{"do", "addCustomDomain"},
              {"bucket", "website"},
              {"record",
               {{"domain", "files.example.com"},
                {"enabled", true},
                {"status", {{"ownership", "active"}, {"ssl", "active"}}}}}});
  cf.command({{"do", "addCustomDomain"},
              {"bucket", "website"},
              {"record",
               {{"domain", "media.example.com"},
                {"enabled", true},
                {"status", {{"ownership", "pending"}, {"ssl", "pending_validation"}}}}}});
  // Set before the client is made, and declared ahead of it, so the variables stay in place until
  // the client is gone.
  ScopedEnv env;
  env.set("VANTRELFS_IAM_ENDPOINT", moto.endpoint());
  env.set("VANTRELFS_CLOUDFLARE_API", cf.value("base"));
  StartedEngine client;

  {
    StorageAdminView sheet(client, remote(QStringLiteral("shelf")), {});
    sheet.show();
    // The pane is tested first because it may not be there yet; && then keeps model() from being
    // called on null.
    if (!wait([&] { return sheet.bucketsPane() && !sheet.bucketsPane()->model().loading(); }))
      return fail("the buckets didn't load"), 1;
    sheet.bucketsPane()->table()->selectRow(1);
    if (!save(&sheet, out + QStringLiteral("/admin-buckets.png"))) return 1;
  }

  {
    StorageAdminView sheet(client, remote(QStringLiteral("aws")), {});
    sheet.show();
    // The Keys tab is clicked only once the admin info has arrived.
    if (!wait([&] { return sheet.model().admin().has_value(); })) return fail("no admin info"), 1;
    QTest::mouseClick(sheet.keysTab(), Qt::LeftButton);
    // Not loading isn't enough on its own, as that can also hold before a load begins; the count
    // of two shows that both keys of "ops" are in.
    if (!wait([&] {
          return sheet.keysPane() && !sheet.keysPane()->model().loading() &&
                 sheet.keysPane()->model().keys().size() == 2;
        }))
      return fail("the keys didn't load"), 1;
    // The row is looked up by id, so the picture doesn't depend on the order in which the keys are
    // listed.
    const std::optional<int> row =
        sheet.keysPane()->model().table()->rowOf(QString::fromUtf8(key[0]));
    if (row) sheet.keysPane()->table()->selectRow(*row);
    if (!save(&sheet, out + QStringLiteral("/keys-iam.png"))) return 1;

    // The inactive key deleted from the bar: the pane after the reload, nothing selected.
    KeysPane* pane = sheet.keysPane();
    KeysModel& keys = pane->model();
    // Becomes null by itself when the dialog is deleted, so the casts below see null and not a
    // dangling pointer.
    QPointer<QWidget> shown;
    // Runs directly inside the click that opens a dialog, so shown is set when mouseClick returns.
    // This relies on the dialog not blocking: its buttons are pressed by the code after that
    // click.
    QObject::connect(pane, &KeysPane::sheetShown, pane, [&](QWidget* w) { shown = w; });
    QString old;
    // Of the two keys, the one that isn't the connection's own is the inactive one.
    for (const AccessKey& k : keys.keys())
      if (k.id != QString::fromUtf8(key[0])) old = k.id;
    const QRect cell = pane->table()->visualRect(
        pane->table()->model()->index(keys.table()->rowOf(old).value_or(0), 1));
    // A table gets its mouse events through the viewport, and visualRect is in the viewport's
    // coordinates, so the click goes there and selects the row as a user would.
    QTest::mouseClick(pane->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(pane->removeButton(), Qt::LeftButton);
    auto* confirm = qobject_cast<QMessageBox*>(shown.data());
    if (!confirm) return fail("no delete confirmation"), 1;
    // The button is found by its text, so this must follow the wording in the confirmation.
    for (QAbstractButton* b : confirm->buttons())
      if (b->text() == QLatin1String("Delete Key")) QTest::mouseClick(b, Qt::LeftButton);
    // The deletion and the reload finish later; the list is down to one key only when both are
    // through.
    if (!wait([&] { return !keys.loading() && keys.keys().size() == 1; }))
      return fail("the key wasn't deleted"), 1;
    if (!save(&sheet, out + QStringLiteral("/keys-after-delete.png"))) return 1;

    // Deactivate on the connection's own key asks first.
    const QRect own = pane->table()->visualRect(pane->table()->model()->index(0, 1));
    // Only the connection's own key is left, so it is row 0.
    QTest::mouseClick(pane->table()->viewport(), Qt::LeftButton, {}, own.center());
    // Cleared so that the delete confirmation can't pass for the one Deactivate should open.
    shown = nullptr;
    QTest::mouseClick(pane->toggleButton(), Qt::LeftButton);
    auto* ask = qobject_cast<QMessageBox*>(shown.data());
    if (!ask) return fail("no confirmation for the own key"), 1;
    QTest::qWait(400);
    // Grabbing the sheet leaves out the dialog, which is a window of its own. Both are grabbed
    // separately and put together below.
    QPixmap picture = sheet.grab();
    const QPixmap box = ask->grab();
    {
      // The sheet is dimmed with black at 60 of 255, about a quarter, and the box drawn over it,
      // centred across and 90 from the top: a sheet 900 wide and a box 400 wide give x = 250. The
      // inner scope ends the painter before the picture is saved.
      QPainter p(&picture);
      p.fillRect(picture.rect(), QColor(0, 0, 0, 60));
      p.drawPixmap((picture.width() - box.width()) / 2, 90, box);
    }
    if (!picture.save(out + QStringLiteral("/keys-deactivate-own.png")))
      return fail("a picture couldn't be written"), 1;
    std::printf("saved %s\n", qPrintable(out + QStringLiteral("/keys-deactivate-own.png")));
    // Dismisses the question without deactivating the key, before the sheet is destroyed.
    ask->reject();
  }

  {
    // Filled in by hand; the sheet gets no client and shows just these values.
    NewKey made;
    made.id = QStringLiteral("7c5f0e0a9d3b4f21a6e8c1d2b3a49f10");
    made.name = QStringLiteral("Backups server");
    made.secret =
        QStringLiteral("3f9a6c1e0b7d4e28a5c9f1b2d3e4a5b6c7d8e9f0a1b2c3d4e5f60718293a4b5c");
    made.scope = QStringLiteral("Object Read & Write \u00b7 photos, website");
    made.token = QStringLiteral("EXAMPLE-not-a-real-token-9Xk2Lm4Pq7Rs1Tv3Wy5Za8Bc0De6Fg");
    CreatedKeySheet sheet(made, true);
    sheet.show();
    if (!save(&sheet, out + QStringLiteral("/key-created.png"))) return 1;
  }

  {
    // Saved through the client and not with addRemotes, because the tab below needs the id that
    // the reply brings. The fake API's account becomes the first part of the endpoint's host name.
    api::connections::SaveParams form;
    form.name = QStringLiteral("R2 Website");
    form.preset = QStringLiteral("r2");
    form.backend = QStringLiteral("s3");
    form.values = {{QStringLiteral("endpoint"),
                    QStringLiteral("https://%1.r2.cloudflarestorage.com").arg(cf.value("account"))},
                   {QStringLiteral("access_key_id"), QStringLiteral("r2-key")},
                   {QStringLiteral("secret_access_key"), QStringLiteral("r2-secret")},
                   {QStringLiteral("cloudflare_api_token"), token}};
    Capture<api::connections::Saved> saved;
    api::connections::save(client, form, nullptr, saved.sink());
    // The reply is read only after the wait succeeded; || skips it on a timeout.
    if (!saved.wait(60000) || !saved.reply().ok()) return fail("the R2 connection wasn't saved"), 1;
    R2PublicAccessTab tab(client, saved.reply().value().id, QStringLiteral("website"), true);
    // The tab stands alone here, without the settings sheet around it, so it is given a size.
    tab.resize(680, 560);
    tab.show();
    if (!wait([&] { return tab.model().page() == QLatin1String("form"); }))
      return fail("public access didn't load"), 1;
    tab.model().setManaged(true);
    // Switching on takes a round trip; the address label is required as well, so the picture isn't
    // taken without the address.
    if (!wait([&] { return !tab.model().working() && tab.addressLabel(); }))
      return fail("r2.dev wasn't switched on"), 1;
    if (!save(&tab, out + QStringLiteral("/r2-public.png"))) return 1;
  }

  // Lives outside a block because three pictures share it. The CORS tab is the current one at
  // first, so its picture needs no switch.
  BucketSettingsView settings(client, remote(QStringLiteral("shelf")), QStringLiteral("website"));
  settings.show();
  if (!wait([&] { return settings.tabs() != nullptr; })) return fail("the settings didn't load"), 1;
  if (!save(&settings, out + QStringLiteral("/bucket-cors.png"))) return 1;

  settings.tabs()->setCurrentIndex(1);
  // The index has to match the class: qobject_cast gives null for a tab of another type.
  auto* lifecycle = qobject_cast<LifecycleTab*>(settings.tabs()->currentWidget());
  QTest::mouseClick(lifecycle->addButton(), Qt::LeftButton);
  QTest::qWait(100);
  QList<QLineEdit*> names;
  // Each rule has a field of this accessible name, so the visible ones count the rules: "logs"
  // from the bucket and the one just added.
  for (QLineEdit* e : lifecycle->findChildren<QLineEdit*>())
    if (e->accessibleName() == QLatin1String("Delete old versions after") && e->isVisible())
      names << e;
  if (names.size() != 2) return fail("the second rule isn't there"), 1;
  names[1]->setFocus();
  // Typed but not saved, so the bucket keeps its single rule.
  QTest::keyClicks(names[1], QStringLiteral("90"));
  if (!save(&settings, out + QStringLiteral("/bucket-lifecycle.png"))) return 1;

  settings.tabs()->setCurrentIndex(2);
  auto* policy = qobject_cast<PolicyTab*>(settings.tabs()->currentWidget());
  QTest::mouseClick(policy->templateButton(), Qt::LeftButton);
  // Formatting comes second, as it works on the text the template put in the editor.
  QTest::mouseClick(policy->formatButton(), Qt::LeftButton);
  if (!save(&settings, out + QStringLiteral("/bucket-policy.png"))) return 1;

  // A lifecycle rule limited by a tag, marked with what the tab can't show, above a plain one.
  if (moto.boto3("s3.create_bucket(Bucket='archive-tagged')\n"
                 "s3.put_bucket_lifecycle_configuration(Bucket='archive-tagged', "
                 "LifecycleConfiguration={'Rules': [{'ID': 'tagged-archive', 'Status': "
                 "'Enabled', 'Filter': {'Tag': {'Key': 'archive', 'Value': 'true'}}, "
                 "'Transitions': [{'Days': 365, 'StorageClass': 'GLACIER'}]}, {'ID': 'logs', "
                 "'Status': 'Enabled', 'Filter': {'Prefix': 'logs/'}, 'Expiration': {'Days': "
                 "30}}]})\nprint('ok')") != "ok")
    return fail("the tagged rule couldn't be made"), 1;
  // A sheet of its own, opened after the rules were written, so its first load already has them.
  BucketSettingsView tagged(client, remote(QStringLiteral("shelf")),
                            QStringLiteral("archive-tagged"));
  tagged.show();
  if (!wait([&] { return tagged.tabs() != nullptr; })) return fail("the rules didn't load"), 1;
  tagged.tabs()->setCurrentIndex(1);
  if (!save(&tagged, out + QStringLiteral("/bucket-lifecycle-tagged.png"))) return 1;
  // Every failure returns earlier, so 0 means that all pictures were written.
  return 0;
}
