// The connection editor sheet against the real engine and an `rclone serve sftp` peer: a new SFTP
// connection is tested (a wrong password shows the library's own words, the right one
// "Connected."), saved, listed and selected; editing it again without retyping the password keeps
// the stored one, and a duplicate takes it over. A save finishes after its sheet is gone. The
// picker and its keys, Escape, the R2 account field that takes a pasted endpoint, and the rows of
// suggestions, pickers and switches.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Client/Empty.h"
#include "Editor/EditorModel.h"
#include "Client/Api/Connections.h"
#include "Records/Hello.h"
#include "Views/Editor/ConnectionEditorView.h"
#include "Views/Editor/EditorForm.h"
#include "Views/Editor/PresetCard.h"
#include "Actions/tests/Peers.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"
#include "Stores/SidebarStore.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Returns null while the form has no such row, so tests use it both to wait for a field and to
// check that one is absent.
QLineEdit* lineEdit(ConnectionEditorView& view, const QString& name) {
  return view.findChild<QLineEdit*>(name);
}

// Types into a field as a user would: select what is there, then type (or erase).
void retype(QLineEdit* edit, const QString& text) {
  // A failed QVERIFY leaves only this helper: the failure is recorded, but the calling test goes
  // on to its next line.
  QVERIFY(edit);
  edit->setFocus();
  edit->selectAll();
  // Typing an empty string would send no keys and leave the selected text in place, so Backspace
  // erases it.
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Backspace);
  else
    QTest::keyClicks(edit, text);
}

// Returns a copy of the first record with this name, which stays usable when the store's list
// changes later.
std::optional<ConnectionItem> named(EditorParts& s, const QString& name) {
  for (const ConnectionItem& c : s.connections().records())
    if (c.name == name) return c;
  return std::nullopt;
}

// Whether the saved connection itself (its stored options and secrets) connects.
bool storedConnects(EditorParts& s, const QString& id) {
  // Only the ID is filled in, with no options or password from a form, so a success rests on what
  // was saved.
  api::connections::SaveParams r;
  r.connection = id;
  Capture<OK> capture;
  api::connections::test(s.engine(), r, &s.engine(), capture.sink());
  // The reply is read only after the wait succeeds; no reply within 60 seconds counts as not
  // connecting.
  return capture.wait(60000) && capture.reply().ok();
}

void fillSftp(ConnectionEditorView& view, quint16 port, const QString& pass) {
  // The form needn't exist right after the card's click, so the host field is polled for before
  // anything is typed.
  QTRY_VERIFY_WITH_TIMEOUT(lineEdit(view, "field:host"), 10000);
  retype(lineEdit(view, "name"), QStringLiteral("Peer"));
  retype(lineEdit(view, "field:host"), QStringLiteral("127.0.0.1"));
  retype(lineEdit(view, "field:port"), QString::number(port));
  retype(lineEdit(view, "field:user"), QStringLiteral("alice"));
  retype(lineEdit(view, "field:known_hosts_file"), QString());  // the peer's host key is new
  retype(lineEdit(view, "field:pass"), pass);
}

}  // namespace

// Each test builds its own engine, EditorParts and views, so none relies on connections another
// one made. Nearly all answers come later through the event loop, hence the QTRY macros, which
// keep it running while they poll; a plain QVERIFY or QCOMPARE is for what must already hold.
class ConnectionEditorViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this once, before the first test creates an engine.
  void initTestCase() { pinEnvironment(); }

  void createTestSaveAndEditAnSftpConnection() {
    // Locals are destroyed in reverse order: the views go before the EditorParts whose services
    // they were given, and the engine goes last. Keep this order of declarations.
    RealEngine engine;
    SftpPeer peer(SftpOptions{.user = QStringLiteral("alice"), .pass = QStringLiteral("s3cret")});
    QVERIFY2(peer.up(), qPrintable(peer.error()));
    EditorParts t;
    EditorParts& s = t;
    // The picker has a card for each preset, so the presets must be here before the view is made
    // and a card looked up.
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);

    ConnectionEditorView view(s.editorServices(), EditorTarget::newConnection());
    // The spy is connected before the sheet is shown, so no closed signal can be missed and the
    // count is exact.
    QSignalSpy closed(&view, &ConnectionEditorView::closed);
    view.show();
    auto* card = view.findChild<PresetCard*>(QStringLiteral("card:sftp"));
    QVERIFY(card);
    QTest::mouseClick(card, Qt::LeftButton);
    fillSftp(view, peer.port(), QStringLiteral("wrong"));
    auto* primary = view.findChild<QPushButton*>(QStringLiteral("primary"));
    QCOMPARE(primary->text(), QStringLiteral("Add Connection"));

    // A wrong password: the library's own words.
    view.test();
    // The fresh model has no result yet, so has_value() is enough to tell that this first test
    // ended.
    QTRY_VERIFY_WITH_TIMEOUT(view.model().testResult().has_value(), 60000);
    QVERIFY(!view.model().testResult()->ok);
    auto* result = view.findChild<QLabel*>(QStringLiteral("testResult"));
    QVERIFY(result->text().contains(QStringLiteral("unable to authenticate")));
    QCOMPARE(result->text(), view.model().testResult()->message);

    // The right one.
    retype(lineEdit(view, "field:pass"), QStringLiteral("s3cret"));
    view.test();
    // Waits for the new text rather than for a result, since the failed result of the first test
    // could still satisfy has_value().
    QTRY_COMPARE_WITH_TIMEOUT(result->text(), QStringLiteral("Connected."), 60000);
    // The success text alone doesn't show that the model is idle; waiting for it keeps the test
    // run and the save from overlapping.
    QTRY_VERIFY_WITH_TIMEOUT(!view.model().working(), 30000);

    // Save: listed, selected, the sheet closed.
    QTest::mouseClick(primary, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 60000);
    const auto saved = named(s, QStringLiteral("Peer"));
    QVERIFY(saved);
    // The record lists only the names of its secrets. Together with the check on the options
    // below, this shows that the password is known to be stored but isn't among the plain options.
    QCOMPARE(saved->secrets.value_or(QStringList{}), QStringList{"pass"});
    QCOMPARE(saved->options->value("host"), QStringLiteral("127.0.0.1"));
    QVERIFY(!saved->options->contains("pass"));
    QCOMPARE(s.session().selection(),
             std::optional<SidebarItem>(SidebarItem::connection(saved->id)));
    QVERIFY(storedConnects(s, saved->id));

    // Edit without retyping the password: shown only as stored; test and save keep it.
    ConnectionEditorView edit(s.editorServices(), EditorTarget::edit(*saved));
    QSignalSpy editClosed(&edit, &ConnectionEditorView::closed);
    edit.show();
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit(edit, "field:pass"), 30000);
    QLineEdit* pass = lineEdit(edit, "field:pass");
    // The stored password is never put into the field; the placeholder and the clear button are
    // the signs that one exists. An untouched empty field therefore has to mean "keep it".
    QVERIFY(pass->text().isEmpty());
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QCOMPARE(pass->placeholderText(), QStringLiteral("Saved in keyring"));
    QVERIFY(edit.findChild<QPushButton*>(QStringLiteral("clear:pass")));
    QCOMPARE(edit.findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Edit Peer"));
    retype(lineEdit(edit, "name"), QStringLiteral("Peer 2"));
    edit.test();
    QTRY_VERIFY_WITH_TIMEOUT(edit.model().testResult().has_value(), 60000);
    QCOMPARE(edit.model().testResult()->message, QStringLiteral("Connected."));
    QTest::mouseClick(edit.findChild<QPushButton*>(QStringLiteral("primary")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(editClosed.count(), 1, 60000);
    // Looked up by ID because the name has changed; finding it under the old ID shows that the
    // edit renamed the record instead of adding another.
    const auto again = s.connections().connection(saved->id);
    QVERIFY(again);
    QCOMPARE(again->name, QStringLiteral("Peer 2"));
    QCOMPARE(again->secrets.value_or(QStringList{}), QStringList{"pass"});
    QVERIFY(storedConnects(s, saved->id));

    // Duplicate: the copy is tested with the original's stored password and takes it over.
    ConnectionEditorView dup(s.editorServices(), EditorTarget::duplicate(*again));
    QSignalSpy dupClosed(&dup, &ConnectionEditorView::closed);
    dup.show();
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit(dup, "field:pass"), 30000);
    QCOMPARE(lineEdit(dup, "name")->text(), QStringLiteral("Peer 2 copy"));
    // The copy has no stored secret of its own yet, so its form shows neither the placeholder nor
    // the clear button that the edit form had.
    QVERIFY(lineEdit(dup, "field:pass")->placeholderText().isEmpty());
    QVERIFY(!dup.findChild<QPushButton*>(QStringLiteral("clear:pass")));
    dup.test();
    QTRY_VERIFY_WITH_TIMEOUT(dup.model().testResult().has_value(), 60000);
    QCOMPARE(dup.model().testResult()->message, QStringLiteral("Connected."));
    dup.save();
    QTRY_COMPARE_WITH_TIMEOUT(dupClosed.count(), 1, 60000);
    const auto copy = named(s, QStringLiteral("Peer 2 copy"));
    // A new ID shows that the duplicate is a separate record and the original wasn't overwritten.
    QVERIFY(copy && copy->id != saved->id);
    QCOMPARE(copy->secrets.value_or(QStringList{}), QStringList{"pass"});
    QVERIFY(storedConnects(s, copy->id));
  }

  void aSaveFinishesAfterItsSheetIsGone() {
    RealEngine engine;
    SftpPeer peer(SftpOptions{.user = QStringLiteral("alice"), .pass = QStringLiteral("pw")});
    QVERIFY2(peer.up(), qPrintable(peer.error()));
    EditorParts t;
    EditorParts& s = t;
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);
    // Made on the heap so that the test can destroy it in the middle of the save.
    auto* view = new ConnectionEditorView(s.editorServices(), EditorTarget::newConnection());
    view->show();
    QTest::mouseClick(view->findChild<PresetCard*>(QStringLiteral("card:sftp")), Qt::LeftButton);
    fillSftp(*view, peer.port(), QStringLiteral("pw"));
    view->save();
    // Proves that the save is still under way. No event loop runs between this check and the
    // delete, so the sheet really goes before the save ends.
    QVERIFY(view->model().working());
    delete view;
    QTRY_VERIFY_WITH_TIMEOUT(named(s, QStringLiteral("Peer")).has_value(), 60000);
    const QString id = named(s, QStringLiteral("Peer"))->id;
    // The selection may follow the listing a little later, so it gets a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(s.session().selection(),
                              std::optional<SidebarItem>(SidebarItem::connection(id)), 60000);
    QVERIFY(storedConnects(s, id));
  }

  // The S3 form, the widest, fits the sheet's fixed size: nothing reaches past the scrolled
  // area's right edge (long choices are elided, long rows wrap), and the form scrolls instead.
  // Labels start with a capital ("Provider"). An emptied SFTP known-hosts field says host keys
  // aren't checked rather than naming a file that isn't read.
  void formsFitTheSheetAndSayWhatAnEmptyFieldMeans() {
    RealEngine engine;
    EditorParts t;
    EditorParts& s = t;
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);
    ConnectionEditorView view(s.editorServices(), EditorTarget::newConnection());
    view.show();
    // Positions and isVisible() mean something only once the window is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.findChild<PresetCard*>(QStringLiteral("card:s3")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        lineEdit(view, "field:endpoint") && lineEdit(view, "field:endpoint")->isVisible(), 30000);
    QCOMPARE(view.size(), QSize(560, 600));
    auto* form = view.findChild<EditorForm*>();
    QScrollArea* scroll = nullptr;
    // Climbs from the form through its parents to the first scroll area. If there is no form the
    // loop doesn't run, and the check below fails on the null scroll.
    for (QWidget* w = form; w && !scroll; w = w->parentWidget())
      scroll = qobject_cast<QScrollArea*>(w);
    QVERIFY(scroll);
    QTRY_VERIFY(form->width() <= scroll->viewport()->width());
    QStringList past, labels;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      // Each widget's corner is mapped into the viewport, so nested widgets are all measured
      // against the same edge.
      const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
      // QRect::right() is the last column inside, x + width - 1. In a viewport 500 wide, a widget
      // at 100 with width 400 ends at 499 and fits; with width 401 it ends at 500 and is listed.
      if (at.right() >= scroll->viewport()->width())
        past << w->objectName() + QLatin1Char(':') +
                    QString::fromLatin1(w->metaObject()->className());
      if (auto* label = qobject_cast<QLabel*>(w)) labels << label->text();
    }
    // Guards against an empty pass: with hardly any visible widgets, the list of overflows would
    // be empty too.
    QVERIFY(labels.size() > 4);
    QVERIFY2(past.isEmpty(), qPrintable(past.join(QStringLiteral(", "))));
    QVERIFY2(labels.contains(QStringLiteral("Provider *")), qPrintable(labels.join(" | ")));
    // Either the form is higher than the viewport, or there must be nothing to scroll.
    QVERIFY(form->height() > scroll->viewport()->height() ||
            scroll->verticalScrollBar()->maximum() == 0);

    ConnectionEditorView sftp(s.editorServices(), EditorTarget::newConnection());
    sftp.show();
    QTest::mouseClick(sftp.findChild<PresetCard*>(QStringLiteral("card:sftp")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit(sftp, "field:known_hosts_file"), 30000);
    QLineEdit* knownHosts = lineEdit(sftp, "field:known_hosts_file");
    retype(knownHosts, QString());
    QCOMPARE(knownHosts->placeholderText(), QStringLiteral("Not checked"));
  }

  // Path-style addressing is offered under "Show advanced options" once an endpoint is typed.
  void s3PathStyleFollowsTheEndpoint() {
    RealEngine engine;
    EditorParts t;
    EditorParts& s = t;
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);
    ConnectionEditorView view(s.editorServices(), EditorTarget::newConnection());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.findChild<PresetCard*>(QStringLiteral("card:s3")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit(view, "field:endpoint"), 30000);
    // Looked up anew on each call, because the box is absent at first and appears only after the
    // endpoint is typed.
    auto advanced = [&] { return view.findChild<QCheckBox*>(QStringLiteral("showAdvanced")); };
    QVERIFY(!advanced());
    retype(lineEdit(view, "field:endpoint"), QStringLiteral("http://127.0.0.1:9000"));
    QTRY_VERIFY(advanced() && advanced()->isVisible());
    // The text must survive the change of rows that typing it set off.
    QTRY_COMPARE(lineEdit(view, "field:endpoint")->text(), QStringLiteral("http://127.0.0.1:9000"));
    // Clicks near the left edge, on the box itself: a check box reacts only over its indicator and
    // label, and the middle of a wide row may lie outside both.
    QTest::mouseClick(advanced(), Qt::LeftButton, {}, QPoint(8, advanced()->height() / 2));
    QTRY_VERIFY(view.findChild<QCheckBox*>(QStringLiteral("field:force_path_style")));
    auto* pathStyle = view.findChild<QCheckBox*>(QStringLiteral("field:force_path_style"));
    QCOMPARE(pathStyle->text(), QStringLiteral("Path-style addressing"));
    QVERIFY(!pathStyle->isChecked());
    retype(lineEdit(view, "field:endpoint"), QString());
    // Erasing the endpoint takes the row away again, even with the advanced options still switched
    // on.
    QTRY_VERIFY(!view.findChild<QCheckBox*>(QStringLiteral("field:force_path_style")));
  }

  void pickerEscapeAndR2Account() {
    RealEngine engine;
    EditorParts t;
    EditorParts& s = t;
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().presets().has_value(), 60000);
    ConnectionEditorView view(s.editorServices(), EditorTarget::newConnection());
    QSignalSpy closed(&view, &ConnectionEditorView::closed);
    view.show();
    const auto cards = view.findChildren<PresetCard*>();
    // The extra card is "card:other", which stands for no preset of the engine's list.
    QCOMPARE(cards.size(), s.connections().presets()->presets.size() + 1);
    QVERIFY(view.findChild<PresetCard*>(QStringLiteral("card:other")));
    QCOMPARE(view.findChild<PresetCard*>(QStringLiteral("card:r2"))->accessibleName(),
             QStringLiteral("Cloudflare R2"));

    // The keyboard reaches the cards: Return chooses one.
    auto* r2 = view.findChild<PresetCard*>(QStringLiteral("card:r2"));
    r2->setFocus();
    QTest::keyClick(r2, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit(view, "accountID"), 30000);
    QCOMPARE(view.model().preset()->id, QStringLiteral("r2"));
    QVERIFY(lineEdit(view, "field:cloudflare_api_token"));
    // The API token is the sign-in shown first, so the key fields must be absent until the other
    // mode is clicked.
    QVERIFY(!lineEdit(view, "field:access_key_id"));
    retype(lineEdit(view, "accountID"),
           QStringLiteral("https://0123456789ABCDEF0123456789ABCDEF.r2.cloudflarestorage.com"));
    // Compared without waiting: by the last key, the field has already cut the scheme and host
    // away and made the 32 digits lower case.
    QCOMPARE(lineEdit(view, "accountID")->text(),
             QStringLiteral("0123456789abcdef0123456789abcdef"));
    // The keys sign-in shows the key fields instead.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("r2mode:keys")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(lineEdit(view, "field:access_key_id"), 30000);
    QVERIFY(!lineEdit(view, "accountID"));

    // The rows of a form: a 75-choice field suggests its first 60, a required exclusive choice has
    // no empty entry, a switch starts from its default.
    Preset form;
    form.id = QStringLiteral("fixture");
    form.label = QStringLiteral("Fixture");
    Field region{QStringLiteral("region"), QStringLiteral("Region"), {}, QStringLiteral("choice")};
    region.choices = QList<Choice>{};
    // The choices run from r0 to r74, so the first 60 end with r59, the action at index 59
    // triggered below.
    for (int i = 0; i < 75; ++i) region.choices->append({QStringLiteral("r%1").arg(i), {}, {}});
    Field tier{QStringLiteral("tier"), QStringLiteral("Tier"), {}, QStringLiteral("choice"), true};
    tier.exclusive = true;
    tier.choices = QList<Choice>{{QStringLiteral("hot"), {}, {}}, {QStringLiteral("cold"), {}, {}}};
    Field flag{QStringLiteral("flag"), QStringLiteral("Flag"), {}, QStringLiteral("bool")};
    flag.defaultValue = QStringLiteral("true");
    form.fields = {region, tier, flag};
    // Leaves the R2 form, then hands the made-up preset straight to the model, since no card
    // exists for it.
    view.model().back();
    view.model().choose(form);
    QTRY_VERIFY_WITH_TIMEOUT(view.findChild<QToolButton*>(QStringLiteral("suggestions:region")),
                             30000);
    QMenu* menu = view.findChild<QToolButton*>(QStringLiteral("suggestions:region"))->menu();
    QCOMPARE(menu->actions().size(), 60);
    menu->actions().at(59)->trigger();
    QCOMPARE(lineEdit(view, "field:region")->text(), QStringLiteral("r59"));
    auto* tiers = view.findChild<QComboBox*>(QStringLiteral("field:tier"));
    QCOMPARE(tiers->count(), 2);
    QCOMPARE(tiers->itemText(0), QStringLiteral("hot"));
    // An index of -1 keeps a required choice visibly open instead of silently taking "hot".
    QCOMPARE(tiers->currentIndex(), -1);  // nothing chosen yet
    QVERIFY(view.findChild<QCheckBox*>(QStringLiteral("field:flag"))->isChecked());

    // Sent to the sheet itself, not to a field, and expected to close it although a form is open.
    QTest::keyClick(&view, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 30000);
    QVERIFY(!view.isVisible());
  }
};

// Supplies main() with a QApplication, which widgets need; the .moc include is required because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ConnectionEditorViewTest)
#include "ConnectionEditorViewTest.moc"
