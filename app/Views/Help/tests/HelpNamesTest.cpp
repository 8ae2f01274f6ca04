// The help pages name what the application shows: every name a page writes in bold is the text of
// a menu item, a button, a toolbar command or a settings label of the running application (keys
// such as Ctrl+N and a short list of other words aside), so a page can't promise a command that
// isn't there. The same holds for the first cells of the tables that list fields, settings,
// buttons and tabs; and a message a page quotes is one the application or its engine writes (or
// one of the storage library's own texts that reach the user unchanged).
#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include "Actions/ItemMenu.h"
#include "Admin/StorageAdminAreaRule.h"
#include "Help/HelpLibrary.h"
#include "Sidebar/SidebarMenus.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/StorageAdminView.h"
#include "Views/Editor/ConnectionEditorView.h"
#include "Views/Editor/PresetCard.h"
#include "Views/Jobs/JobEditorSheet.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/MainWindow.h"
#include "Views/Shell/TrayMenu.h"
#include "Views/Shell/VantrelFSApp.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Bold words that are no command, button or setting of their own.
const QStringList kAllowed = {
    // Places and screens as the sidebar lists them.
    QStringLiteral("This Computer"), QStringLiteral("Connections"), QStringLiteral("Activity"),
    QStringLiteral("Sync Jobs"), QStringLiteral("Transfers"),
    // The remotes' own file and the keyring's name.
    QStringLiteral("rclone.conf"), QStringLiteral("keyring"),
    // A transfer row's own buttons, which its delegate draws.
    QStringLiteral("Pause"), QStringLiteral("Resume"), QStringLiteral("Retry")};

// Texts of the storage library that reach the user as they stand, which the help may quote.
const QStringList kLibraryTexts = {QStringLiteral("knownhosts: key is unknown"),
                                   QStringLiteral("knownhosts: key mismatch")};

// The tables whose first column names what the application shows, by their first heading.
// (The bucket settings sheet builds its tabs once the bucket has loaded, so tab tables aren't
// among them.)
const QStringList kNameTables = {QStringLiteral("Field"), QStringLiteral("Setting"),
                                 QStringLiteral("Button")};

// A page's text without fenced code blocks and code spans, which hold commands, never names.
QString prose(const QString& markdown) {
  static const QRegularExpression fence(QStringLiteral("(?ms)^```.*?^```"));
  static const QRegularExpression code(QStringLiteral("`[^`]*`"));
  return QString(markdown).remove(fence).remove(code);
}

// Every text of the application's and the engine's own sources (tests and help pages aside).
QString sourceTexts() {
  QString all;
  for (const QString& root :
       {QStringLiteral(APP_SOURCE_DIR), QStringLiteral(APP_SOURCE_DIR "/../engine")}) {
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains(QLatin1String("/tests/")) || path.endsWith(QLatin1String("_test.cpp")) ||
          path.contains(QLatin1String("/testsupport/")) || path.contains(QLatin1String("/fuzz/")))
        continue;
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
  }
  return all;
}

// A name without the marks around a command's name: a trailing ellipsis, colon or required-field
// star.
QString plain(QString text) {
  text = text.trimmed();
  for (const QString& tail :
       {QStringLiteral(" *"), QStringLiteral("…"), QStringLiteral("..."), QStringLiteral(":")})
    if (text.endsWith(tail)) text.chop(tail.size());
  return text.trimmed();
}

// A widget's text as the screen shows it: "&&" is one "&", a single "&" marks a mnemonic.
QString shown(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return plain(out);
}

void addTexts(QWidget* root, QSet<QString>& names) {
  QList<QAction*> actions = root->findChildren<QAction*>();
  actions << root->actions();
  for (QMenu* menu : root->findChildren<QMenu*>()) {
    names.insert(shown(menu->title()));
    actions << menu->actions();
  }
  for (QAction* a : actions) names.insert(shown(a->text()));
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    names.insert(shown(b->text()));
    names.insert(plain(b->accessibleName()));  // cards that draw their own title
  }
  for (auto* l : root->findChildren<QLabel*>())
    if (l->textFormat() != Qt::RichText) names.insert(plain(l->text()));
  for (auto* g : root->findChildren<QGroupBox*>()) names.insert(shown(g->title()));
  for (auto* e : root->findChildren<QLineEdit*>()) names.insert(plain(e->accessibleName()));
  for (auto* t : root->findChildren<QTabWidget*>())
    for (int i = 0; i < t->count(); ++i) names.insert(shown(t->tabText(i)));
}

// Keys and key combinations ("Ctrl+Shift+G", "Space", "F2").
bool isKey(const QString& text) {
  static const QRegularExpression key(QStringLiteral(
      R"(^((Ctrl|Shift|Alt|Meta)\+)*(Ctrl|Shift|Alt|Meta|Space|Return|Enter|Escape|Esc|Delete|)"
      R"(Backspace|Tab|Home|End|Up|Down|Left|Right|Page Up|Page Down|F\d{1,2}|[A-Z0-9,.\[\]])$)"));
  return key.match(text).hasMatch();
}

}  // namespace

class HelpNamesTest : public QObject {
  Q_OBJECT

  QSet<QString> m_names;

 private Q_SLOTS:
  void initTestCase() {
    test::pinEnvironment();
    test::RealEngine engine;
    VantrelFSApp app;
    QTRY_VERIFY_WITH_TIMEOUT(app.state().connections().presets().has_value(), 60000);
    MainWindow* window = app.openMainWindow();
    for (const SidebarItem& item : {SidebarItem::connection(QStringLiteral("local")),
                                    SidebarItem::jobs(), SidebarItem::transfers()}) {
      app.state().session().setSelection(item);
      QTest::qWait(0);
      addTexts(window, m_names);
    }
    for (QAction* top : window->menuBar()->actions()) m_names.insert(shown(top->text()));
    app.openSettings();
    addTexts(app.settingsWindow(), m_names);
    addTexts(app.trayMenu(), m_names);

    // The menus built when they open: the sidebar's, the connection menu's of each kind of
    // connection, a group's, the browser's item menus.
    SidebarStore& store = app.state().sidebar();
    store.createGroup(QStringLiteral("Clients"));
    MenuContext ctx;
    ctx.store = &store;
    ctx.areas.add<StorageAdminAreaRule>();
    ctx.connections = app.state().connections().records();
    ctx.rcloneEditing = true;
    QList<MenuEntry> entries = SidebarMenus::sidebarMenu(ctx, QStringLiteral("Clients"));
    entries << SidebarMenus::groupMenu(ctx, QStringLiteral("Clients"));
    for (const char* source : {"local", "vantrelfs", "rclone"}) {
      ConnectionItem c;
      c.id = QString::fromLatin1(source);
      c.source = QString::fromLatin1(source);
      c.backend = QStringLiteral("s3");
      c.supported = true;
      c.editable = true;
      entries << SidebarMenus::connectionMenu(ctx, c);
    }
    while (!entries.isEmpty()) {
      const MenuEntry e = entries.takeFirst();
      m_names.insert(plain(e.title));
      entries << e.children;
    }
    Entry file;
    file.name = QStringLiteral("notes.txt");
    file.path = QStringLiteral("/notes.txt");
    Entry folder = file;
    folder.isDir = true;
    Features features;
    features.publicLink = true;
    for (const bool bucketRoot : {false, true})
      for (const QList<Entry>& right :
           {QList<Entry>{}, QList<Entry>{file}, QList<Entry>{folder}, QList<Entry>{file, folder}})
        for (const MenuItem& i : itemMenu({QStringLiteral("local"), right, bucketRoot, features,
                                           Clipboard{QStringLiteral("local"), {}, false}}))
          m_names.insert(plain(i.title));

    // The sheets: the connection editor's picker and forms, the job editor.
    ConnectionEditorView editor(app.state().editorServices(), EditorTarget::newConnection());
    editor.show();
    addTexts(&editor, m_names);
    for (const char* preset : {"s3", "sftp", "r2", "garage", "ftp", "smb", "webdav"}) {
      ConnectionEditorView form(app.state().editorServices(), EditorTarget::newConnection());
      form.show();
      QTest::mouseClick(form.findChild<PresetCard*>(QStringLiteral("card:") + preset),
                        Qt::LeftButton);
      QTest::qWait(0);
      addTexts(&form, m_names);
    }
    JobEditorSheet job(app.state().connections(), app.state().jobsService(), Job::blank());
    addTexts(&job, m_names);
    // The storage administration sheets of an S3 connection (they load nothing shown here).
    ConnectionItem s3;
    s3.id = QStringLiteral("rclone:disk");
    s3.name = QStringLiteral("disk");
    s3.source = QStringLiteral("rclone");
    s3.backend = QStringLiteral("s3");
    s3.supported = true;
    StorageAdminView admin(app.state().engine(), s3, [](const QString&) {});
    addTexts(&admin, m_names);
    BucketSettingsView bucket(app.state().engine(), s3, QStringLiteral("photos"));
    addTexts(&bucket, m_names);
    m_names.remove(QString());
  }

  void boldNamesAreTheApplicationsOwn() {
    const HelpLibrary& library = HelpLibrary::bundled();
    static const QRegularExpression bold(QStringLiteral(R"(\*\*([^*]+)\*\*)"));
    QStringList unknown;
    int checked = 0;
    for (const HelpPage& page : library.allPages()) {
      // Code spans hold patterns such as `**/node_modules/**`, never names.
      static const QRegularExpression code(QStringLiteral("`[^`]*`"));
      const QString text = library.markdown(page.slug).remove(code);
      for (auto m = bold.globalMatch(text); m.hasNext();) {
        const QString name = plain(m.next().captured(1));
        ++checked;
        if (isKey(name) || kAllowed.contains(name) || m_names.contains(name)) continue;
        unknown << page.slug + QStringLiteral(": ") + name;
      }
    }
    QVERIFY(checked > 20);
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));
  }

  void tableNamesAreTheApplicationsOwn() {
    const HelpLibrary& library = HelpLibrary::bundled();
    QStringList unknown;
    int checked = 0;
    for (const HelpPage& page : library.allPages()) {
      const QStringList lines = prose(library.markdown(page.slug)).split(QLatin1Char('\n'));
      bool names = false;
      for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1Char('|'))) {
          names = false;
          continue;
        }
        const QString first = plain(line.section(QLatin1Char('|'), 1, 1).remove(QLatin1Char('*')));
        if (i + 1 < lines.size() && lines[i + 1].trimmed().startsWith(QLatin1String("|--"))) {
          names = kNameTables.contains(first);  // a heading row
          ++i;
          continue;
        }
        if (!names) continue;
        ++checked;
        if (isKey(first) || kAllowed.contains(first) || m_names.contains(first)) continue;
        unknown << page.slug + QStringLiteral(": ") + first;
      }
    }
    QVERIFY(checked > 20);
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));
  }

  void quotedMessagesAreTheApplicationsOwn() {
    const HelpLibrary& library = HelpLibrary::bundled();
    const QString sources = sourceTexts();
    static const QRegularExpression quote(QStringLiteral("\"([^\"\n]+)\""));
    QStringList unknown;
    int checked = 0;
    for (const HelpPage& page : library.allPages()) {
      const QString text = prose(library.markdown(page.slug));
      for (auto m = quote.globalMatch(text); m.hasNext();) {
        const QString said = m.next().captured(1);
        ++checked;
        if (m_names.contains(plain(said)) || kLibraryTexts.contains(said) || sources.contains(said))
          continue;
        unknown << page.slug + QStringLiteral(": \"") + said + QLatin1Char('"');
      }
    }
    QVERIFY(checked > 10);
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(HelpNamesTest)
#include "HelpNamesTest.moc"
