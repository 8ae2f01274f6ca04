// The saved sidebar: read whole or not at all, written back in the writer's form, pruned.
#include <QTest>

#include "Platform/Preferences.h"
#include "Stores/SidebarStore.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Holds keys out of order, a repeated collapsed key and the unknown keys "extra" and "more", so
// the rewriting test can show what becomes of each.
const QByteArray kSaved =
    R"({"groupOf":{"c1":"Work","rclone:r":"Work","gone":"Old"},"emptyGroups":[],"childOrder":{"":["g:Work","c:c1"]},)"
    R"("groupParents":{},"groupLooks":{"Work":{"icon":"folder","extra":1}},"looks":{"c1":{"color":"red"},"gone":{}},)"
    R"("collapsed":["s:rclone","g:Work","s:rclone"],"showLocal":false,"showVantrel":true,"showDodezazAV":true,"more":0})";

// An invalid value removes the key, which is how cleanup() returns to "nothing saved" after each
// test.
void store(const QVariant& value) {
  if (value.isValid())
    Preferences::open()->setValue(QString::fromLatin1(Preferences::kSidebar), value);
  else
    Preferences::open()->remove(QString::fromLatin1(Preferences::kSidebar));
}

}  // namespace

class SidebarStoreTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }
  void cleanup() { store({}); }

  void unreadablePreferencesGiveTheDefaults_data() {
    QTest::addColumn<QVariant>("value");
    QByteArray missingFlag = kSaved;
    // The comma goes with the flag, so the text remains valid JSON and the row tests a missing key
    // instead of a syntax error.
    missingFlag.replace(R"(,"showDodezazAV":true)", "");
    QTest::newRow("nothing saved") << QVariant();
    // The content is good here; only its type, a string in place of bytes, makes it unreadable.
    QTest::newRow("a text, not data") << QVariant(QString::fromUtf8(kSaved));
    QTest::newRow("not JSON") << QVariant(QByteArray("{"));
    QTest::newRow("a key missing") << QVariant(missingFlag);
    QTest::newRow("a flag of another type")
        << QVariant(QByteArray(kSaved).replace(R"("showLocal":false)", R"("showLocal":0)"));
  }
  void unreadablePreferencesGiveTheDefaults() {
    QFETCH(QVariant, value);
    store(value);
    SidebarStore s;
    QVERIFY(s.groupOf().isEmpty() && s.looks().isEmpty() && s.collapsed().isEmpty());
    QVERIFY(s.showLocal() && s.showVantrel() && s.showDodezazAV());
    // Nothing is written back.
    QCOMPARE(Preferences::open()->value(QString::fromLatin1(Preferences::kSidebar)), value);
  }

  void loadsAndRewritesInTheWritersForm() {
    store(kSaved);
    SidebarStore s;
    // Three entries include the one for "gone": loading alone doesn't prune.
    QCOMPARE(s.groupOf().size(), 3);
    QVERIFY(!s.showLocal());
    QCOMPARE(s.groupLooks().value(QStringLiteral("Work")).icon,
             std::optional<QString>(QStringLiteral("folder")));
    // No operation was called, so constructing the store did the rewriting: map keys and collapsed
    // keys are sorted, the repeated "s:rclone" appears once, and unknown keys are dropped.
    QCOMPARE(
        *Preferences::data(Preferences::kSidebar),
        QByteArray(
            R"({"groupOf":{"c1":"Work","gone":"Old","rclone:r":"Work"},"emptyGroups":[],"childOrder":{"":["g:Work","c:c1"]},)"
            R"("groupParents":{},"groupLooks":{"Work":{"icon":"folder"}},"looks":{"c1":{"color":"red"},"gone":{}},)"
            R"("collapsed":["g:Work","s:rclone"],"showLocal":false,"showVantrel":true,"showDodezazAV":true})"));
  }

  void pruneDropsWhatIsGone() {
    store(kSaved);
    SidebarStore s;
    s.prune({QStringLiteral("c1"), QStringLiteral("rclone:r")});
    // "rclone:r" leaves its group although its id was passed, so being passed isn't enough to
    // stay.
    QCOMPARE(s.groupOf(), (QMap<QString, QString>{{QStringLiteral("c1"), QStringLiteral("Work")}}));
    QCOMPARE(s.emptyGroups(), QStringList{QStringLiteral("Old")});  // the group stays
    QCOMPARE(s.looks().keys(), QStringList{QStringLiteral("c1")});
    QVERIFY(Preferences::data(Preferences::kSidebar)->contains(R"("emptyGroups":["Old"])"));

    // A marker written behind the store's back. Any save by the second prune would overwrite it,
    // so finding it intact proves that nothing was written.
    store(QByteArray("changed elsewhere"));
    s.prune({QStringLiteral("c1")});  // nothing to drop: nothing saved
    QCOMPARE(*Preferences::data(Preferences::kSidebar), QByteArray("changed elsewhere"));
  }
};

QTEST_MAIN(SidebarStoreTest)
#include "SidebarStoreTest.moc"
