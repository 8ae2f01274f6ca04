// editor_screenshot <folder>: pictures of the connection editor against the real engine, in a
// throw-away data folder:
//   editor-picker.png       the provider picker of a new connection
//   editor-sftp.png         a saved SFTP connection's form, its password stored
//   editor-s3.png           the whole S3 form, as it scrolls inside the sheet
//   editor-r2-token.png     the R2 sign-in with an account ID and an API token entered
//   editor-test-failed.png  the library's error after a test with a wrong password
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "Editor/EditorModel.h"
#include "Views/Editor/ConnectionEditorView.h"
#include "Views/Editor/EditorForm.h"
#include "Views/Editor/PresetCard.h"
#include "Actions/tests/Peers.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

bool fail(const char* what) {
  std::fprintf(stderr, "editor_screenshot: %s\n", what);
  return false;
}

void type(QWidget* view, const QString& name, const QString& text) {
  auto* edit = view->findChild<QLineEdit*>(name);
  if (!edit) return;
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Backspace);
  else
    QTest::keyClicks(edit, text);
}

bool save(QWidget* view, const QString& path) {
  view->raise();
  view->activateWindow();
  QTest::qWait(300);
  if (!view->grab().save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

void pick(ConnectionEditorView& view, const QString& card) {
  if (auto* c = view.findChild<PresetCard*>(QStringLiteral("card:") + card))
    QTest::mouseClick(c, Qt::LeftButton);
  QTest::qWait(100);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return fail("usage: editor_screenshot <folder>"), 2;
  const QDir out(QString::fromLocal8Bit(argv[1]));
  test::RealEngine engine;
  test::SftpPeer peer(
      test::SftpOptions{.user = QStringLiteral("alice"), .pass = QStringLiteral("s3cret")});
  if (!peer.up()) return fail("the sftp peer didn't start"), 1;
  test::EditorParts state;
  if (!QTest::qWaitFor([&] { return state.connections().presets().has_value(); }, 60000))
    return fail("the engine sent no presets"), 1;

  {  // The picker.
    ConnectionEditorView view(state.editorServices(), EditorTarget::newConnection());
    view.show();
    if (!save(&view, out.filePath(QStringLiteral("editor-picker.png")))) return 1;
  }

  {  // A failed test: the library's words.
    ConnectionEditorView view(state.editorServices(), EditorTarget::newConnection());
    view.show();
    pick(view, QStringLiteral("sftp"));
    type(&view, QStringLiteral("name"), QStringLiteral("Build server"));
    type(&view, QStringLiteral("field:host"), QStringLiteral("127.0.0.1"));
    type(&view, QStringLiteral("field:port"), QString::number(peer.port()));
    type(&view, QStringLiteral("field:user"), QStringLiteral("alice"));
    type(&view, QStringLiteral("field:known_hosts_file"), QString());
    type(&view, QStringLiteral("field:pass"), QStringLiteral("not-the-password"));
    view.test();
    if (!QTest::qWaitFor([&] { return view.model().testResult().has_value(); }, 60000))
      return fail("the test didn't end"), 1;
    if (!save(&view, out.filePath(QStringLiteral("editor-test-failed.png")))) return 1;

    // Saved with the right password, then opened for editing: the password shows as stored.
    type(&view, QStringLiteral("field:pass"), QStringLiteral("s3cret"));
    view.save();
    if (!QTest::qWaitFor([&] { return !view.isVisible(); }, 60000))
      return fail("the save didn't end"), 1;
  }
  std::optional<ConnectionItem> saved;
  for (const ConnectionItem& c : state.connections().records())
    if (c.name == QLatin1String("Build server")) saved = c;
  if (!saved) return fail("the saved connection isn't listed"), 1;
  {
    ConnectionEditorView view(state.editorServices(), EditorTarget::edit(*saved));
    view.show();
    if (!save(&view, out.filePath(QStringLiteral("editor-sftp.png")))) return 1;
  }

  {  // The whole S3 form as it scrolls inside the sheet: nothing cut at its right edge.
    ConnectionEditorView view(state.editorServices(), EditorTarget::newConnection());
    view.show();
    pick(view, QStringLiteral("s3"));
    type(&view, QStringLiteral("name"), QStringLiteral("Media bucket"));
    auto* form = view.findChild<EditorForm*>();
    if (!form) return fail("no S3 form"), 1;
    view.raise();
    view.activateWindow();
    QTest::qWait(300);
    if (!form->grab().save(out.filePath(QStringLiteral("editor-s3.png"))))
      return fail("a picture couldn't be written"), 1;
    std::printf("saved %s\n", qPrintable(out.filePath(QStringLiteral("editor-s3.png"))));
  }

  {  // R2 with an API token: an endpoint pasted into the account field leaves the bare ID.
    ConnectionEditorView view(state.editorServices(), EditorTarget::newConnection());
    view.show();
    pick(view, QStringLiteral("r2"));
    QTest::qWait(100);
    type(&view, QStringLiteral("accountID"),
         QStringLiteral("https://3F1C9A07B2D84E6F9A0C1D2E3F405162.r2.cloudflarestorage.com"));
    type(&view, QStringLiteral("field:cloudflare_api_token"),
         QStringLiteral("r2-token-pasted-here"));
    if (!save(&view, out.filePath(QStringLiteral("editor-r2-token.png")))) return 1;
  }
  return 0;
}
