// Saving from the connection editor against the real engine: a new connection goes into the
// group it was made in (and stays outside when that group has gone meanwhile) and is selected,
// its typed password gone from the form; a refused save leaves the form open with the engine's
// words; a remote of rclone.conf is renamed in the file (read back with rclone itself) and takes
// its remembered start folder along.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "Browser/Places.h"
#include "Editor/EditorActions.h"
#include "Editor/EditorModel.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"
#include "Stores/SettingsService.h"
#include "Stores/SettingsStore.h"
#include "Stores/SidebarStore.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

std::optional<ConnectionItem> named(EditorParts& s, const QString& name) {
  for (const ConnectionItem& c : s.connections().records())
    if (c.name == name) return c;
  return std::nullopt;
}

Preset presetOf(EditorParts& s, const QString& id) {
  for (const Preset& p : s.connections().presets()->presets)
    if (p.id == id) return p;
  return {};
}

// Saves through the editor and waits until the sheet would close (or the save failed).
bool saveAndWait(EditorParts& s, EditorModel& m, bool& closed) {
  closed = false;
  EditorActions::save(s.editorServices(), &m, [&closed] { closed = true; });
  return QTest::qWaitFor([&] { return closed || (!m.working() && m.error()); }, 60000);
}

}  // namespace

class EditorActionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { pinEnvironment(); }

  void newConnectionsGoIntoTheirGroup() {
    RealEngine engine;
    EditorParts t;
    EditorParts& s = t;
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);
    s.sidebar().createGroup(QStringLiteral("Work"));

    bool closed = false;
    EditorModel refused(EditorTarget::newInGroup(QStringLiteral("Work")));
    refused.setPresets(s.connections().presets());
    refused.load();
    refused.choose(presetOf(s, QStringLiteral("sftp")));  // no host: the engine refuses
    QVERIFY(saveAndWait(s, refused, closed));
    QVERIFY(!closed && !refused.working());
    QVERIFY(refused.error() && !refused.error()->isEmpty());
    QCOMPARE(refused.name(), QStringLiteral("SFTP"));

    EditorModel m(EditorTarget::newInGroup(QStringLiteral("Work")));
    m.setPresets(s.connections().presets());
    m.load();
    m.choose(presetOf(s, QStringLiteral("sftp")));
    m.setName(QStringLiteral("In work"));
    m.setValue(QStringLiteral("host"), QStringLiteral("example.invalid"));
    m.typeSecret(QStringLiteral("pass"), QStringLiteral("pw"));
    QVERIFY(saveAndWait(s, m, closed));
    QVERIFY(closed);
    const auto saved = named(s, QStringLiteral("In work"));
    QVERIFY(saved);
    // The password went to the engine; the form keeps none of it.
    QCOMPARE(saved->secrets.value_or(QStringList{}), QStringList{"pass"});
    QVERIFY(m.typedSecrets().isEmpty() && !m.hasValue(QStringLiteral("pass")));
    QCOMPARE(s.sidebar().groupOf().value(saved->id), QStringLiteral("Work"));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(saved->id)));

    // The group went while the sheet was open: saved and selected, outside any group.
    EditorModel late(EditorTarget::newInGroup(QStringLiteral("Gone")));
    late.setPresets(s.connections().presets());
    late.choose(presetOf(s, QStringLiteral("sftp")));
    late.setName(QStringLiteral("Outside"));
    late.setValue(QStringLiteral("host"), QStringLiteral("example.invalid"));
    QVERIFY(saveAndWait(s, late, closed));
    QVERIFY(closed);
    const auto outside = named(s, QStringLiteral("Outside"));
    QVERIFY(outside);
    QVERIFY(!s.sidebar().groupOf().contains(outside->id));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(outside->id)));
  }

  void aRenamedRemoteTakesItsStartFolder() {
    RealEngine engine;
    EditorParts t;
    EditorParts& s = t;
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);
    SettingsStore settings;
    SettingsService settingsService(s.engine(), settings, s.connectionsService());
    QVERIFY(runToEnd([&](auto done) { settingsService.setRcloneEditing(true, done); }));
    QVERIFY(runToEnd([&](auto done) { s.connectionsService().refresh(done); }));
    const auto disk = s.connections().connection(QStringLiteral("rclone:disk"));
    QVERIFY(disk);
    Places::setStart(QStringLiteral("old"), disk->id);

    EditorModel m(EditorTarget::editRclone(*disk));
    m.setPresets(s.connections().presets());
    m.load();
    QVERIFY(m.preset());
    QCOMPARE(m.root(), QStringLiteral("old"));
    QCOMPARE(m.value(QStringLiteral("remote")), engine.diskFolder());
    m.setName(QStringLiteral("disk2 "));
    m.setRoot(QStringLiteral("inside"));
    bool closed = false;
    QVERIFY(saveAndWait(s, m, closed));
    QVERIFY2(closed, qPrintable(m.error().value_or(QString())));
    QCOMPARE(Places::start(disk->id), std::nullopt);
    QCOMPARE(Places::start(QStringLiteral("rclone:disk2")),
             std::optional<QString>(QStringLiteral("inside")));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(QStringLiteral("rclone:disk2"))));

    // rclone itself reads the renamed remote from the file.
    QProcess rclone;
    rclone.start(QStringLiteral("rclone"),
                 {QStringLiteral("config"), QStringLiteral("dump"), QStringLiteral("--config"),
                  engine.root() + QStringLiteral("/../rclone.conf")});
    QVERIFY(rclone.waitForFinished(60000));
    const auto dump = QJsonDocument::fromJson(rclone.readAllStandardOutput()).object();
    QVERIFY(!dump.contains(QStringLiteral("disk")));
    QCOMPARE(
        dump.value(QStringLiteral("disk2")).toObject().value(QStringLiteral("remote")).toString(),
        engine.diskFolder());
  }
};

QTEST_GUILESS_MAIN(EditorActionsTest)
#include "EditorActionsTest.moc"
