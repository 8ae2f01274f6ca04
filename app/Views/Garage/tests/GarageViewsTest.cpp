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
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Client/Api/Connections.h"
#include "Client/Engine.h"
#include "Views/Browser/BrowserAreas.h"
#include "Views/Garage/GarageAdminView.h"
#include "Views/Garage/GarageBucketsPane.h"
#include "Views/Garage/GarageKeysPane.h"
#include "Views/Garage/GarageOverviewPane.h"
#include "Views/Shell/Areas.h"
#include "Views/Widgets/CopyButton.h"
#include "testsupport/TestPeer.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

constexpr int kWait = 60000;

template <class T = QWidget>
T* named(QWidget* root, const QString& name) {
  return root ? root->findChild<T*>(name) : nullptr;
}

void clickRow(QListView* list, const QString& text) {
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex index = list->model()->index(row, 0);
    if (index.data().toString() == text) {
      list->scrollTo(index);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
      return;
    }
  }
  QFAIL(qPrintable(QStringLiteral("no row ") + text));
}

QStringList rows(QListView* list) {
  QStringList out;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    out << list->model()->index(row, 0).data().toString();
  return out;
}

// Types into a prompt's field and presses Return.
void answer(TextPrompt* prompt, const QString& text) {
  QVERIFY(prompt);
  QTest::keyClicks(prompt->field(), text);
  QTest::keyClick(prompt->field(), Qt::Key_Return);
}

// The glyph a list draws before its current row, selected: every pixel it paints (its faint
// antialiased edge aside) is in the palette's selected text colour.
bool glyphInSelectionText(QListView* list) {
  const QIcon icon = list->currentIndex().data(Qt::DecorationRole).value<QIcon>();
  const QImage drawn = icon.pixmap(QSize(16, 16), QIcon::Selected).toImage();
  const QColor want = list->palette().color(QPalette::HighlightedText);
  int painted = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor pixel = drawn.pixelColor(x, y);
      if (pixel.alpha() < 128) continue;
      ++painted;
      if (qAbs(pixel.red() - want.red()) > 8 || qAbs(pixel.green() - want.green()) > 8 ||
          qAbs(pixel.blue() - want.blue()) > 8)
        return false;
    }
  return painted > 0;
}

int seen(TestPeer& garage, const char* endpoint) {
  return garage.command({{"do", "count"}, {"endpoint", endpoint}}).get<int>();
}

}  // namespace

class GarageViewsTest : public QObject {
  Q_OBJECT

  RealEngine* m_real = nullptr;
  TestPeer* m_garage = nullptr;
  Engine* m_engine = nullptr;
  ConnectionItem m_connection;

 private Q_SLOTS:
  void initTestCase() {
    pinEnvironment();
    m_garage = new TestPeer(QStringLiteral("garage"));
    QVERIFY2(m_garage->error().isEmpty(), qPrintable(m_garage->error()));
    m_real = new RealEngine;
    m_engine = new Engine;
    api::connections::SaveParams form;
    form.name = QStringLiteral("Cluster");
    form.preset = QStringLiteral("garage");
    form.backend = QStringLiteral("s3");
    form.values = {{QStringLiteral("endpoint"), QStringLiteral("http://127.0.0.1:9")},
                   {QStringLiteral("region"), QStringLiteral("garage")},
                   {QStringLiteral("garage_admin_url"), m_garage->value("endpoint")},
                   {QStringLiteral("garage_admin_token"), m_garage->value("token")}};
    Capture<api::connections::Saved> saved;
    api::connections::save(*m_engine, form, nullptr, saved.sink());
    QVERIFY(saved.wait(kWait));
    if (!saved.reply().ok()) QFAIL(qPrintable(saved.reply().error().description()));
    Capture<ConnectionList> listed;
    api::connections::list(*m_engine, nullptr, listed.sink());
    QVERIFY(listed.wait(kWait) && listed.reply().ok());
    for (const ConnectionItem& c : listed.reply().value().connections)
      if (c.id == saved.reply().value().id) m_connection = c;
    QCOMPARE(m_connection.admin, std::optional<QString>(QStringLiteral("garage")));
    QVERIFY(!m_garage->command({{"do", "addBucket"}, {"alias", "photos"}}).is_null());
    m_garage->command({{"do", "addKey"}, {"name", "web"}, {"id", "GK0web"}});
  }
  void cleanupTestCase() {
    delete m_engine;
    delete m_real;
    delete m_garage;
  }

  void theAreaServesGarage() {
    QVERIFY(applicationAreas().serves(BrowserCommand::Garage));
    QCOMPARE(GarageAdminView::caption(QStringLiteral("vantrel")),
             QStringLiteral("Run by Vantrel on this computer"));
    QCOMPARE(GarageAdminView::caption(QStringLiteral("dodezazav")),
             QStringLiteral("Run by DodezazAV on this computer, managed through vantreldb"));
    QCOMPARE(GarageAdminView::caption(QStringLiteral("Vantrel")), QStringLiteral("Admin API"));
  }

  void bucketsEndToEnd() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QVERIFY(sheet.tabButton(QStringLiteral("buckets"))->isChecked());
    auto* pane = qobject_cast<GarageBucketsPane*>(sheet.pane());
    QVERIFY(pane);
    QVERIFY(QTest::qWaitFor([&] { return pane->form(); }, kWait));
    QCOMPARE(rows(pane->list()), QStringList{QStringLiteral("photos")});

    // New bucket, its name typed with spaces around it.
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    answer(pane->prompt(), QStringLiteral("  media "));
    QVERIFY(
        QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("name:media")); }, kWait));
    QCOMPARE(rows(pane->list()), (QStringList{QStringLiteral("media"), QStringLiteral("photos")}));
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
    web->trigger();
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto* read = named<QCheckBox>(pane->form(), QStringLiteral("key:GK0web:read"));
          auto* write = named<QCheckBox>(pane->form(), QStringLiteral("key:GK0web:write"));
          return read && write && read->isChecked() && write->isChecked();
        },
        kWait));
    QVERIFY(!named<QCheckBox>(pane->form(), QStringLiteral("key:GK0web:owner"))->isChecked());

    // An unreadable quota: a local error, nothing sent.
    const int updates = seen(*m_garage, "UpdateBucket");
    auto* size = named<QLineEdit>(pane->form(), QStringLiteral("maxSize"));
    QTest::keyClicks(size, QStringLiteral("1,5"));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveQuotas")),
                      Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return named<QLabel>(pane->form(), QStringLiteral("error")); },
                            kWait));
    QVERIFY(named<QLabel>(pane->form(), QStringLiteral("error"))->text().contains("Max size (GB)"));
    // A quota of 1.5 GB.
    size = named<QLineEdit>(pane->form(), QStringLiteral("maxSize"));
    QCOMPARE(size->text(), QStringLiteral("1,5"));  // what was typed stays
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("1.5"));
    QTest::mouseClick(named<QPushButton>(pane->form(), QStringLiteral("saveQuotas")),
                      Qt::LeftButton);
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
    QTest::mouseClick(website, Qt::LeftButton, {}, QPoint(8, website->height() / 2));
    QVERIFY2(QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("index")); }, kWait),
             qPrintable(pane->model().error().value_or(QStringLiteral("no error"))));
    QCOMPARE(named<QLineEdit>(pane->form(), QStringLiteral("index"))->text(),
             QStringLiteral("index.html"));
    QVERIFY(named<QCheckBox>(pane->form(), QStringLiteral("website"))->isChecked());

    // Another bucket's form; switching tabs and back loads again and selects the first.
    clickRow(pane->list(), QStringLiteral("photos"));
    QVERIFY(
        QTest::qWaitFor([&] { return named(pane->form(), QStringLiteral("name:photos")); }, kWait));
    QVERIFY(glyphInSelectionText(pane->list()));
    QTest::mouseClick(sheet.tabButton(QStringLiteral("keys")), Qt::LeftButton);
    QTest::mouseClick(sheet.tabButton(QStringLiteral("buckets")), Qt::LeftButton);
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
    auto* secret = named<QLabel>(created, QStringLiteral("Secret access key"));
    QVERIFY(secret && !secret->text().isEmpty());
    auto* copy = named<CopyButton>(created, QString());
    QList<CopyButton*> copies = created->findChildren<CopyButton*>();
    QCOMPARE(copies.size(), 2);
    QVERIFY(!copies[0]->secret() && copies[1]->secret());
    Q_UNUSED(copy);
    QTest::mouseClick(copies[1], Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), secret->text());
    QTest::mouseClick(created->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !pane->createdSheet(); }, kWait));
    QVERIFY(!pane->model().created());
    QVERIFY(QTest::qWaitFor([&] { return rows(pane->list()).contains(QStringLiteral("deploy")); },
                            kWait));
    QVERIFY(QTest::qWaitFor(
        [&] {
          return pane->model().formEnabled() &&
                 pane->model().info()->name == QLatin1String("deploy");
        },
        kWait));

    // Garage answering CreateKey without the secret: one GetKeyInfo fetches it.
    m_garage->command({{"do", "createKeyWithoutSecret"}, {"on", true}});
    QTest::mouseClick(pane->newButton(), Qt::LeftButton);
    answer(pane->prompt(), QStringLiteral("ci"));
    QVERIFY(QTest::qWaitFor([&] { return pane->createdSheet(); }, kWait));
    auto* fetched = named<QLabel>(pane->createdSheet(), QStringLiteral("Secret access key"));
    QVERIFY(fetched && !fetched->text().isEmpty());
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
    garage::GKeySummary web;
    for (const garage::GKeySummary& k : pane->model().keys())
      if (k.name == QLatin1String("web")) web = k;
    std::unique_ptr<QMenu> menu(pane->menuFor(web));
    QVERIFY(!action(menu.get(), "Can Create Buckets"));  // offered only for the key shown
    action(menu.get(), "Copy Access Key ID")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GK0web"));
    action(menu.get(), "Rename…")->trigger();
    QCOMPARE(pane->prompt()->field()->text(), QStringLiteral("web"));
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

  void overviewOfAVersion20Cluster() {
    GarageAdminView sheet(*m_engine, m_connection);
    sheet.show();
    QTest::mouseClick(sheet.tabButton(QStringLiteral("overview")), Qt::LeftButton);
    auto* pane = qobject_cast<GarageOverviewPane*>(sheet.pane());
    QVERIFY(pane);
    QVERIFY(QTest::qWaitFor(
        [&] { return pane->model().status().has_value() || pane->model().error().has_value(); },
        kWait));
    QVERIFY2(!pane->model().error(), qPrintable(pane->model().error().value_or(QString())));
    QVERIFY(QTest::qWaitFor([&] { return named<QLabel>(pane, QStringLiteral("status")); }, kWait));
    QCOMPARE(named<QLabel>(pane, QStringLiteral("status"))->text(), QStringLiteral("Healthy"));
    QCOMPARE(pane->model().health()->storageNodesUp, 1);  // read from storageNodesOk
    QVERIFY(!pane->model().status()->nodes.isEmpty());
  }
};

QTEST_MAIN(GarageViewsTest)
#include "GarageViewsTest.moc"
