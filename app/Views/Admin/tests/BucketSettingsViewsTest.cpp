// The bucket settings sheet loses nothing, as a user drives it against the real engine and a
// moto peer, judged by boto3: a lifecycle rule using a tag filter is marked with its words and
// offers only its name, Enabled and Remove, and a rename keeps its filter; the policy editor sends
// the characters it shows (a no-break space, a line separator), names a key written twice and
// keeps Save off for a no-op edit; a part changed by another tool since the sheet opened isn't
// overwritten, and Reload shows it; a part that couldn't be read can't be saved.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Actions/tests/Peers.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/CorsTab.h"
#include "Views/Admin/LifecycleTab.h"
#include "Views/Admin/PolicyTab.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

constexpr int kWait = 60000;

// The field of that accessible name in root.
template <class T = QLineEdit>
T* field(QWidget* root, const QString& name) {
  for (T* w : root->findChildren<T*>())
    if (w->accessibleName() == name) return w;
  return nullptr;
}

}  // namespace

class BucketSettingsViewsTest : public QObject {
  Q_OBJECT

  MotoPeer* m_moto = nullptr;
  RealEngine* m_engine = nullptr;

  // The sheet of a bucket of the moto remote, shown and loaded.
  std::unique_ptr<BucketSettingsView> open(Engine& client, const QString& bucket) {
    auto sheet = std::make_unique<BucketSettingsView>(
        client, rcloneItem(QStringLiteral("rclone:m"), QStringLiteral("m"), "s3"), bucket);
    sheet->show();
    if (!QTest::qWaitFor([&] { return sheet->tabs() != nullptr; }, kWait)) return nullptr;
    return sheet;
  }

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_moto = new MotoPeer;
    QVERIFY(m_moto->up());
    m_engine = new RealEngine;
    addRemotes(m_moto->section("m"));
  }
  void cleanupTestCase() {
    delete m_engine;
    delete m_moto;
  }

  void aMarkedRuleKeepsWhatItUses() {
    QCOMPARE(m_moto->boto3(R"(s3.create_bucket(Bucket='tagged')
s3.put_bucket_lifecycle_configuration(Bucket='tagged', LifecycleConfiguration={'Rules': [
  {'ID': 'tagged-archive', 'Status': 'Enabled', 'Filter': {'Tag': {'Key': 'archive', 'Value': 'true'}},
   'Transitions': [{'Days': 365, 'StorageClass': 'GLACIER'}]},
  {'ID': 'logs', 'Status': 'Enabled', 'Filter': {'Prefix': 'logs/'}, 'Expiration': {'Days': 30}}]})
print('ok'))"),
             QByteArray("ok"));
    StartedEngine client;
    auto sheet = open(client, QStringLiteral("tagged"));
    QVERIFY(sheet);
    sheet->tabs()->setCurrentIndex(1);
    auto* tab = qobject_cast<LifecycleTab*>(sheet->tabs()->currentWidget());
    QVERIFY(tab);
    QList<QGroupBox*> boxes = tab->findChildren<QGroupBox*>();
    QCOMPARE(boxes.size(), 2);
    std::sort(boxes.begin(), boxes.end(),
              [](QGroupBox* a, QGroupBox* b) { return a->y() < b->y(); });
    QGroupBox* marked = boxes[0];
    QCOMPARE(marked->objectName(), QStringLiteral("markedRule"));
    auto* note = field<QLabel>(marked, QStringLiteral("Rule note"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(),
             QStringLiteral("Also uses a tag filter, which this editor can't show. Only its name "
                            "and Enabled can change; the rest stays as it is on the bucket."));
    // Only its name, Enabled and Remove are offered; the plain rule has no note and every field.
    QVERIFY(field(marked, QStringLiteral("Rule name"))->isEnabled());
    QVERIFY(!field(marked, QStringLiteral("Prefix"))->isEnabled());
    QVERIFY(!field(marked, QStringLiteral("Move to storage class after"))->isEnabled());
    QVERIFY(!field(marked, QStringLiteral("Storage class"))->isEnabled());
    QVERIFY(!field<QLabel>(boxes[1], QStringLiteral("Rule note")));
    QVERIFY(field(boxes[1], QStringLiteral("Prefix"))->isEnabled());

    // Renamed and disabled by keys and mouse, saved: the filter and transition stay.
    QLineEdit* name = field(marked, QStringLiteral("Rule name"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("archive-tagged"));
    QTest::mouseClick(marked->findChild<QCheckBox*>(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(tab->saveButton()->isEnabled());
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->savedLabel()->text(), QStringLiteral("Lifecycle rules saved."),
                              kWait);
    QCOMPARE(m_moto->boto3("r = s3.get_bucket_lifecycle_configuration(Bucket='tagged')['Rules']\n"
                           "print(json.dumps(r, sort_keys=True))"),
             QByteArray(R"([{"Filter": {"Tag": {"Key": "archive", "Value": "true"}}, )"
                        R"("ID": "archive-tagged", "Status": "Disabled", )"
                        R"("Transitions": [{"Days": 365, "StorageClass": "GLACIER"}]}, )"
                        R"({"Expiration": {"Days": 30}, "Filter": {"Prefix": "logs/"}, )"
                        R"("ID": "logs", "Status": "Enabled"}])"));
  }

  void thePolicySentIsThePolicyShown() {
    QCOMPARE(m_moto->boto3(R"(s3.create_bucket(Bucket='chars')
s3.put_bucket_policy(Bucket='chars', Policy=json.dumps({'Version': '2012-10-17', 'Statement': [
  {'Sid': 'no\u00a0break\u2028line', 'Effect': 'Allow', 'Principal': '*', 'Action': 's3:GetObject',
   'Resource': 'arn:aws:s3:::chars/*'}]}, ensure_ascii=False))
print('ok'))"),
             QByteArray("ok"));
    StartedEngine client;
    auto sheet = open(client, QStringLiteral("chars"));
    QVERIFY(sheet);
    sheet->tabs()->setCurrentIndex(2);
    auto* policy = qobject_cast<PolicyTab*>(sheet->tabs()->currentWidget());
    QVERIFY(policy);
    QPlainTextEdit* editor = policy->editor();
    QVERIFY(editor->toPlainText().contains(QStringLiteral("no\\u00a0break\\u2028line")));
    QVERIFY(!policy->saveButton()->isEnabled() && !policy->revertButton()->isEnabled());

    // A character typed and taken back: nothing to save.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Space);
    QVERIFY(policy->saveButton()->isEnabled());
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(!policy->saveButton()->isEnabled() && !policy->revertButton()->isEnabled());

    // A key written twice is named, and a raw tab inside a string refused.
    const QString text = editor->toPlainText();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("{\"a\": 1, \"a\": 2}"));
    QVERIFY(policy->warning()->isVisible());
    QCOMPARE(policy->warningText()->text(),
             QStringLiteral("Not valid JSON: the key \"a\" appears twice in one object"));
    QVERIFY(!policy->saveButton()->isEnabled());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("{\"a\": \"x"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClicks(editor, QStringLiteral("y\"}"));
    QCOMPARE(policy->warningText()->text(),
             QStringLiteral(
                 "Not valid JSON: a control character (U+0009) inside a string must be escaped"));
    QVERIFY(!policy->saveButton()->isEnabled());
    QTest::mouseClick(policy->revertButton(), Qt::LeftButton);
    QCOMPARE(editor->toPlainText(), text);
    QVERIFY(!policy->warning()->isVisible() && !policy->saveButton()->isEnabled());

    // A real edit saves, and the characters the user didn't touch arrive as they were.
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Space);
    QTest::mouseClick(policy->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sheet->savedLabel()->text(), QStringLiteral("Policy saved."), kWait);
    QCOMPARE(m_moto->boto3("p = json.loads(s3.get_bucket_policy(Bucket='chars')['Policy'])\n"
                           "print(p['Statement'][0]['Sid'] == 'no\\u00a0break\\u2028line')"),
             QByteArray("True"));
  }

  void aChangeMadeElsewhereIsNotOverwritten() {
    QCOMPARE(m_moto->boto3("s3.create_bucket(Bucket='shared')\n"
                           "s3.put_bucket_cors(Bucket='shared', CORSConfiguration={'CORSRules': "
                           "[{'AllowedOrigins': ['*'], 'AllowedMethods': ['GET']}]})\n"
                           "print('ok')"),
             QByteArray("ok"));
    StartedEngine client;
    auto sheet = open(client, QStringLiteral("shared"));
    QVERIFY(sheet);
    auto* cors = qobject_cast<CorsTab*>(sheet->tabs()->widget(0));
    QCOMPARE(m_moto->boto3("s3.put_bucket_cors(Bucket='shared', CORSConfiguration={'CORSRules': "
                           "[{'AllowedOrigins': ['https://other.example'], "
                           "'AllowedMethods': ['PUT']}]})\nprint('ok')"),
             QByteArray("ok"));
    QLineEdit* methods = field(cors, QStringLiteral("Allowed methods"));
    QVERIFY(methods);
    methods->selectAll();
    QTest::keyClicks(methods, QStringLiteral("GET, HEAD"));
    QTest::mouseClick(cors->saveButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->errorLabel()->isVisible(), kWait);
    QCOMPARE(sheet->errorLabel()->text(),
             QStringLiteral("CORS: The bucket's CORS rules changed since you opened it. Reload to "
                            "see the new settings."));
    const QByteArray readBack =
        "r = s3.get_bucket_cors(Bucket='shared')['CORSRules']\n"
        "print(json.dumps([[x['AllowedOrigins'], x['AllowedMethods']] for x in r]))";
    QCOMPARE(m_moto->boto3(readBack), QByteArray("[[[\"https://other.example\"], [\"PUT\"]]]"));

    // Reload shows the other tool's rule.
    QTest::mouseClick(sheet->reloadButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->errorLabel()->isVisible(), kWait);
    QTRY_VERIFY((methods = field(cors, QStringLiteral("Allowed methods"))) &&
                methods->text() == QLatin1String("PUT"));
    QVERIFY(!cors->saveButton()->isEnabled());
  }

  // A policy over 20 KB isn't read: the tab shows why and nothing typed can be saved over it.
  void aPartThatCouldntBeReadCantBeSaved() {
    QCOMPARE(m_moto->boto3(R"(s3.create_bucket(Bucket='big')
s3.put_bucket_policy(Bucket='big', Policy=json.dumps({'Version': '2012-10-17', 'Statement': [
  {'Sid': 's%d' % i, 'Effect': 'Allow', 'Principal': '*', 'Action': 's3:GetObject',
   'Resource': 'arn:aws:s3:::big/' + 'x' * 200} for i in range(100)]}))
print('ok'))"),
             QByteArray("ok"));
    StartedEngine client;
    auto sheet = open(client, QStringLiteral("big"));
    QVERIFY(sheet);
    sheet->tabs()->setCurrentIndex(2);
    auto* policy = qobject_cast<PolicyTab*>(sheet->tabs()->currentWidget());
    QVERIFY(button<QLabel>(policy,
                           "Policy: the policy is larger than 20 KB, which no S3 service accepts"));
    QCOMPARE(policy->editor()->toPlainText(), QString());
    QTest::mouseClick(policy->templateButton(), Qt::LeftButton);
    QVERIFY(!policy->saveButton()->isEnabled());
    QCOMPARE(m_moto->boto3("print(len(s3.get_bucket_policy(Bucket='big')['Policy']) > 20480)"),
             QByteArray("True"));
  }
};

QTEST_MAIN(BucketSettingsViewsTest)
#include "BucketSettingsViewsTest.moc"
