// admin_screenshot <folder>: pictures of the storage administration sheets against the real
// engine and a moto S3 peer it starts and stops itself, in a throw-away data folder:
//   admin-buckets.png     the Buckets & Keys sheet with three buckets, one selected
//   bucket-cors.png       a bucket's CORS tab with a rule
//   bucket-lifecycle.png  the Lifecycle tab with two rules, the second being edited
//   bucket-policy.png     the Policy tab with the public-read template, formatted
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdio>

#include "Actions/tests/Peers.h"
#include "App/AppState.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/BucketsPane.h"
#include "Views/Admin/LifecycleTab.h"
#include "Views/Admin/PolicyTab.h"
#include "Views/Admin/StorageAdminView.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

bool fail(const char* what) {
  std::fprintf(stderr, "admin_screenshot: %s\n", what);
  return false;
}

bool wait(const std::function<bool()>& until) { return QTest::qWaitFor(until, 60000); }

bool save(QWidget* view, const QString& path) {
  QTest::qWait(400);
  const QPixmap picture = view->grab();
  if (picture.isNull() || !picture.save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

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
  const QString out = QString::fromLocal8Bit(argv[1]);
  pinEnvironment();
  MotoPeer moto;
  if (!moto.up()) return fail("moto didn't start"), 1;
  RealEngine engine;
  addRemotes(moto.section("shelf"));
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
  TestState t;
  Engine& client = t.state->engine();

  {
    StorageAdminView sheet(client, remote(QStringLiteral("shelf")), {});
    sheet.show();
    if (!wait([&] { return sheet.bucketsPane() && !sheet.bucketsPane()->model().loading(); }))
      return fail("the buckets didn't load"), 1;
    sheet.bucketsPane()->table()->selectRow(1);
    if (!save(&sheet, out + QStringLiteral("/admin-buckets.png"))) return 1;
  }

  BucketSettingsView settings(client, remote(QStringLiteral("shelf")), QStringLiteral("website"));
  settings.show();
  if (!wait([&] { return settings.tabs() != nullptr; })) return fail("the settings didn't load"), 1;
  if (!save(&settings, out + QStringLiteral("/bucket-cors.png"))) return 1;

  settings.tabs()->setCurrentIndex(1);
  auto* lifecycle = qobject_cast<LifecycleTab*>(settings.tabs()->currentWidget());
  QTest::mouseClick(lifecycle->addButton(), Qt::LeftButton);
  QTest::qWait(100);
  QList<QLineEdit*> names;
  for (QLineEdit* e : lifecycle->findChildren<QLineEdit*>())
    if (e->accessibleName() == QLatin1String("Delete old versions after") && e->isVisible())
      names << e;
  if (names.size() != 2) return fail("the second rule isn't there"), 1;
  names[1]->setFocus();
  QTest::keyClicks(names[1], QStringLiteral("90"));
  if (!save(&settings, out + QStringLiteral("/bucket-lifecycle.png"))) return 1;

  settings.tabs()->setCurrentIndex(2);
  auto* policy = qobject_cast<PolicyTab*>(settings.tabs()->currentWidget());
  QTest::mouseClick(policy->templateButton(), Qt::LeftButton);
  QTest::mouseClick(policy->formatButton(), Qt::LeftButton);
  if (!save(&settings, out + QStringLiteral("/bucket-policy.png"))) return 1;
  return 0;
}
