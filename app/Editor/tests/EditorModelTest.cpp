// The connection editor's model, headless: the six targets and what each loads, choosing a
// provider, provider filters and advanced fields, the rows of choices and switches, secrets, the
// R2 sign-in and the exact requests for test, save and rclone.save. Presets are the real engine's
// where the rule is about them, a small form of our own where a rule needs a case the engine's
// presets don't have (a 75-choice field, odd provider filters).
#include <QSignalSpy>
#include <QTest>

#include "Editor/EditorModel.h"
#include "Browser/Places.h"
#include "Stores/ConnectionsStore.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// 32 lower-case hex digits, the form accountID() returns. Several cases feed in the upper-case
// form and expect this one back.
const QString kAccount = QStringLiteral("0123456789abcdef0123456789abcdef");

// Builds a listed connection whose root is "/data". The secrets are names only, since a listed
// connection tells which secrets are stored and not what they hold. Pass "rclone" as the source
// for a remote of rclone.conf.
ConnectionItem item(const QString& id, const QString& name, const QString& preset,
                    const QString& backend, const StringMap& options,
                    const QStringList& secrets = {}, const QString& source = "vantrelfs") {
  ConnectionItem c;
  c.id = id;
  c.name = name;
  c.source = source;
  c.preset = preset;
  c.backend = backend;
  c.options = options;
  c.secrets = secrets;
  c.root = QStringLiteral("/data");
  c.supported = true;
  return c;
}

// The key doubles as the label, so a required "vendor" field is expected to read "vendor *". A
// provider of nullopt means the field has no filter.
Field field(const QString& key, const QString& kind = "text",
            std::optional<QString> provider = std::nullopt) {
  Field f;
  f.key = key;
  f.label = key;
  f.kind = kind;
  f.provider = provider;
  return f;
}

// Values run from c0 to c(n-1): choices(75) ends at c74, and the first 60 of them end at c59.
QList<Choice> choices(int n, std::optional<QString> provider = std::nullopt) {
  QList<Choice> out;
  for (int i = 0; i < n; ++i)
    out.append({QStringLiteral("c%1").arg(i), QStringLiteral("Choice %1").arg(i), provider});
  return out;
}

// Keeps the order of the fields, so comparing the result checks their sequence as well as which
// ones are shown.
QStringList keys(const QList<Field>& fields) {
  QStringList out;
  for (const Field& f : fields) out << f.key;
  return out;
}

}  // namespace

#ifndef Q_MOC_RUN
// Raw JSON texts are kept out of the meta-object compiler's sight.
void addRequestRows() {
  // The number in "which" selects the setup in requests(). The other two columns are compared as
  // text, so they must be compact JSON with the members in the order members() visits them and the
  // values sorted by key. The text "null" means that no request is made.
  QTest::addColumn<int>("which");
  QTest::addColumn<QString>("test");
  QTest::addColumn<QString>("save");
  const QString common =
      QStringLiteral(R"("name":"box","preset":"sftp","backend":"sftp","root":"/data",)");
  // The connection has a stored key_file_pass that nobody touches: it appears in neither values
  // nor clearSecrets, and that is how it is kept. Its option "stray" has no field in the sftp form
  // and is left out. The emptied host is still sent, as "".
  QTest::newRow(
      "edit: typed secret sent, untouched one kept, emptied field sent, foreign key dropped")
      << 0
      << R"({"id":"s1",)" + common +
             R"("values":{"host":"","pass":"new","port":"22"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":""})"
      << R"({"id":"s1",)" + common +
             R"("values":{"host":"","pass":"new","port":"22"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":""})";
  // An erased secret is absent from values, unlike the emptied host of the row above, which is
  // sent as "". Erasing what was typed therefore leaves the stored password alone; a secret is
  // named in clearSecrets only through Clear.
  QTest::newRow("edit: Clear, and a secret typed then erased")
      << 1
      << R"({"id":"s1",)" + common +
             R"("values":{"host":"h","port":"22"},"clearSecrets":["key_file_pass"],"copySecretsFrom":"","connection":"","rcloneRemote":""})"
      << R"({"id":"s1",)" + common +
             R"("values":{"host":"h","port":"22"},"clearSecrets":["key_file_pass"],"copySecretsFrom":"","connection":"","rcloneRemote":""})";
  // The two requests differ only in the id: "s1" for the test and empty for the save, so that
  // saving makes a new connection. Both name s1 in copySecretsFrom, because the form itself never
  // holds the stored secrets.
  QTest::newRow("duplicate: tested as the original, saved as new with its secrets")
      << 2
      << R"({"id":"s1","name":"box copy","preset":"sftp","backend":"sftp","root":"/data","values":{"host":"h","port":"22"},"clearSecrets":[],"copySecretsFrom":"s1","connection":"","rcloneRemote":""})"
      << R"({"id":"","name":"box copy","preset":"sftp","backend":"sftp","root":"/data","values":{"host":"h","port":"22"},"clearSecrets":[],"copySecretsFrom":"s1","connection":"","rcloneRemote":""})";
  // The setup types AKIA as the access key, yet access_key_id goes out empty: with the token
  // sign-in a key typed by hand must not be sent. The endpoint is rebuilt with the account in
  // lower case, although it was entered as an upper-case address.
  QTest::newRow("R2 token: endpoint from the account, keys from the token")
      << 3
      << QString::fromUtf8(
             QByteArray(
                 R"({"id":"","name":"Cloudflare R2","preset":"r2","backend":"s3","root":"","values":{"access_key_id":"","cloudflare_api_token":"tok","endpoint":"https://ACCOUNT.r2.cloudflarestorage.com"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":""})")
                 .replace("ACCOUNT", kAccount.toUtf8()))
      << QString::fromUtf8(
             QByteArray(
                 R"({"id":"","name":"Cloudflare R2","preset":"r2","backend":"s3","root":"","values":{"access_key_id":"","cloudflare_api_token":"tok","endpoint":"https://ACCOUNT.r2.cloudflarestorage.com"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":""})")
                 .replace("ACCOUNT", kAccount.toUtf8()));
  // The text g to z followed by g to r is 20 + 12 = 32 characters, so it passes on length alone
  // and goes into the endpoint unchanged. No token was typed, so cloudflare_api_token is absent
  // and not sent as "".
  QTest::newRow("R2 token: 32 characters that aren't hex pass as typed")
      << 4
      << R"({"id":"","name":"Cloudflare R2","preset":"r2","backend":"s3","root":"","values":{"access_key_id":"","endpoint":"https://ghijklmnopqrstuvwxyzghijklmnopqr.r2.cloudflarestorage.com"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":""})"
      << R"({"id":"","name":"Cloudflare R2","preset":"r2","backend":"s3","root":"","values":{"access_key_id":"","endpoint":"https://ghijklmnopqrstuvwxyzghijklmnopqr.r2.cloudflarestorage.com"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":""})";
  // One character short of an account ID: both requests are refused, and requests() also expects
  // the error text for this row.
  QTest::newRow("R2 token: 31 characters send nothing")
      << 5 << QStringLiteral("null") << QStringLiteral("null");
  // The setup switches to the token sign-in, yet the endpoint stays as it was and no empty
  // access_key_id is added. The test request carries the name as typed, blanks included, with the
  // remote in rcloneRemote; the save request trims it to "cf 2" in newName and keeps "cf" in name
  // to find the remote.
  QTest::newRow("R2 remote of rclone.conf: no account check, nothing added")
      << 6
      << R"({"id":"","name":" cf 2\t","preset":"r2","backend":"s3","root":"","values":{"endpoint":"https://e"},"clearSecrets":[],"copySecretsFrom":"","connection":"","rcloneRemote":"cf"})"
      << R"({"name":"cf","newName":"cf 2","version":"v7","values":{"endpoint":"https://e"},"clearSecrets":[]})";
  // Without a provider there is nothing to send, but that isn't an error to show: requests()
  // expects error() to stay empty here.
  QTest::newRow("new in a group, no provider chosen: nothing")
      << 7 << QStringLiteral("null") << QStringLiteral("null");
}
#endif

// Runs the form rules against presets fetched once from a real engine. The tests share the engine
// and m_presets, while each builds its own EditorModel, so nothing typed in one form reaches
// another. Remembered start folders are stored outside the model and can outlast a test.
class EditorModelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RealEngine> m_engine;
  std::unique_ptr<EditorParts> m_parts;
  Presets m_presets;

  // An unknown id gives a blank Preset and no failure, so a test that relies on a preset should
  // first know that it exists. initTestCase checks this for sftp and r2 by their fields.
  Preset preset(const QString& id) const {
    for (const Preset& p : m_presets.presets)
      if (p.id == id) return p;
    return {};
  }
  // Sets the presets before load(), so they are at hand when the form is filled from the target.
  // Tests that need another order, or no load at all, build the model themselves.
  std::unique_ptr<EditorModel> loaded(const EditorTarget& target) const {
    auto m = std::make_unique<EditorModel>(target);
    m->setPresets(m_presets);
    m->load();
    return m;
  }

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_engine = std::make_unique<RealEngine>();
    m_parts = std::make_unique<EditorParts>();
    // The presets arrive asynchronously, so this runs the event loop for up to 60 seconds. On a
    // timeout the macro leaves the function, which keeps the next line from reading an empty
    // optional, and Qt Test then runs none of the tests.
    QTRY_VERIFY_WITH_TIMEOUT(m_parts->connections().presets().has_value(), 60000);
    m_presets = *m_parts->connections().presets();
    QVERIFY(!preset("sftp").fields.isEmpty() && !preset("r2").fields.isEmpty());
  }
  // The parts were made after the engine they talk to, so they are released before it.
  void cleanupTestCase() {
    m_parts.reset();
    m_engine.reset();
  }

  // One connection gives three different ids by prefix alone, so going from editing a connection
  // to duplicating it replaces the open editor.
  void targetsAreIdentified() {
    const ConnectionItem c = item("abc", "box", "sftp", "sftp", {});
    ConnectionPrefill p;
    p.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    QCOMPARE(EditorTarget::edit(c).id(), QStringLiteral("edit-abc"));
    QCOMPARE(EditorTarget::duplicate(c).id(), QStringLiteral("dup-abc"));
    QCOMPARE(EditorTarget::editRclone(c).id(), QStringLiteral("rclone-abc"));
    // The UUID is given in lower case with braces; the id must have it in upper case without them.
    QCOMPARE(EditorTarget::prefilled(p).id(),
             QStringLiteral("prefill-0F8FAD5B-D9CB-469F-A165-70867728950E"));
    QCOMPARE(EditorTarget::newInGroup(QStringLiteral("Work")).id(), QStringLiteral("new-in-Work"));
    QCOMPARE(EditorTarget::newConnection().id(), QStringLiteral("new"));
    // Prefills are told apart by their UUID and not by their contents, so a second link opens a
    // new editor even when it asks for the same thing.
    ConnectionPrefill q;
    q.id = QUuid::createUuid();
    QVERIFY(EditorTarget::prefilled(q).id() != EditorTarget::prefilled(p).id());
    // A duplicate has a source to fill the form from but no edited connection, which is what keeps
    // it from being treated as a change in place.
    QVERIFY(EditorTarget::edit(c).edited() && !EditorTarget::duplicate(c).edited() &&
            EditorTarget::duplicate(c).source());
  }

  // The number in "which" is an index into the list of targets in loadsEveryTarget(), so a new row
  // needs its target at the same position there.
  void loadsEveryTarget_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("presetId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("r2Mode");
    QTest::addColumn<QString>("account");
    QTest::newRow("edit") << 0 << "sftp"
                          << "box"
                          << "/data"
                          << "Edit box"
                          << "Save" << false << "token"
                          << "";
    // The copy is titled by its provider and not by its name, since it is a new connection. The
    // sign-in reads "token" even though SFTP has none: that is the value a form has when nothing
    // selects keys.
    QTest::newRow("duplicate") << 1 << "sftp"
                               << "box copy"
                               << "/data"
                               << "New SFTP"
                               << "Add Connection" << false << "token"
                               << "";
    // The root is the remembered start folder and not the "/data" that item() sets, because a
    // remote of rclone.conf has its start folder in the application.
    QTest::newRow("editRclone") << 2 << "r2"
                                << "cf"
                                << "bucket/in"
                                << "Edit cf"
                                << "Save" << false << "keys" << kAccount;
    // Back is offered although the provider is already chosen. The account is found in an endpoint
    // without a scheme and with "eu" between the account and the domain.
    QTest::newRow("prefilled") << 3 << "r2"
                               << "From link"
                               << "photos/2024"
                               << "New Cloudflare R2"
                               << "Add Connection" << true << "token" << kAccount;
    QTest::newRow("newInGroup") << 4 << ""
                                << ""
                                << ""
                                << "New Connection"
                                << "Add Connection" << true << "token"
                                << "";
    QTest::newRow("new") << 5 << ""
                         << ""
                         << ""
                         << "New Connection"
                         << "Add Connection" << true << "token"
                         << "";
    QTest::newRow("custom edit") << 6 << "custom"
                                 << "al"
                                 << "/data"
                                 << "Edit al"
                                 << "Save" << false << "token"
                                 << "";
  }
  void loadsEveryTarget() {
    QFETCH(int, which);
    const ConnectionItem box =
        item("s1", "box", "sftp", "sftp", {{"host", "h"}, {"port", "22"}}, {"pass"});
    ConnectionItem cf =
        item("rclone:cf", "cf", "r2", "s3",
             {{"endpoint", "https://" + kAccount.toUpper() + ".r2.cloudflarestorage.com"}}, {},
             "rclone");
    // Has to come before the model is loaded, which reads it. The blanks around the path test the
    // trimming: the form must show "bucket/in".
    Places::setStart(QStringLiteral(" bucket/in\t"), cf.id);
    ConnectionPrefill p;
    p.id = QUuid::createUuid();
    p.preset = QStringLiteral("r2");
    p.name = QStringLiteral("From link");
    p.root = QStringLiteral("photos/2024");
    p.values = {{"endpoint", kAccount + ".eu.r2.cloudflarestorage.com"}};
    const QList<EditorTarget> targets{
        EditorTarget::edit(box),
        EditorTarget::duplicate(box),
        EditorTarget::editRclone(cf),
        EditorTarget::prefilled(p),
        EditorTarget::newInGroup(QStringLiteral("Work")),
        EditorTarget::newConnection(),
        EditorTarget::edit(item("c1", "al", "custom", "alias", {{"remote", "/x"}}))};
    auto m = loaded(targets[which]);
    QFETCH(QString, presetId);
    QCOMPARE(m->preset() ? m->preset()->id : QString(), presetId);
    QTEST(m->name(), "name");
    QTEST(m->root(), "root");
    QTEST(m->title(), "title");
    QTEST(m->primaryLabel(), "primary");
    QTEST(m->offersBack(), "back");
    QTEST(m->r2Mode(), "r2Mode");
    QTEST(m->account(), "account");
    // Checked for each row: the options of a saved connection belong to its backend, so the
    // backend can be switched only while a new connection is being made.
    QCOMPARE(m->backendChoiceEnabled(), !m->editsExisting());
    QVERIFY(m->typedSecrets().isEmpty() && m->clearedSecrets().isEmpty());
    // A stored secret is never loaded; an edited connection's values are.
    if (which <= 1) {
      QVERIFY(!m->hasValue(QStringLiteral("pass")));
      QCOMPARE(m->value(QStringLiteral("host")), QStringLiteral("h"));
      // The duplicate shows no hint of a stored password and offers no Clear, although saving it
      // copies the original's secrets through copySecretsFrom.
      QCOMPARE(m->secretPrompt(QStringLiteral("pass")),
               which == 0 ? QStringLiteral("Saved in keyring") : QString());
      QCOMPARE(m->offersClear(QStringLiteral("pass")), which == 0);
    }
    // The preset "custom" fits no single backend, so the form must take the backend from the
    // connection itself.
    if (which == 6) QCOMPARE(m->preset()->backend, QStringLiteral("alias"));
    // Only the first load counts.
    m->setName(QStringLiteral("typed"));
    m->load();
    QCOMPARE(m->name(), QStringLiteral("typed"));
  }

  // A non-empty access_key_id selects the keys sign-in, unless keys_from_token is "true", which
  // marks the key as made from a token. An empty key counts as none. A remote of rclone.conf opens
  // on keys even without one.
  void r2SignInOnLoad_data() {
    QTest::addColumn<StringMap>("options");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("mode");
    QTest::newRow("keys") << StringMap{{"access_key_id", "AK"}} << "vantrelfs"
                          << "keys";
    QTest::newRow("keys from token")
        << StringMap{{"access_key_id", "AK"}, {"keys_from_token", "true"}} << "vantrelfs"
        << "token";
    QTest::newRow("empty key") << StringMap{{"access_key_id", ""}} << "vantrelfs"
                               << "token";
    QTest::newRow("no key") << StringMap{} << "vantrelfs"
                            << "token";
    QTest::newRow("rclone remote") << StringMap{} << "rclone"
                                   << "keys";
  }
  void r2SignInOnLoad() {
    QFETCH(StringMap, options);
    QFETCH(QString, source);
    auto m = loaded(EditorTarget::edit(item("r", "r", "r2", "s3", options, {}, source)));
    QTEST(m->r2Mode(), "mode");
    // A connection of another provider keeps the token sign-in.
    QCOMPARE(loaded(EditorTarget::edit(item("s", "s", "s3", "s3", options, {}, source)))->r2Mode(),
             QStringLiteral("token"));
  }

  void accountIDs() {
    QCOMPARE(EditorModel::accountID("https://" + kAccount.toUpper() + ".r2.cloudflarestorage.com"),
             kAccount);
    // 34 hex digits give the first 32; the 31 digits of the next check give nothing, not a shorter
    // account.
    QCOMPARE(EditorModel::accountID(kAccount + "ff"), kAccount);
    QCOMPARE(EditorModel::accountID(QStringLiteral("0123456789abcdef0123456789abcde")),
             std::nullopt);
    EditorModel m(EditorTarget::newConnection());
    // An unfinished entry has to stay as typed, or the field couldn't be filled in by hand. Once
    // 32 hex digits are there, the text is replaced by the account they make, in lower case.
    m.setAccountText(QStringLiteral("0123"));
    QCOMPARE(m.account(), QStringLiteral("0123"));
    m.setAccountText(kAccount.toUpper());
    QCOMPARE(m.account(), kAccount);
    m.setAccountText(kAccount + "a");  // a 33rd digit typed at the end is dropped
    QCOMPARE(m.account(), kAccount);
  }

  // The rule behind these checks is that choose() fills gaps only: the name if it is empty, and a
  // field's default if the form has no entry for that key.
  void choosingFillsNameAndDefaults() {
    EditorModel m(EditorTarget::newConnection());
    m.setPresets(m_presets);
    m.load();
    // The extra card at the end stands for the backends without a form of their own and starts on
    // the first backend of the list.
    QCOMPARE(m.cards().size(), m_presets.presets.size() + 1);
    QCOMPARE(m.cards().last().label, QStringLiteral("Other rclone backend"));
    QCOMPARE(m.cards().last().backend, m_presets.backends.first().backend);
    m.setValue(QStringLiteral("user"), QString());  // a value already there, even empty, stays
    m.choose(preset("sftp"));
    QCOMPARE(m.name(), QStringLiteral("SFTP"));
    QCOMPARE(m.value("port"), QStringLiteral("22"));
    QCOMPARE(m.value("key_use_agent"), QStringLiteral("false"));
    QVERIFY(m.hasValue("user") && m.value("user").isEmpty());
    // A field without a default gets no entry at all. That differs from an entry holding an empty
    // text, such as user above, which is kept and can be sent as "".
    QVERIFY(!m.hasValue("pass") && !m.hasValue("host"));
    // Back keeps everything; another card keeps the name and adds its own defaults.
    m.back();
    QVERIFY(!m.preset());
    m.choose(preset("ftp"));
    QCOMPARE(m.name(), QStringLiteral("SFTP"));
    QCOMPARE(m.value("explicit_tls"), QStringLiteral("true"));
    // The 22 is left over from the SFTP card: the port already has an entry, so the FTP form's own
    // default doesn't replace it.
    QCOMPARE(m.value("port"), QStringLiteral("22"));
    // The "Other rclone backend" card leaves an empty name empty; another backend empties the
    // values.
    EditorModel other(EditorTarget::newConnection());
    other.setPresets(m_presets);
    other.choose(other.cards().last());
    QVERIFY(other.name().isEmpty());
    QCOMPARE(other.title(), QStringLiteral("New Connection"));
    other.setValue(QStringLiteral("remote"), QStringLiteral("/x"));
    // An unknown backend is ignored, so the values stay. The real switch two lines on empties
    // them, because options typed for one backend mean nothing to another.
    other.chooseBackend(QStringLiteral("no such backend"));
    QCOMPARE(other.value("remote"), QStringLiteral("/x"));
    other.chooseBackend(m_presets.backends.last().backend);
    QVERIFY(other.valueKeys().isEmpty());
    QCOMPARE(other.preset()->backend, m_presets.backends.last().backend);
    // A name of blanks can't be saved.
    other.setName(QStringLiteral(" \t "));
    QVERIFY(!other.canSave());
  }

  // A leading "!" negates the whole list and not just its first item, so "!AWS, Minio" hides the
  // field for Minio as well, and the blank after the comma doesn't count. An empty provider is in
  // no list, so a negated filter shows the field.
  void providerFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("shown");
    QTest::newRow("negated pair, first") << "!AWS, Minio"
                                         << "AWS" << false;
    QTest::newRow("negated pair, second") << "!AWS, Minio"
                                          << "Minio" << false;
    QTest::newRow("negated pair, other") << "!AWS, Minio"
                                         << "Ceph" << true;
    QTest::newRow("negated pair, empty") << "!AWS, Minio"
                                         << "" << true;
    QTest::newRow("empty item") << "AWS,,Ceph"
                                << "Ceph" << true;
    // The gap between the two commas is not an item that matches an empty provider.
    QTest::newRow("empty item, empty provider") << "AWS,,Ceph"
                                                << "" << false;
    // Provider names are compared with their letter case, so "aws" doesn't match AWS.
    QTest::newRow("letter case") << "aws"
                                 << "AWS" << false;
    QTest::newRow("no filter") << ""
                               << "AWS" << true;
  }
  void providerFilters() {
    QFETCH(QString, filter);
    QFETCH(QString, provider);
    Preset p;
    p.id = QStringLiteral("x");
    p.fields = {field("provider", "choice"), field("filtered", "text", filter)};
    EditorModel m(EditorTarget::newConnection());
    // choose() works on the preset it is handed, so a form made by hand needs neither setPresets()
    // nor load().
    m.choose(p);
    m.setValue(QStringLiteral("provider"), provider);
    QTEST(keys(m.visibleFields()).contains(QStringLiteral("filtered")), "shown");
  }

  void providerComesFromValuesThenFixed() {
    Preset p;
    p.id = QStringLiteral("x");
    p.fixed = StringMap{{"provider", "Cloudflare"}};
    p.fields = {field("only", "text", QStringLiteral("Cloudflare")),
                field("never", "text", QStringLiteral("!Cloudflare"))};
    EditorModel m(EditorTarget::newConnection());
    m.choose(p);
    // The values have no provider yet, so the preset's fixed "Cloudflare" decides: the filter
    // "Cloudflare" passes and "!Cloudflare" doesn't. The empty entry set next turns both results
    // round.
    QCOMPARE(keys(m.visibleFields()), QStringList{"only"});
    m.setValue(QStringLiteral("provider"),
               QString());  // an entry, even empty, wins over the fixed one
    QCOMPARE(keys(m.visibleFields()), QStringList{"never"});
    // The engine's s3 form: IDrive has neither region nor endpoint; AWS has both.
    EditorModel s3(EditorTarget::newConnection());
    s3.choose(preset("s3"));
    // The s3 form already has a provider once it is chosen, so the region and endpoint checks
    // below start from AWS without setting it.
    QCOMPARE(s3.provider(), QStringLiteral("AWS"));
    QVERIFY(keys(s3.visibleFields()).contains("region") &&
            keys(s3.visibleFields()).contains("endpoint"));
    s3.setValue(QStringLiteral("provider"), QStringLiteral("IDrive"));
    QVERIFY(!keys(s3.visibleFields()).contains("region") &&
            !keys(s3.visibleFields()).contains("endpoint"));
  }

  void advancedFields() {
    Preset p;
    p.id = QStringLiteral("x");
    p.fields = {field("plain"), field("deep")};
    p.fields[1].advanced = true;
    EditorModel m(EditorTarget::newConnection());
    m.choose(p);
    QVERIFY(m.hasAdvancedFields());
    QCOMPARE(keys(m.visibleFields()), QStringList{"plain"});
    m.setShowAdvanced(true);
    QCOMPARE(keys(m.visibleFields()), (QStringList{"plain", "deep"}));
    // With no provider chosen there are no fields, so there is nothing advanced to offer.
    QVERIFY(!loaded(EditorTarget::newConnection())->hasAdvancedFields());
  }

  // The S3 form's path-style addressing is an advanced field that shows once an endpoint is set.
  void pathStyleNeedsAnEndpoint() {
    EditorModel m(EditorTarget::newConnection());
    m.choose(preset(QStringLiteral("s3")));
    // hasAdvancedFields() counts only what could be shown now: path-style addressing doesn't count
    // while the endpoint is unset, and showing advanced fields doesn't change that.
    QVERIFY(!m.hasAdvancedFields());
    m.setShowAdvanced(true);
    QVERIFY(!keys(m.visibleFields()).contains("force_path_style"));
    // Created after setShowAdvanced(), so the counts below come from the endpoint alone. The
    // signal is due when the endpoint goes from unset to set or back, not at each change of its
    // text, so typing doesn't rebuild the form.
    QSignalSpy shape(&m, &EditorModel::shapeChanged);
    m.setValue(QStringLiteral("endpoint"), QStringLiteral("h"));
    QCOMPARE(shape.count(), 1);
    m.setValue(QStringLiteral("endpoint"), QStringLiteral("http://127.0.0.1:9000"));
    QCOMPARE(shape.count(), 1);  // still set: the form keeps its shape
    QVERIFY(m.hasAdvancedFields());
    QVERIFY(keys(m.visibleFields()).contains("force_path_style"));
    // The loop alone would pass if the field were absent; the check before it makes sure that the
    // label is really compared.
    for (const Field& f : m.visibleFields())
      if (f.key == QLatin1String("force_path_style"))
        QCOMPARE(f.label, QStringLiteral("Path-style addressing"));
    m.setValue(QStringLiteral("endpoint"), QString());
    QCOMPARE(shape.count(), 2);
    QVERIFY(!m.hasAdvancedFields());
  }

  void choiceRows() {
    Field big = field("region", "choice");
    big.choices = choices(75);
    // The 76th choice is meant for the provider "Other". This form has no provider, so 75 are
    // offered, and the suggestions stop at 60, from c0 to c59.
    big.choices->append({QStringLiteral("elsewhere"), {}, QStringLiteral("Other")});
    EditorModel m(EditorTarget::newConnection());
    Preset p;
    p.id = QStringLiteral("x");
    p.fields = {big};
    m.choose(p);
    QVERIFY(!EditorModel::isPicker(big));
    QCOMPARE(m.offeredChoices(big).size(), 75);  // the filtered one isn't offered
    QCOMPARE(m.suggestions(big).size(), 60);
    QCOMPARE(m.suggestions(big).last().value, QStringLiteral("c59"));
    // A choice field that isn't a picker is free text with suggestions, so a value outside its
    // list must be kept.
    m.setValue(QStringLiteral("region"), QStringLiteral("my-own"));
    QCOMPARE(m.value("region"), QStringLiteral("my-own"));
    QCOMPARE(EditorModel::choiceText(big.choices->first()), QStringLiteral("c0 — Choice 0"));
    // Without a label the value stands alone, with no dash after it.
    QCOMPARE(EditorModel::choiceText({QStringLiteral("v"), QString(), {}}), QStringLiteral("v"));
    // Pickers: exclusive or keyed "provider"; the em dash entry unless required.
    Field pick = field("vendor", "choice");
    pick.choices = choices(2);
    pick.exclusive = true;
    // Two choices and the empty entry make three. A required field loses the empty entry, so its
    // first entry becomes c0 and "nothing" can't be picked.
    QCOMPARE(m.pickerEntries(pick).size(), 3);
    QCOMPARE(m.pickerEntries(pick).first(),
             (std::pair<QString, QString>{QString(), QStringLiteral("—")}));
    pick.required = true;
    QCOMPARE(m.pickerEntries(pick).first().first, QStringLiteral("c0"));
    QVERIFY(EditorModel::isPicker(field("provider", "choice")));
    // Switches and unknown kinds.
    Field on = field("flag", "bool");
    // The switch takes the default while the form has no entry for "flag"; the entry "false" then
    // wins over it.
    on.defaultValue = QStringLiteral("true");
    QVERIFY(m.boolValue(on));
    m.setValue(QStringLiteral("flag"), QStringLiteral("false"));
    QVERIFY(!m.boolValue(on));
    // A kind the editor doesn't know falls back to a text row, so the field can still be filled
    // in.
    QCOMPARE(EditorModel::rowKind(field("z", "colour")), QStringLiteral("text"));
    QCOMPARE(EditorModel::rowLabel(pick), QStringLiteral("vendor *"));
    // The engine's s3 regions offered for AWS are AWS's own.
    EditorModel s3(EditorTarget::newConnection());
    s3.choose(preset("s3"));
    // Checks the real preset with the provider the form starts on: a region filtered for another
    // provider must not be among those offered.
    for (const Field& f : preset("s3").fields)
      if (f.key == QLatin1String("region"))
        for (const Choice& c : s3.offeredChoices(f))
          QVERIFY(matchProvider(c.provider, QStringLiteral("AWS")));
  }

  // Clear marks a stored secret in the form, and the form then behaves as if it weren't stored: no
  // hint and no second Clear. The mark goes out only with the next request, in clearSecrets.
  void secretsTypedAndCleared() {
    const ConnectionItem box =
        item("s1", "box", "sftp", "sftp", {{"host", "h"}}, {"pass", "key_file_pass"});
    auto m = loaded(EditorTarget::edit(box));
    QSignalSpy shape(m.get(), &EditorModel::shapeChanged);
    m->clearSecret(QStringLiteral("pass"));
    QVERIFY(!m->secretStored("pass") && !m->offersClear("pass"));
    QCOMPARE(m->secretPrompt("pass"), QString());
    // Clear changes which controls the row has, so the view must hear of it. How many signals are
    // sent is left open.
    QVERIFY(shape.count() >= 1);
    m->typeSecret(QStringLiteral("pass"),
                  QStringLiteral("x"));  // typing after Clear cancels the clearing
    QVERIFY(!m->clearedSecrets().contains("pass") && m->secretStored("pass"));
    // The hint names the place that holds the secret: rclone.conf for a remote, the keyring for
    // the application's own connections.
    QCOMPARE(loaded(EditorTarget::editRclone(
                        item("rclone:b", "b", "sftp", "sftp", {}, {"pass"}, "rclone")))
                 ->secretPrompt("pass"),
             QStringLiteral("Saved in rclone.conf"));
  }

  // The requests of test, save and rclone.save, one case per rule.
  void requests_data() { addRequestRows(); }
  void requests() {
    QFETCH(int, which);
    // The option "stray" has no field in the sftp form, and two secrets are stored so that one can
    // be changed while the other shows what happens when it is left alone.
    const ConnectionItem box =
        item("s1", "box", "sftp", "sftp", {{"host", "h"}, {"port", "22"}, {"stray", "x"}},
             {"pass", "key_file_pass"});
    std::unique_ptr<EditorModel> m;
    switch (which) {
      case 0:
        m = loaded(EditorTarget::edit(box));
        m->typeSecret(QStringLiteral("pass"), QStringLiteral("new"));
        m->setValue(QStringLiteral("host"), QString());
        break;
      case 1:
        m = loaded(EditorTarget::edit(box));
        m->clearSecret(QStringLiteral("key_file_pass"));
        m->typeSecret(QStringLiteral("pass"), QStringLiteral("typo"));
        m->typeSecret(QStringLiteral("pass"), QString());
        break;
      case 2:
        m = loaded(EditorTarget::duplicate(box));
        break;
      case 3:
      case 4:
      case 5:
        m = loaded(EditorTarget::newConnection());
        m->choose(preset("r2"));
        // Row 3 enters a full endpoint address, row 4 has 32 characters that aren't hex, and row 5
        // is one character short, so the same steps lead to the three outcomes for the account.
        m->setAccountText(which == 3 ? QStringLiteral("https://") + kAccount.toUpper() +
                                           QStringLiteral(".r2.cloudflarestorage.com")
                          : which == 4 ? QStringLiteral("ghijklmnopqrstuvwxyzghijklmnopqr")
                                       : kAccount.left(31));
        if (which == 3)
          m->typeSecret(QStringLiteral("cloudflare_api_token"), QStringLiteral("tok"));
        // Set while the form is on the token sign-in, to show that a key left in the form is sent
        // as "".
        m->setValue(QStringLiteral("access_key_id"), QStringLiteral("AKIA"));
        break;
      case 6:
        m = loaded(EditorTarget::editRclone(
            item("rclone:cf", "cf", "r2", "s3", {{"endpoint", "https://e"}}, {}, "rclone")));
        // A remote of rclone.conf opens on the keys sign-in. Switching it to the token must still
        // not bring in the account check or rebuild the endpoint.
        m->setR2Mode(QStringLiteral("token"));
        m->setName(QStringLiteral(" cf 2\t"));
        // loadsEveryTarget() remembers a start folder under this same id, so the root is emptied
        // here to match the expected "" whichever tests ran before.
        m->setRoot(QString());
        break;
      case 7:
        m = loaded(EditorTarget::newInGroup(QStringLiteral("Work")));
        break;
    }
    // Generic because the requests have two types, EditorRequest and RcloneSaveRequest. An empty
    // optional becomes "null" to match the rows that expect no request.
    auto encode = [](const auto& request) {
      return request ? QByteArray::fromStdString(codec::write(*request).dump())
                     : QStringLiteral("null");
    };
    QFETCH(QString, test);
    QCOMPARE(encode(m->testParams()), test);
    QFETCH(QString, save);
    // A remote is saved through its own request, which carries the version token of the file the
    // form was made from; here "v7" has to come back unchanged.
    if (m->editsRclone())
      QCOMPARE(encode(m->rcloneParams(QStringLiteral("v7"))), save);
    else
      QCOMPARE(encode(m->saveParams()), save);
    // Read after both requests have been asked for, so a message left by either would show. Row 7
    // gets no request either, but must leave no message.
    if (which == 5)
      QCOMPARE(
          m->error(),
          std::optional<QString>(QStringLiteral(
              "Enter your Cloudflare account ID: 32 characters, shown on the R2 overview page.")));
    else
      QVERIFY(!m->error());
  }

  // The path of the configuration file may be unknown, and an empty one gives the plain file name.
  // The footer speaks of renaming only if other remotes use this one, with "uses" for one and
  // "use" for several.
  void rcloneTexts() {
    ConnectionItem remote = item("rclone:b", "b", "s3", "s3", {}, {}, "rclone");
    auto m = loaded(EditorTarget::editRclone(remote));
    QCOMPARE(m->savedInText(QString()), QStringLiteral("Saved in rclone.conf"));
    QCOMPARE(m->savedInText(QStringLiteral("/x/rclone.conf")),
             QStringLiteral("Saved in /x/rclone.conf"));
    QVERIFY(!m->rcloneFooter().contains("Renaming"));
    // The target holds its own copy of the connection, so each change of usedBy needs a newly
    // loaded model.
    remote.usedBy = QStringList{"crypt1"};
    QVERIFY(loaded(EditorTarget::editRclone(remote))
                ->rcloneFooter()
                .endsWith(" Renaming updates crypt1, which uses this remote."));
    remote.usedBy = QStringList{"crypt1", "alias2"};
    QVERIFY(loaded(EditorTarget::editRclone(remote))
                ->rcloneFooter()
                .endsWith(" Renaming updates crypt1, alias2, which use this remote."));
    // The hint follows the kind of storage: a bucket and folder for s3, a plain path for sftp.
    QCOMPARE(m->rootPrompt(), QStringLiteral("bucket/folder (optional)"));
    QCOMPARE(loaded(EditorTarget::edit(item("s", "s", "sftp", "sftp", {})))->rootPrompt(),
             QStringLiteral("/path (optional)"));
  }
};

// Runs on a QCoreApplication, so the tests need no display; the model has to work without widgets
// for this to hold.
QTEST_GUILESS_MAIN(EditorModelTest)
#include "EditorModelTest.moc"
