// The help library (manifest decoding, page texts) and the navigator behind the help window
// (history, search, links), on small help folders written by the test.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Help/HelpLibrary.h"
#include "Help/HelpNavigator.h"

using namespace vfsapp;

namespace {

// QVERIFY returns from this helper only. If the file can't be opened the test is marked as failed,
// but the calling function carries on. Truncate lets a second call replace a page's text.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A folder with a manifest of one section per entry of `sections` and a page file per slug.
const QByteArray kManifest = R"({"sections": [
  {"title": "Start", "pages": [
    {"slug": "f", "title": "First", "desc": "Where to begin"},
    {"slug": "a", "title": "Alpha"}]},
  {"title": "More", "pages": [
    {"slug": "b", "title": "Beta", "desc": null},
    {"slug": "c", "title": "Gamma"},
    {"slug": "d", "title": "Delta"},
    {"slug": "a", "title": "Alpha again"}]},
  {"title": "Empty", "pages": []}]})";

}  // namespace

// The shared folder is filled once, before the tests. Each test that reads it builds its own
// library and navigator, so no history or cached page text carries over from one to the next.
// Tests that need damaged or changing files make a temporary folder of their own and leave the
// shared one as it is.
class HelpLibraryTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  QString folder() const { return m_dir.path(); }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    write(folder() + "/manifest.json", kManifest);
    // The CR LF is there to show that the library hands out text unchanged; Markdown::parse is
    // what converts line ends.
    write(folder() + "/f.md", "# First\r\nWelcome.\n");
    write(folder() + "/a.md", "Alpha text");
    // "Keyring" occurs in no title or description, so the search for it can succeed only through
    // the page text.
    write(folder() + "/b.md", "Beta mentions the Keyring once.");
    write(folder() + "/c.md", "Gamma");
    write(folder() + "/d.md", "Delta");
  }

  void manifestReadsSectionsInOrder() {
    HelpLibrary library(folder());
    QCOMPARE(library.sections().size(), 3);
    QCOMPARE(library.sections().at(0),
             (HelpSection{"Start", {{"f", "First", "Where to begin"}, {"a", "Alpha", ""}}}));
    // QString's comparison treats null and empty alike, so this holds for either.
    QCOMPARE(library.sections().at(1).pages.at(0).desc, QString());  // "desc": null
    QCOMPARE(library.sections().at(2).pages.size(), 0);              // an empty section stays
    // Two, four and no pages in the three sections; the repeated slug "a" counts both times.
    QCOMPARE(library.allPages().size(), 6);
    QCOMPARE(library.page("a")->title, QString("Alpha"));  // the first of two pages with that slug
    QVERIFY(!library.page("A"));
    QVERIFY(!library.page("missing"));
    QCOMPARE(library.markdown("f"), QString("# First\r\nWelcome.\n"));  // as stored
  }

  void manifestFailures_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("malformed") << QByteArray(R"({"sections": [)");
    QTest::newRow("not an object") << QByteArray(R"([])");
    QTest::newRow("no sections") << QByteArray(R"({"section": []})");
    QTest::newRow("section without pages") << QByteArray(R"({"sections": [{"title": "S"}]})");
    QTest::newRow("section title a number")
        << QByteArray(R"({"sections": [{"title": 1, "pages": []}]})");
    // The first page is valid. One bad entry is enough to reject the whole manifest, not just that
    // page.
    QTest::newRow("page without slug") << QByteArray(
        R"({"sections": [{"title": "S", "pages": [{"slug": "a", "title": "A"}, {"title": "B"}]}]})");
    QTest::newRow("page title a number")
        << QByteArray(R"({"sections": [{"title": "S", "pages": [{"slug": "a", "title": 2}]}]})");
    // A description may be missing or null, as in kManifest, but a value of another type is an
    // error.
    QTest::newRow("desc a number") << QByteArray(
        R"({"sections": [{"title": "S", "pages": [{"slug": "a", "title": "A", "desc": 3}]}]})");
    QTest::newRow("keys are case-sensitive") << QByteArray(R"({"Sections": []})");
  }

  void manifestFailures() {
    QFETCH(QByteArray, json);
    // Checks the decoder alone first, then what a library and a navigator make of the same bytes
    // in a folder.
    QVERIFY(!HelpLibrary::decodeManifest(json));
    QTemporaryDir dir;
    write(dir.path() + "/manifest.json", json);
    write(dir.path() + "/a.md", "still readable");
    HelpLibrary library(dir.path());
    QVERIFY(library.sections().isEmpty());
    QVERIFY(library.allPages().isEmpty());
    QVERIFY(!library.page("a"));
    QCOMPARE(library.markdown("a"), QString("still readable"));  // pages don't need the manifest
    // With no pages there is nothing to start on, whereas a navigator on the shared folder starts
    // at its first page.
    HelpNavigator navigator(library);
    QVERIFY(!navigator.selection());
    QVERIFY(!navigator.canGoBack() && !navigator.canGoForward());
    // The word is in a.md, but a page that no manifest lists can't be found by searching.
    navigator.setSearch("still");
    QVERIFY(navigator.filteredSections().isEmpty());
  }

  void noFolderAndUnreadablePages() {
    HelpLibrary missing(folder() + "/nowhere");
    QVERIFY(missing.sections().isEmpty());
    QCOMPARE(missing.markdown("f"), QString());

    QTemporaryDir dir;
    // The bytes FF and FE never occur in valid UTF-8. The page is refused as a whole rather than
    // shown with replacement characters.
    write(dir.path() + "/bad.md", "ok \xff\xfe broken");
    HelpLibrary library(dir.path());
    QCOMPARE(library.markdown("bad"), QString());
    // The same library object has to be asked again here; a new one would say nothing about
    // caching.
    write(dir.path() + "/bad.md", "fixed");  // failures aren't cached
    QCOMPARE(library.markdown("bad"), QString("fixed"));
    write(dir.path() + "/bad.md", "changed");  // successes are
    QCOMPARE(library.markdown("bad"), QString("fixed"));
    // Both temporary folders lie side by side, so this path would reach the shared f.md if it were
    // followed. The empty result therefore comes from refusing the name, not from a missing file.
    QCOMPARE(library.markdown("../" + QFileInfo(folder()).fileName() + "/f"),
             QString());  // no paths
  }

  void historyDiscardsPagesAhead() {
    HelpLibrary library(folder());
    HelpNavigator nav(library);
    QCOMPARE(nav.selection(), std::optional<QString>("f"));
    // The start page is already the first history entry, which is why there is nothing to go back
    // to.
    QCOMPARE(nav.history(), QStringList{"f"});
    QVERIFY(!nav.canGoBack() && !nav.canGoForward());
    // The history is now f, a, b, c. Two steps back lead to a, and selecting d from there drops b
    // and c, leaving f, a, d.
    for (const char* slug : {"a", "b", "c"}) nav.select(QString(slug));
    nav.goBack();
    nav.goBack();
    QCOMPARE(nav.selection(), std::optional<QString>("a"));
    nav.select(QString("d"));
    QCOMPARE(nav.history(), (QStringList{"f", "a", "d"}));
    QCOMPARE(nav.selection(), std::optional<QString>("d"));
    QVERIFY(nav.canGoBack());
    QVERIFY(!nav.canGoForward());
  }

  void historyEdges() {
    HelpLibrary library(folder());
    HelpNavigator nav(library);
    nav.select(QString("a"));
    nav.select(QString("a"));  // the page already shown
    QCOMPARE(nav.history(), (QStringList{"f", "a"}));
    nav.goBack();
    nav.goForward();
    QCOMPARE(nav.history(), (QStringList{"f", "a"}));
    QCOMPARE(nav.selection(), std::optional<QString>("a"));
    nav.select(std::nullopt);  // deselected: the empty state, history unchanged
    QVERIFY(!nav.currentPage());
    QCOMPARE(nav.history(), (QStringList{"f", "a"}));
    // Deselecting left the history position on a, so going back leads to f and doesn't bring a
    // back first.
    nav.goBack();
    QCOMPARE(nav.selection(), std::optional<QString>("f"));
    QCOMPARE(nav.historyIndex(), 0);
  }

  void search_data() {
    QTest::addColumn<QString>("search");
    // A section without pages is listed by its title alone, as search() writes it.
    QTest::addColumn<QStringList>("shown");  // "section:slug"
    // A blank search filters nothing, so even the empty section stays. With a real search term,
    // sections without a hit disappear.
    QTest::newRow("empty") << "" << QStringList{"Start:f", "Start:a", "More:b", "More:c",
                                                "More:d",  "More:a",  "Empty"};
    QTest::newRow("spaces only") << "  \t" << QStringList{"Start:f", "Start:a", "More:b", "More:c",
                                                          "More:d",  "More:a",  "Empty"};
    QTest::newRow("title in capitals") << "GAMMA" << QStringList{"More:c"};
    QTest::newRow("title in lower case") << "gamma" << QStringList{"More:c"};
    // The description ends in "begin", so this matches only if the spaces around the search term
    // are dropped.
    QTest::newRow("description") << " begin " << QStringList{"Start:f"};
    QTest::newRow("body text only") << "keyring" << QStringList{"More:b"};
    // Page text is searched as written, with the heading's hash still in it.
    QTest::newRow("markup matches too") << "# first" << QStringList{"Start:f"};
    QTest::newRow("nowhere") << "zebra" << QStringList{};
  }

  void search() {
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    HelpLibrary library(folder());
    HelpNavigator nav(library);
    // Most of the searches hide d, so the last check shows that filtering leaves the selection
    // alone.
    nav.select(QString("d"));
    nav.setSearch(search);
    QStringList got;
    for (const HelpSection& section : nav.filteredSections()) {
      if (section.pages.isEmpty()) got << section.title;
      for (const HelpPage& page : section.pages) got << section.title + ":" + page.slug;
    }
    QCOMPARE(got, shown);
    QCOMPARE(nav.selection(), std::optional<QString>("d"));  // the reader keeps its page
  }

  void links_data() {
    QTest::addColumn<QString>("address");
    // The enum travels as an int, so links() converts the navigator's answer before comparing.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("shown");
    const int ignored = int(HelpNavigator::LinkAction::Ignored);
    const int internal = int(HelpNavigator::LinkAction::Internal);
    const int external = int(HelpNavigator::LinkAction::External);
    // Every navigator here starts on f, so "f" in the last column means that the link didn't
    // change the page.
    QTest::newRow("fragment only") << "#usage" << ignored << "f";
    QTest::newRow("bare /docs/ path") << "/docs/b" << internal << "b";
    QTest::newRow("trailing slash") << "/docs/b/" << internal << "b";
    QTest::newRow("folders between") << "https://vantrel.io/en/docs/guides/c" << internal << "c";
    QTest::newRow("fragment and query") << "https://vantrel.io/docs/d?x=1#part" << internal << "d";
    // %62 is the percent-encoded letter b; the slug has to be decoded before it is looked up.
    QTest::newRow("escaped slug") << "/docs/%62" << internal << "b";
    // Having /docs/ in the address isn't enough: the slug must belong to a page, or the link goes
    // outside.
    QTest::newRow("unknown slug") << "https://vantrel.io/docs/nothing" << external << "f";
    QTest::newRow("slug case differs") << "/docs/B" << external << "f";
    QTest::newRow("no /docs/") << "https://vantrel.io/b" << external << "f";
    QTest::newRow("Docs is case-sensitive") << "/Docs/b" << external << "f";
    QTest::newRow("nothing after /docs/") << "/docs/" << external << "f";
  }

  void links() {
    QFETCH(QString, address);
    QFETCH(int, action);
    QFETCH(QString, shown);
    HelpLibrary library(folder());
    HelpNavigator nav(library);
    QCOMPARE(int(nav.openLink(address)), action);
    QCOMPARE(nav.selection(), std::optional<QString>(shown));
    // A followed link adds one entry to the start page's. The shortcut works because no row links
    // to f itself.
    QCOMPARE(nav.history().size(), shown == "f" ? 1 : 2);
  }

  void signalsTellTheWindow() {
    HelpLibrary library(folder());
    HelpNavigator nav(library);
    // The spies are attached after construction, so the initial selection isn't counted and each
    // of the two calls below accounts for one signal of each kind.
    QSignalSpy selection(&nav, &HelpNavigator::selectionChanged);
    QSignalSpy history(&nav, &HelpNavigator::historyChanged);
    nav.select(QString("a"));
    nav.goBack();
    QCOMPARE(selection.count(), 2);
    QCOMPARE(history.count(), 2);
  }
};

// Runs on QCoreApplication alone, so no display is needed.
QTEST_GUILESS_MAIN(HelpLibraryTest)
#include "HelpLibraryTest.moc"
