// The interface utilities: the icon keys and cache, the glyph table (against every symbol the
// application names) and the error banner.
#include <QApplication>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "Looks/BundledIcon.h"
#include "Looks/SidebarLook.h"
#include "Records/ConnectionItem.h"
#include "Stores/ConnectionsStore.h"
#include "Views/Widgets/ErrorBanner.h"
#include "Views/Widgets/FilePickers.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Icons.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

// The tests are independent of each other; only everyNamedSymbolHasAGlyph starts a real engine,
// which makes it the slow one.
class UtilitiesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void iconKeys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<std::optional<bool>>("isBucket");
    QTest::addColumn<QString>("accent");
    QTest::addColumn<QString>("key");
    // A file's key is its extension in lower case, and the accent plays no part in it: the next
    // row passes "orange" and still expects an empty key.
    QTest::newRow("upper-case extension") << "A.JPG" << false << std::optional<bool>() << "system"
                                          << "jpg";
    QTest::newRow("no extension") << "README" << false << std::optional<bool>() << "orange"
                                  << "";
    // Only the part after the last dot counts, so "tar" is dropped.
    QTest::newRow("last extension") << "a.tar.GZ" << false << std::optional<bool>() << "system"
                                    << "gz";
    QTest::newRow("folder") << "photos" << true << std::optional<bool>() << "system"
                            << "<dir>system";
    // An isBucket that is false gives the same "<dir>" key as an unset one; only true gives
    // "<bucket>". The accent is appended in both cases, so each accent has its own folder icon.
    QTest::newRow("folder not bucket") << "photos" << true << std::optional<bool>(false) << "teal"
                                       << "<dir>teal";
    QTest::newRow("bucket") << "photos" << true << std::optional<bool>(true) << "orange"
                            << "<bucket>orange";
  }
  void iconKeys() {
    QFETCH(QString, name);
    QFETCH(bool, isDir);
    QFETCH(std::optional<bool>, isBucket);
    QFETCH(QString, accent);
    QFETCH(QString, key);
    Entry e;
    e.name = name;
    e.isDir = isDir;
    e.isBucket = isBucket;
    QCOMPARE(Icons::key(e, accent), key);
  }

  void iconsAreCachedPerKey() {
    Entry upper{QStringLiteral("A.JPG"), QStringLiteral("A.JPG")};
    Entry lower{QStringLiteral("b.jpg"), QStringLiteral("b.jpg")};
    Entry folder{QStringLiteral("f"), QStringLiteral("f"), true};
    Entry bucket{QStringLiteral("b"), QStringLiteral("b"), true, true};
    // The cache outlives a single test, so the checks count what is added to it, not its absolute
    // size.
    const qsizetype before = Icons::cacheSize();
    QVERIFY(!Icons::icon(upper).isNull());
    Icons::icon(lower);
    // Both names have the key "jpg", so the second call must find the first one's entry: one new
    // entry for two files.
    QCOMPARE(Icons::cacheSize(), before + 1);
    QVERIFY(!Icons::icon(folder).isNull());
    Icons::icon(bucket);
    QCOMPARE(Icons::cacheSize(), before + 3);  // a bucket and a folder are cached apart
    QVERIFY(!Icons::folder(QColor(Qt::red)).isNull());
  }

  void glyphTableDrawsFromTheBundledFont() {
    QVERIFY(!Glyphs::fontFamily().isEmpty());
    for (const QString& symbol : Glyphs::symbols()) {
      const auto cp = Glyphs::codepoint(symbol);
      // The optional is tested before it is dereferenced, so a symbol without a row fails with its
      // name.
      QVERIFY2(cp && *cp >= 0xe000 && *cp <= 0xf8ff,
               qPrintable(symbol));  // the font's private-use area
      // A code point in the right range doesn't prove that the font has a glyph for it, so the
      // font is asked too.
      QVERIFY2(QFontMetrics(QFont(Glyphs::fontFamily())).inFontUcs4(*cp), qPrintable(symbol));
    }
    // A lookup of an unknown name reports nothing, yet icon() still returns something to draw, so
    // callers needn't check for a null icon.
    QVERIFY(!Glyphs::codepoint(QStringLiteral("no.such.symbol")));
    QVERIFY(!Glyphs::icon(QStringLiteral("no.such.symbol")).isNull());
  }

  // Every symbol the application can be asked to draw has a row in the one glyph table (an
  // unknown one draws a question mark), and every bundled image it names loads: the engine's
  // presets and backends, each kind of connection, the looks and the bundled images.
  void everyNamedSymbolHasAGlyph() {
    // Declared before the parts that use it: locals are destroyed in reverse order, so the engine
    // outlives them.
    test::RealEngine engine;
    test::EditorParts t;
    // The presets arrive asynchronously; this runs the event loop until they are there, for up to
    // a minute.
    QTRY_VERIFY_WITH_TIMEOUT(t.connections().presets().has_value(), 60000);
    const auto& presets = t.connections().presets();
    // With an empty list the loop below would gather no preset symbols, and their check would pass
    // without testing anything.
    QVERIFY(presets && !presets->presets.isEmpty());
    QStringList names;
    for (const QList<Preset>* list : {&presets->presets, &presets->backends})
      for (const Preset& p : *list) {
        // A preset is asked for its own symbol and, through a saved connection that carries its
        // id, for the one a connection shows; the two may differ.
        names << p.symbol;
        ConnectionItem saved;
        saved.source = QStringLiteral("vantrelfs");
        saved.preset = p.id;
        names << saved.symbol();
      }
    // Each source is asked twice, first without a preset and then with one, as the symbol may
    // depend on both.
    for (const char* source : {"local", "rclone", "vantrel", "dodezazav"}) {
      ConnectionItem item;
      item.source = QString::fromLatin1(source);
      names << item.symbol();
      item.preset = QStringLiteral("garage");
      names << item.symbol();
    }
    names << SidebarLook::icons();
    names.removeDuplicates();
    QStringList missing;
    for (const QString& name : names) {
      // Names starting with "bundle:" stand for images and have to load; the others have to be in
      // the glyph table.
      const bool drawn = name.startsWith(QLatin1String("bundle:"))
                             ? BundledIcon::image(name).has_value()
                             : Glyphs::codepoint(name).has_value();
      // Misses are gathered and not asserted one by one, so a single run names them all.
      if (!drawn) missing << name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    // A check on the gathering itself: a name known to be in use must have reached the list.
    QVERIFY(names.contains(QStringLiteral("square.stack.3d.up")));  // Azure Blob
  }

  // Only a "~" that stands alone or before a slash is the user's own home; "~bob/x" must come back
  // unchanged.
  void pickFileStartFolder_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home") << "~" << QDir::homePath();
    QTest::newRow("under home") << "~/.ssh" << QDir::homePath() + "/.ssh";
    QTest::newRow("absolute") << "/etc/ssh"
                              << "/etc/ssh";
    QTest::newRow("another user's home stays") << "~bob/x"
                                               << "~bob/x";
  }
  void pickFileStartFolder() {
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QCOMPARE(FilePickers::expandHome(given), expected);
  }

  void bannerCloseCallsDismiss() {
    ErrorBanner banner;
    banner.setMessage(QStringLiteral("<b>not markup</b>"));
    int dismissed = 0;
    banner.setOnDismiss([&] { ++dismissed; });
    banner.closeButton()->click();
    QCOMPARE(dismissed, 1);
    // Closing calls the callback and leaves the message as it was, markup characters included.
    QCOMPARE(banner.message(), QStringLiteral("<b>not markup</b>"));
  }
};

int main(int argc, char** argv) {
  // Widgets and icons need a QApplication, so it is created before the test object. qExec returns
  // the number of failed tests, which becomes the exit status.
  QApplication app(argc, argv);
  UtilitiesTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "UtilitiesTest.moc"
