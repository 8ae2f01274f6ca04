// The Garage administration sheet end to end, driven with mouse and keys: the real engine with a
// saved Garage connection whose admin API is the engine's fake Garage (the testpeer program).
// Create a bucket, add a name, grant a key Read+Write, set a quota (an unreadable one sends
// nothing), turn the website on; create keys (also when Garage's answer lacks the secret), copy
// the secret, rename a key; the overview of a v2.0 cluster; Escape closes the sheet.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Client/Api/Connections.h"
#include "Client/Engine.h"
#include "Garage/GarageAreaRule.h"
#include "Views/Browser/BrowserAreas.h"
#include "Views/Garage/GarageAdminView.h"
#include "Views/Garage/GarageBucketsPane.h"
#include "Views/Garage/GarageKeysPane.h"
#include "Views/Garage/GarageOverviewPane.h"
#include "Views/Shell/Areas.h"
#include "Views/Widgets/CopyButton.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"
#include "testsupport/TestPeer.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Upper bound in milliseconds for each wait that names it. A poll ends as soon as its condition
// holds, so a large value costs time only when a test fails.
constexpr int kWait = 60000;

// Finds a descendant at any depth by object name and type. A null root gives null instead of a
// crash, so polling lambdas can pass `pane->form()` even while there is no form.
template <class T = QWidget>
T* named(QWidget* root, const QString& name) {
  return root ? root->findChild<T*>(name) : nullptr;
}

// Looks the row up by its display text, so callers pass the text as the list shows it, not the raw
// name. QTest clicks at a viewport position, which is why the row is scrolled into sight before
// its rectangle is asked for.
void clickRow(QListView* list, const QString& text) {
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex index = list->model()->index(row, 0);
    if (index.data().toString() == text) {
      list->scrollTo(index);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
      return;
    }
  }
  // QFAIL returns from this helper only. The test is marked failed, but the calling test function
  // goes on with its next statement.
  QFAIL(qPrintable(QStringLiteral("no row ") + text));
}

// Gives the display texts in model order, so comparing with a list checks sorting as well as
// content.
QStringList rows(QListView* list) {
  QStringList out;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    out << list->model()->index(row, 0).data().toString();
  return out;
}

// Types into a prompt's field and presses Return.
void answer(TextPrompt* prompt, const QString& text) {
  // The caller passes the pane's current prompt straight after the click that opens it, so a
  // prompt that did not open is reported here before its field is used.
  QVERIFY(prompt);
  QTest::keyClicks(prompt->field(), text);
  QTest::keyClick(prompt->field(), Qt::Key_Return);
}

// The glyph a list draws before its current row, selected: every pixel it paints (its faint
// antialiased edge aside) is in the palette's selected text colour.
bool glyphInSelectionText(QListView* list) {
  const QIcon icon = list->currentIndex().data(Qt::DecorationRole).value<QIcon>();
  // Asks the icon for its Selected pixmap, the variant a delegate draws on a highlighted row. A
  // missing icon gives an empty image, so the loops below do nothing and the count stays 0.
  const QImage drawn = icon.pixmap(QSize(16, 16), QIcon::Selected).toImage();
  const QColor want = list->palette().color(QPalette::HighlightedText);
  int painted = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor pixel = drawn.pixelColor(x, y);
      // Edge pixels less than half opaque are skipped, because their colour is unreliable after
      // antialiasing.
      if (pixel.alpha() < 128) continue;
      ++painted;
      // Each channel may be off by 8 to allow for rounding. With a wanted red of 255, a pixel at
      // 247 passes and one at 246 fails.
      if (qAbs(pixel.red() - want.red()) > 8 || qAbs(pixel.green() - want.green()) > 8 ||
          qAbs(pixel.blue() - want.blue()) > 8)
        return false;
    }
  // At least one pixel must have been compared; otherwise a blank glyph would pass without showing
  // anything.
  return painted > 0;
}

// Asks the fake how many requests it has had for the endpoint. The count runs on across tests, so
// callers take it before an action and compare the difference instead of expecting an absolute
// number.
int seen(TestPeer& garage, const char* endpoint) {
  return garage.command({{"do", "count"}, {"endpoint", endpoint}}).get<int>();
}

// One request to the fake's admin API with curl, as another tool would send it; its answer.
Json curlAdmin(TestPeer& garage, const QString& pathAndQuery, const Json& body = nullptr) {
  // The request goes around the engine and the views, so it can check what is stored and can
  // change data without the open sheet knowing. Without a body curl sends a GET; adding `--data`
  // turns it into a POST.
  QStringList args{QStringLiteral("-s"), QStringLiteral("-H"),
                   QStringLiteral("Authorization: Bearer ") + garage.value("token")};
  if (!body.is_null())
    args << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
         << QStringLiteral("--data") << QString::fromStdString(body.dump());
  args << garage.value("endpoint") + QStringLiteral("/v2/") + pathAndQuery;
  QProcess curl;
  curl.start(QStringLiteral("curl"), args);
  if (!curl.waitForFinished(kWait)) return nullptr;
  // The final false turns parse exceptions off, so an answer that isn't JSON gives a discarded
  // value instead of throwing. A curl that doesn't finish in time gives null above.
  return Json::parse(curl.readAllStandardOutput().toStdString(), nullptr, false);
}

// The bucket's size quota as Garage holds it (null for none).
Json storedMaxSize(TestPeer& garage, const QString& id) {
  // Indexing a null Json gives null again, so a request that timed out also reads as null.
  // Comparing with a number then simply fails, and a polling caller tries again.
  return curlAdmin(garage, QStringLiteral("GetBucketInfo?id=") + id)["quotas"]["maxSize"];
}

// Selects the whole field and types `text`, as a user replaces a value.
void retype(QLineEdit* field, const QString& text) {
  // A null field ends only this helper. Callers look the field up by name at the moment of typing,
  // so a renamed or absent field shows up here.
  QVERIFY(field);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

// The widget lies wholly inside its scroll area's viewport.
bool inView(QScrollArea* area, QWidget* widget) {
  if (!area || !widget) return false;
  // Maps the widget's corner into viewport coordinates, which already include the scroll offset. A
  // widget scrolled above the top gets a negative y and is not contained, and one cut by the lower
  // edge fails too.
  const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
  return area->viewport()->rect().contains(shown);
}

}  // namespace

// All tests share one engine and one fake Garage, and their data stays from test to test. Qt Test
// runs the slots in the order they are declared, and some rely on it: the first bucket test
// expects only "photos", and the scrolling test uses the "quota-site" bucket made by the test
// before it. A new test that adds buckets or keys has to fit into that order.
class GarageViewsTest : public QObject {
  Q_OBJECT

  RealEngine* m_real = nullptr;
  // Started first and deleted last, since the saved connection points at its endpoint and token.
  TestPeer* m_garage = nullptr;
  Engine* m_engine = nullptr;
  // The saved connection as the engine lists it, handed to every sheet the tests open. It is
  // filled once in `initTestCase` and not changed afterwards.
  ConnectionItem m_connection;

 private Q_SLOTS:
  void initTestCase() {
    // Runs before the peer and the engine are created, so that both start in the pinned
    // environment.
    pinEnvironment();
    m_garage = new TestPeer(QStringLiteral("garage"));
    QVERIFY2(m_garage->error().isEmpty(), qPrintable(m_garage->error()));
    m_real = new RealEngine;
    m_engine = new Engine;
    api::connections::SaveParams form;
    form.name = QStringLiteral("Cluster");
    form.preset = QStringLiteral("garage");
    form.backend = QStringLiteral("s3");
    // The S3 endpoint and the admin URL are separate values. Only the admin URL and its token lead
    // to the fake, and those are what the administration panes work with.
    form.values = {{QStringLiteral("endpoint"), QStringLiteral("http://127.0.0.1:9")},
                   {QStringLiteral("region"), QStringLiteral("garage")},
                   {QStringLiteral("garage_admin_url"), m_garage->value("endpoint")},
                   {QStringLiteral("garage_admin_token"), m_garage->value("token")}};
    Capture<api::connections::Saved> saved;
    api::connections::save(*m_engine, form, nullptr, saved.sink());
    // The reply may be read only after the wait has succeeded. QVERIFY leaves the function on a
    // timeout, so the lines below can rely on there being one.
    QVERIFY(saved.wait(kWait));
    if (!saved.reply().ok()) QFAIL(qPrintable(saved.reply().error().description()));
    Capture<ConnectionList> listed;
    api::connections::list(*m_engine, nullptr, listed.sink());
    QVERIFY(listed.wait(kWait) && listed.reply().ok());
    // Takes the item from the list, matched by the id that saving returned. If none matches,
    // `m_connection` stays default constructed and the check on `admin` below fails.
    for (const ConnectionItem& c : listed.reply().value().connections)
      if (c.id == saved.reply().value().id) m_connection = c;
    QCOMPARE(m_connection.admin, std::optional<QString>(QStringLiteral("garage")));
    // Seeded after the connection is saved and before any sheet opens, so the first load of each
    // pane already finds them.
    QVERIFY(!m_garage->command({{"do", "addBucket"}, {"alias", "photos"}}).is_null());
    // The id is fixed because the access rows build their object names from it, as in
    // "key:GK0web:read".
    m_garage->command({{"do", "addKey"}, {"name", "web"}, {"id", "GK0web"}});
  }
  void cleanupTestCase() {
    // Deletes in the reverse order of creation: the client, then the engine process it talks to,
    // then the fake that engine calls.
    delete m_engine;
    delete m_real;
    delete m_garage;
  }

  void theAreaServesGarage() {
    QVERIFY(applicationAreas().has(GarageAreaRule::kId));
    QCOMPARE(GarageAdminView::caption(QStringLiteral("vantrel")),
             QStringLiteral("Run by Vantrel on this computer"));
    QCOMPARE(GarageAdminView::caption(QStringLiteral("dodezazav")),
             QStringLiteral("Run by DodezazAV on this computer, managed through vantreldb"));
    // The match is exact, including case: a capital first letter is treated as an unknown manager
    // and gets the general caption.
    QCOMPARE(GarageAdminView::caption(QStringLiteral("Vantrel")), QStringLiteral("Admin API"));
  }

  void bucketsEndToEnd() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QVERIFY(sheet.tabButton(QStringLiteral("buckets"))->isChecked());
    auto* pane = qobject_cast<GarageBucketsPane*>(sheet.pane());
    QVERIFY(pane);
    // The form appears without a click, so the pane selects the first bucket itself once the list
    // has loaded.
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    QCOMPARE(rows(pane->list()), QStringList{QStringLiteral("photos")});

    // New bucket, its name typed with spaces around it.
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    // The surrounding spaces must be gone from the stored name: the widget waited for below is
    // "name:media", with no spaces in it.
    answer(pane->prompt(), QStringLiteral("  media "));
    QVERIFY(
        QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("name:media")); }, kWait));
    QCOMPARE(rows(pane->list()), (QStringList{QStringLiteral("media"), QStringLiteral("photos")}));
    // Row 0 is where "media" sorts, ahead of "photos". The current row has therefore moved to the
    // new bucket instead of staying with the one selected before.
    QCOMPARE(pane->list()->currentIndex().row(), 0);
    QCOMPARE(pane->countLabel()->text(), QStringLiteral("2 buckets"));
    // The only name can't be removed.
    QVERIFY(!named(pane->form(), QStringLiteral("removeName:media"))->isEnabled());

    // A second name.
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("addName")), Qt::LeftButton);
    answer(pane->prompt(), QStringLiteral("media-2"));
    QVERIFY(QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("name:media-2")); },
                            kWait));
    QVERIFY(named(pane->form(), QStringLiteral("removeName:media"))->isEnabled());

    // Give the key "web" access: Read and Write.
    auto* give = named<QToolButton>(pane->form(), QStringLiteral("giveAccess"));
    QVERIFY(give && give->menu());
    QAction* web = nullptr;
    for (QAction* a : give->menu()->actions())
      if (a->text() == QLatin1String("web")) web = a;
    QVERIFY(web);
    // Triggers the action directly, so no popup has to be opened and closed. This single choice
    // grants Read and Write together and leaves Owner off, as the checks below show.
    web->trigger();
    QVERIFY(QTest::qWaitFor(
        [&] {
          // The boxes are looked up again on every poll instead of being kept, because a reload
          // may replace the form's widgets and leave older pointers dangling.
          auto* read = named<QCheckBox>(pane->form(), QStringLiteral("key:GK0web:read"));
          auto* write = named<QCheckBox>(pane->form(), QStringLiteral("key:GK0web:write"));
          return read && write && read->isChecked() && write->isChecked();
        },
        kWait));
    QVERIFY(!named<QCheckBox>(pane->form(), QStringLiteral("key:GK0web:owner"))->isChecked());

    // An unreadable quota: a local error, nothing sent.
    const int updates = seen(*m_garage, "UpdateBucket");
    auto* size = named<QLineEdit>(pane->form(), QStringLiteral("maxSize"));
    // No quota is set yet, so the field is empty and typing needs no selection first. The comma is
    // what makes the number unreadable; a point is accepted below.
    QTest::keyClicks(size, QStringLiteral("1,5"));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveQuotas")),
                      Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return named<QLabel>(pane->form(), QStringLiteral("error")); },
                            kWait));
    QVERIFY(named<QLabel>(pane->form(), QStringLiteral("error"))->text().contains("Max size (GB)"));
    // A quota of 1.5 GB.
    size = named<QLineEdit>(pane->form(), QStringLiteral("maxSize"));
    QCOMPARE(size->text(), QStringLiteral("1,5"));  // what was typed stays
    // The rejected text is still in the field, so it has to be selected for the new number to
    // replace it instead of being appended.
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("1.5"));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveQuotas")),
                      Qt::LeftButton);
    // The text alone would prove little, since "1.5" is already there from typing. The error label
    // disappearing is what shows that the save went through.
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto* shown = named<QLineEdit>(pane->form(), QStringLiteral("maxSize"));
          return shown && shown->text() == QLatin1String("1.5") &&
                 !named(pane->form(), QStringLiteral("error"));
        },
        kWait));
    QCOMPARE(seen(*m_garage, "UpdateBucket"), updates + 1);

    // Website access on: the document fields appear.
    auto* website = named<QCheckBox>(pane->form(), QStringLiteral("website"));
    // Clicks near the left edge, on the box itself. The centre of the widget could lie beyond the
    // label's text when the check box is stretched to the width of the form, and a click there
    // would not toggle it.
    QTest::mouseClick(website, Qt::LeftButton, {}, QPoint(8, website->height() / 2));
    QVERIFY2(QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("index")); }, kWait),
             qPrintable(pane->model().error().value_or(QStringLiteral("no error"))));
    // Nothing was typed, so this is the default document name that comes with turning the website
    // on.
    QCOMPARE(named<QLineEdit>(pane->form(), QStringLiteral("index"))->text(),
             QStringLiteral("index.html"));
    QVERIFY(named<QCheckBox>(pane->form(), QStringLiteral("website"))->isChecked());

    // Another bucket's form; switching tabs and back loads again and selects the first.
    clickRow(pane->list(), QStringLiteral("photos"));
    QVERIFY(
        QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("name:photos")); }, kWait));
    // Needs "photos" to be the current row, because the helper reads the glyph from the list's
    // current index.
    QVERIFY(glyphInSelectionText(pane->list()));
    QTest::mouseClick(sheet.tabButton(QStringLiteral("keys")), Qt::LeftButton);
    QTest::mouseClick(sheet.tabButton(QStringLiteral("buckets")), Qt::LeftButton);
    // The pane is asked for again after the tab change, since the sheet has shown the keys pane in
    // between and the earlier pointer may no longer be valid. The form that loads is for "media",
    // the first row, not for "photos", which was selected before.
    pane = qobject_cast<GarageBucketsPane*>(sheet.pane());
    QVERIFY(
        QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("name:media")); }, kWait));

    QTest::keyClick(&sheet, Qt::Key_Escape);
    QVERIFY(!sheet.isVisible());
  }

  void keysEndToEnd() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QTest::mouseClick(sheet.tabButton(QStringLiteral("keys")), Qt::LeftButton);
    auto* pane = qobject_cast<GarageKeysPane*>(sheet.pane());
    QVERIFY(pane);
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    // The engine's own key, made when the connection was saved, carries the warning.
    clickRow(pane->list(), QStringLiteral("VantrelFS"));
    QVERIFY(QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("ownKey")); }, kWait));

    // A new key: the created-key sheet shows its secret, copied as a secret.
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    answer(pane->prompt(), QStringLiteral("deploy"));
    QVERIFY(QTest::qWaitFor([&] { return pane->createdSheet(); }, kWait));
    QDialog* created = pane->createdSheet();
    auto* secret = named<Style::ValueLabel>(created, QStringLiteral("Secret access key"));
    // Reads the label's `value()` instead of its text, so the check doesn't depend on how the
    // label draws a long or specially formatted value.
    QVERIFY(secret && !secret->value().isEmpty());
    auto* copy = named<CopyButton>(created, QString());
    QList<CopyButton*> copies = created->findChildren<CopyButton*>();
    // One button belongs to the access key id and one to the secret, in that order. Only the
    // second may be marked secret, and the click below relies on the same order.
    QCOMPARE(copies.size(), 2);
    QVERIFY(!copies[0]->secret() && copies[1]->secret());
    Q_UNUSED(copy);
    QTest::mouseClick(copies[1], Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), secret->value());
    // The first push button found in the sheet is the one that closes it, as the next wait
    // confirms.
    QTest::mouseClick(created->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !pane->createdSheet(); }, kWait));
    // Closing has to clear the model as well as the dialog, so the new secret does not stay behind
    // in the model's `created()`.
    QVERIFY(!pane->model().created());
    QVERIFY(QTest::qWaitFor([&] { return rows(pane->list()).contains(QStringLiteral("deploy")); },
                            kWait));
    QVERIFY(QTest::qWaitFor(
        [&] {
          // `formEnabled()` comes first, so `info()` is read only once the details have loaded.
          // The name shows that the new key was selected without a click.
          return pane->model().formEnabled() &&
                 pane->model().info()->name == QLatin1String("deploy");
        },
        kWait));

    // Garage answering CreateKey without the secret: one GetKeyInfo fetches it.
    m_garage->command({{"do", "createKeyWithoutSecret"}, {"on", true}});
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    answer(pane->prompt(), QStringLiteral("ci"));
    QVERIFY(QTest::qWaitFor([&] { return pane->createdSheet(); }, kWait));
    auto* fetched =
        named<Style::ValueLabel>(pane->createdSheet(), QStringLiteral("Secret access key"));
    QVERIFY(fetched && !fetched->value().isEmpty());
    // Return closes the sheet just as the button did for the key before.
    QTest::keyClick(pane->createdSheet(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !pane->createdSheet(); }, kWait));
    m_garage->command({{"do", "createKeyWithoutSecret"}, {"on", false}});

    // Rename the selected key in its detail.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return pane->model().formEnabled() && pane->model().info()->name == QLatin1String("ci");
        },
        kWait));
    auto* field = named<QLineEdit>(pane->form(), QStringLiteral("renameField"));
    auto* rename = named<QPushButton>(pane->form(), QStringLiteral("rename"));
    // Rename is off while the field still holds the current name, and typing a different one turns
    // it on.
    QVERIFY(!rename->isEnabled());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("ci-runner"));
    QVERIFY(rename->isEnabled());
    QTest::mouseClick(rename, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] { return rows(pane->list()).contains(QStringLiteral("ci-runner")); }, kWait));

    // The row's menu: copy the id, rename through the prompt (the name trimmed).
    auto action = [](QMenu* menu, const char* text) -> QAction* {
      for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text)) return a;
      return nullptr;
    };
    // Copied out of the model's list, so the summary stays valid when a later rename reloads the
    // keys.
    garage::GKeySummary web;
    for (const garage::GKeySummary& k : pane->model().keys())
      if (k.name == QLatin1String("web")) web = k;
    // The test owns the menu it gets back, and the menu is never shown. Its entries are triggered
    // directly.
    std::unique_ptr<QMenu> menu(pane->menuFor(web));
    // The selected key at this point is "ci-runner", so "web" is a key whose details are not
    // shown.
    QVERIFY(!action(menu.get(), "Can Create Buckets"));  // offered only for the key shown
    action(menu.get(), "Copy Access Key ID")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GK0web"));
    action(menu.get(), "Rename…")->trigger();
    QCOMPARE(pane->prompt()->field()->text(), QStringLiteral("web"));
    // The prompt opens with the old name filled in, so without selecting it the typed text would
    // be added to "web".
    pane->prompt()->field()->selectAll();
    answer(pane->prompt(), QStringLiteral(" website "));
    QVERIFY(QTest::qWaitFor([&] { return rows(pane->list()).contains(QStringLiteral("website")); },
                            kWait));

    // Reveal the secret of the selected key.
    QVERIFY(QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("reveal")); }, kWait));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("reveal")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] { return named(pane->form(), QStringLiteral("Secret access key")); }, kWait));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QVERIFY(!sheet.isVisible());
  }

  // What Save sends is what the fields show: after a reload of unchanged data (Save Website
  // Settings) the size field shows the loaded quota again, not what was typed before; what is
  // typed next is what Garage then holds (read back with curl).
  void saveSendsWhatTheFieldsShow() {
    // The fake answers "addBucket" with the new bucket's id, which the curl requests below use to
    // name the bucket.
    const QString id = QString::fromStdString(
        m_garage->command({{"do", "addBucket"}, {"alias", "quota-site"}}).get<std::string>());
    // The size is chosen so that it can't be shown exactly: 1234567890123 bytes are 1234.567890123
    // GB, which the field rounds to "1234.57". Sending the shown text back would store
    // 1234570000000, so an unwanted write of the quota would be noticed.
    curlAdmin(*m_garage, QStringLiteral("UpdateBucket?id=") + id,
              {{"quotas", {{"maxSize", 1234567890123}, {"maxObjects", nullptr}}},
               {"websiteAccess", {{"enabled", true}, {"indexDocument", "home.html"}}}});
    QVERIFY(storedMaxSize(*m_garage, id) == Json(1234567890123));
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    auto* pane = qobject_cast<GarageBucketsPane*>(sheet.pane());
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    clickRow(pane->list(), QStringLiteral("quota-site"));
    auto field = [&](const char* name) { return named<QLineEdit>(pane->form(), name); };
    QVERIFY(QTest::qWaitFor(
        [&] { return field("maxSize") && field("maxSize")->text() == QLatin1String("1234.57"); },
        kWait));
    QCOMPARE(field("index")->text(), QStringLiteral("home.html"));

    // Typed but deliberately not saved with its own button; saving the website settings next must
    // neither send this 5 nor leave it in the field.
    retype(field("maxSize"), QStringLiteral("5"));
    const int updates = seen(*m_garage, "UpdateBucket");
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveWebsite")),
                      Qt::LeftButton);
    // Waits for the request before looking at the field, so the checks that follow are about the
    // state after this save and not the one before it.
    QVERIFY(QTest::qWaitFor([&] { return seen(*m_garage, "UpdateBucket") == updates + 1; }, kWait));
    QVERIFY2(QTest::qWaitFor(
                 [&] { return field("maxSize") && field("maxSize")->text() == "1234.57"; }, kWait),
             qPrintable(field("maxSize")->text()));
    QCOMPARE(field("index")->text(), QStringLiteral("home.html"));
    // Still the exact number of bytes, so saving the website settings did not write the rounded
    // quota back.
    QVERIFY(storedMaxSize(*m_garage, id) == Json(1234567890123));

    // 8.2 is a useful value because it has no exact binary form: as a double, 8.2 times 1e9 comes
    // out just below 8200000000. Cutting off the fraction would store 8199999999 and fail the
    // exact comparison below; rounding gives the right number.
    retype(field("maxSize"), QStringLiteral("8.2"));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveQuotas")),
                      Qt::LeftButton);
    QVERIFY(
        QTest::qWaitFor([&] { return storedMaxSize(*m_garage, id) == Json(8200000000); }, kWait));
    QVERIFY(
        QTest::qWaitFor([&] { return field("maxSize")->text() == QLatin1String("8.2"); }, kWait));

    // Another tool changes the quota while the form shows the old one: Save writes nothing and
    // says why, in view.
    curlAdmin(*m_garage, QStringLiteral("UpdateBucket?id=") + id,
              {{"quotas", {{"maxSize", 3000000000}, {"maxObjects", nullptr}}}});
    // The form was loaded with 8.2 GB while Garage now holds 3 GB. Saving must notice that the
    // stored quota differs from the loaded one and refuse, instead of overwriting the other tool's
    // change with 9 GB.
    retype(field("maxSize"), QStringLiteral("9"));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveQuotas")),
                      Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return named<QLabel>(pane->form(), "error"); }, kWait));
    QCOMPARE(named<QLabel>(pane->form(), "error")->text(),
             QStringLiteral("The bucket's quotas changed since you opened it. Reload to see the "
                            "new settings."));
    // Neither the typed 9 GB nor the loaded 8.2 GB was written.
    QVERIFY(storedMaxSize(*m_garage, id) == Json(3000000000));
  }

  // A refused quota's error appears in view, though the form's last section is below the fold
  // of Save Quotas.
  void refusalScrolledIntoView() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    auto* pane = qobject_cast<GarageBucketsPane*>(sheet.pane());
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    // The bucket comes from `saveSendsWhatTheFieldsShow`, so this test can't run on its own.
    clickRow(pane->list(), QStringLiteral("quota-site"));  // website on: a long form
    QVERIFY(QTest::qWaitFor([&] { return named(pane->form(), "name:quota-site"); }, kWait));
    // The name can already be on screen while the form is still disabled, and keys sent to a
    // disabled field would be lost.
    QVERIFY(QTest::qWaitFor([&] { return pane->model().formEnabled(); }, kWait));
    auto* area = qobject_cast<QScrollArea*>(pane->form());
    QVERIFY(area);
    auto* save = named<QPushButton>(pane->form(), QStringLiteral("saveQuotas"));
    // Scrolls to the button first, because the click needs it on screen. This also fixes the
    // starting position, so the error has to be brought into view from there.
    area->ensureWidgetVisible(save);
    retype(named<QLineEdit>(pane->form(), QStringLiteral("maxSize")), QStringLiteral("1,5"));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return named<QLabel>(pane->form(), "error"); }, kWait));
    // Fetched again after the refusal, since showing the error may have rebuilt the form and its
    // scroll area.
    area = qobject_cast<QScrollArea*>(pane->form());
    auto* error = named<QLabel>(pane->form(), "error");
    QVERIFY(error->text().startsWith(QStringLiteral("Max size (GB)")));
    // Polled, not checked once: the label can exist before the layout and the scroll position have
    // settled.
    QVERIFY(QTest::qWaitFor([&] { return inView(area, error); }, kWait));
  }

  // After a bucket or a key is deleted, the first of the list is selected (not the neighbour of
  // the deleted row); the delete confirmations show a direction override in a name visibly, as
  // the lists do.
  void deletionSelectsTheFirst() {
    // U+202E makes the text after it run from right to left, so drawn unchanged this name would
    // read "gpjtxt.exe". It is stored raw and compared below in both its raw and its visible form.
    const QString evil = QStringLiteral("gpj\u202Eexe.txt");
    // The "zz-" names sort towards the end of the list, so the deleted row isn't the first one.
    // "zz-two" follows "zz-one" and would take the selection if it went to the neighbour.
    m_garage->command({{"do", "addBucket"}, {"alias", "zz-one"}});
    m_garage->command({{"do", "addBucket"}, {"alias", "zz-two"}});
    m_garage->command({{"do", "addKey"}, {"name", "zz-a"}, {"id", "GK0zza"}});
    m_garage->command({{"do", "addKey"}, {"name", "zz-b"}, {"id", "GK0zzb"}});
    m_garage->command({{"do", "addKey"}, {"name", evil.toStdString()}, {"id", "GK0evil"}});
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    auto* pane = qobject_cast<GarageBucketsPane*>(sheet.pane());
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    // Noted before the deletion, because afterwards the test must know which bucket's form to
    // expect.
    const QString first = rows(pane->list()).first();
    clickRow(pane->list(), QStringLiteral("zz-one"));
    QVERIFY(QTest::qWaitFor([&] { return named(pane->form(), "name:zz-one"); }, kWait));
    QVERIFY(QTest::qWaitFor([&] { return pane->model().formEnabled(); }, kWait));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("delete")), Qt::LeftButton);
    QVERIFY(pane->deleteAlert());
    // Types the bucket's name into the confirmation field, after which the Delete button is
    // expected to be enabled.
    QTest::keyClicks(named<QLineEdit>(pane->deleteAlert(), "confirmName"),
                     QStringLiteral("zz-one"));
    QPushButton* remove = nullptr;
    for (QPushButton* b : pane->deleteAlert()->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Delete")) remove = b;
    QVERIFY(remove && remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !rows(pane->list()).contains("zz-one"); }, kWait));
    // Waiting for the form of the first bucket ensures that the reload has finished before the
    // selection is checked.
    QVERIFY(QTest::qWaitFor([&] { return named(pane->form(), "name:" + first); }, kWait));
    // The list's current row, its selection and the model's own row are separate states that can
    // drift apart, so all three are checked. Exactly one row may be highlighted.
    QCOMPARE(pane->list()->currentIndex().row(), 0);
    QCOMPARE(pane->list()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(pane->model().selectedRow(), std::optional<int>(0));

    QTest::mouseClick(sheet.tabButton(QStringLiteral("keys")), Qt::LeftButton);
    auto* keys = qobject_cast<GarageKeysPane*>(sheet.pane());
    QVERIFY(QTest::qWaitFor([&] { return keys->form(); }, kWait));
    QVERIFY(rows(keys->list()).contains(visibleName(evil)));  // the override shows, not applies
    QVERIFY(!rows(keys->list()).contains(evil));
    const QString firstKey = rows(keys->list()).first();
    clickRow(keys->list(), visibleName(evil));
    // The model keeps the raw name while the list shows the visible one, so the two are compared
    // with different strings.
    QVERIFY(QTest::qWaitFor(
        [&] { return keys->model().formEnabled() && keys->model().info()->name == evil; }, kWait));
    QTest::mouseClick(named<QPushButton>(keys->form(), QStringLiteral("delete")), Qt::LeftButton);
    QVERIFY(keys->confirmation());
    QCOMPARE(keys->confirmation()->text(), QStringLiteral("Delete key %1?").arg(visibleName(evil)));
    QVERIFY(keys->confirmation()->text().contains(QStringLiteral("<U+202E>")));
    QTest::keyClick(keys->confirmation(), Qt::Key_Escape);  // Cancel: nothing deleted
    // The box may close a moment later than the key press. The row check after it shows that
    // cancelling left the key in place.
    QVERIFY(QTest::qWaitFor([&] { return !keys->confirmation(); }, kWait));
    QVERIFY(rows(keys->list()).contains(visibleName(evil)));

    clickRow(keys->list(), QStringLiteral("zz-a"));
    QVERIFY(QTest::qWaitFor(
        [&] { return keys->model().formEnabled() && keys->model().info()->name == "zz-a"; },
        kWait));
    QTest::mouseClick(named<QPushButton>(keys->form(), QStringLiteral("delete")), Qt::LeftButton);
    QVERIFY(keys->confirmation());
    // The button is picked by its text, since the box also has one for Cancel and their order can
    // differ between platforms.
    QPushButton* deleteKey = nullptr;
    for (QAbstractButton* b : keys->confirmation()->buttons())
      if (b->text() == QLatin1String("Delete Key")) deleteKey = qobject_cast<QPushButton*>(b);
    QVERIFY(deleteKey);
    QTest::mouseClick(deleteKey, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !rows(keys->list()).contains("zz-a"); }, kWait));
    // Both parts are needed: row 0 is selected, and the details of that key have finished loading.
    QVERIFY(QTest::qWaitFor(
        [&] { return keys->model().formEnabled() && keys->model().selectedRow() == 0; }, kWait));
    // The first row still holds the same key as before the deletion, so row 0 below means that key
    // and not one that moved up.
    QCOMPARE(rows(keys->list()).first(), firstKey);
    QCOMPARE(keys->list()->currentIndex().row(), 0);
  }

  // The new key prompt: Escape cancels and sends nothing; Return creates.
  void newKeyReturnAndEscape() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QTest::mouseClick(sheet.tabButton(QStringLiteral("keys")), Qt::LeftButton);
    auto* pane = qobject_cast<GarageKeysPane*>(sheet.pane());
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    // Compared twice below: unchanged after Escape, and exactly one more after Return.
    const int creates = seen(*m_garage, "CreateKey");
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    QVERIFY(pane->prompt());
    QTest::keyClicks(pane->prompt()->field(), QStringLiteral("escaped"));
    QTest::keyClick(pane->prompt()->field(), Qt::Key_Escape);
    // Waits for the prompt to close before counting, so the comparison comes after Escape has been
    // handled.
    QVERIFY(QTest::qWaitFor([&] { return !pane->prompt(); }, kWait));
    QCOMPARE(seen(*m_garage, "CreateKey"), creates);
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    answer(pane->prompt(), QStringLiteral("returned"));  // typed, then Return
    QVERIFY(QTest::qWaitFor([&] { return pane->createdSheet(); }, kWait));
    QCOMPARE(seen(*m_garage, "CreateKey"), creates + 1);
    QTest::keyClick(pane->createdSheet(), Qt::Key_Return);  // Done
    QVERIFY(QTest::qWaitFor([&] { return !pane->createdSheet(); }, kWait));
  }

  // A cluster of ten thousand nodes: the overview builds its cards a batch at a time (the rest
  // as the list scrolls or on "Show More Nodes"), never all at once.
  void overviewOfManyNodesIsBuiltLazily() {
    Json nodes = Json::array();
    // The ids are 32 hexadecimal digits padded with zeros, so they are unique and can be worked
    // out again: node 299 ends in "12b". The card checks at the end build their object names the
    // same way.
    for (int i = 0; i < 10000; ++i)
      nodes.push_back({{"id", QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toStdString()},
                       {"garageVersion", "v2.0.0"},
                       {"addr", "10.0.0.1:3901"},
                       {"hostname", "node-" + std::to_string(i)},
                       {"isUp", true},
                       {"draining", false}});
    // Replaces the fake's answer for this one endpoint until it is told otherwise, so the sheet
    // must be opened after this command.
    m_garage->command({{"do", "answer"},
                       {"endpoint", "GetClusterStatus"},
                       {"status", 200},
                       {"contentType", "application/json"},
                       {"body", Json{{"layoutVersion", 3}, {"nodes", nodes}}.dump()}});
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QTest::mouseClick(sheet.tabButton(QStringLiteral("overview")), Qt::LeftButton);
    auto* pane = qobject_cast<GarageOverviewPane*>(sheet.pane());
    QVERIFY(pane);
    QVERIFY(QTest::qWaitFor([&] { return pane->shownNodes() > 0; }, kWait));
    // Restored as soon as the nodes have arrived, so the following overview test gets the fake's
    // ordinary cluster even if a later check here fails.
    m_garage->command({{"do", "answer"}, {"endpoint", "GetClusterStatus"}});  // Garage's own again
    QCOMPARE(pane->model().status()->nodes.size(), 10000);
    QCOMPARE(pane->shownNodes(), GarageOverviewPane::kNodeBatch);
    // The cards' new page shows with the next turn of the event loop.
    QPushButton* more = nullptr;
    // The assignment sits inside the condition so that every retry looks the button up again, and
    // the pointer can be used after the macro succeeds.
    QTRY_VERIFY((more = named<QPushButton>(pane, QStringLiteral("moreNodes"))) &&
                more->isVisible());
    // 10000 nodes less the 100 already shown, so the text also fixes the batch size at 100.
    QCOMPARE(more->text(), QStringLiteral("Show More Nodes (9900 more)"));
    QTest::mouseClick(more, Qt::LeftButton);
    // Checked without a wait: the click builds the second batch before it returns.
    QCOMPARE(pane->shownNodes(), 2 * GarageOverviewPane::kNodeBatch);
    auto* area = pane->findChild<QScrollArea*>();
    // The scroll range is 0 until the new cards have been laid out. Moving to the maximum before
    // that would not change the value, so no further batch would be built.
    QVERIFY(QTest::qWaitFor([&] { return area->verticalScrollBar()->maximum() > 0; }, kWait));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCOMPARE(pane->shownNodes(), 3 * GarageOverviewPane::kNodeBatch);
    // Three batches cover the nodes 0 to 299, so the card of 299 must exist and that of 300 must
    // not.
    QVERIFY(named(pane, QStringLiteral("node:%1").arg(299, 32, 16, QLatin1Char('0'))));
    QVERIFY(!named(pane, QStringLiteral("node:%1").arg(300, 32, 16, QLatin1Char('0'))));
  }

  void overviewOfAVersion20Cluster() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QTest::mouseClick(sheet.tabButton(QStringLiteral("overview")), Qt::LeftButton);
    auto* pane = qobject_cast<GarageOverviewPane*>(sheet.pane());
    QVERIFY(pane);
    // Ends on an error as well as on success, so a failed load is reported at once with its
    // message by the check below, not as a timeout.
    QVERIFY(QTest::qWaitFor(
        [&] { return pane->model().status().has_value() || pane->model().error().has_value(); },
        kWait));
    QVERIFY2(!pane->model().error(), qPrintable(pane->model().error().value_or(QString())));
    QVERIFY(QTest::qWaitFor([&] { return named<QLabel>(pane, QStringLiteral("status")); }, kWait));
    QCOMPARE(named<QLabel>(pane, QStringLiteral("status"))->text(), QStringLiteral("Healthy"));
    // Read only after the status label has appeared, because the health has to be loaded before it
    // can be dereferenced.
    QCOMPARE(pane->model().health()->storageNodesUp, 1);  // read from storageNodesOk
    QVERIFY(!pane->model().status()->nodes.isEmpty());
  }
};

// Supplies a `main` with a QApplication, which the widgets and the clipboard need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(GarageViewsTest)
#include "GarageViewsTest.moc"
