// Look names, the palette, bundled images and imported images.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "Looks/BundledIcon.h"
#include "Looks/CustomIcons.h"
#include "Looks/LookIcon.h"
#include "Looks/SiblingApps.h"
#include "Looks/SidebarLook.h"
#include "testsupport/TestSupport.h"

#include <sys/stat.h>

using namespace vfsapp;

// Qt Test runs the private slots in order on one object, so they share the scratch folder and the
// folder of imported icons. Tests that count imported files therefore compare with a count taken
// just before, not with a fixed number.
class LooksTest : public QObject {
  Q_OBJECT

 private:
  // Holds the source files and the fake XDG folders, and is deleted with the test object. Tests
  // share it, so each uses file names of its own or truncates what is there.
  QTemporaryDir m_scratch;

  // A PNG padded with trailing bytes (image readers ignore data after the end chunk) to `bytes`.
  QString pngOfSize(const QString& name, qint64 bytes) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = m_scratch.filePath(name);
    // The format is given outright because the name may have no extension to derive it from, as
    // with "noext".
    image.save(path, "PNG");
    QFile f(path);
    f.open(QIODevice::Append);
    // f.size() is the length of the encoded PNG at this point, so the zeros fill the file up to
    // exactly `bytes`. That holds only when `bytes` is at least the length of the PNG itself.
    f.write(QByteArray(bytes - f.size(), '\0'));
    f.close();
    return path;
  }
  // Refused imports must leave this count as it was; an accepted one adds exactly one file.
  static int filesInFolder() {
    return int(QDir(CustomIcons::folder()).entryList(QDir::Files).size());
  }

 private Q_SLOTS:
  // Qt Test calls this once before the first test, so the environment is pinned before a test asks
  // for the icon folder.
  void initTestCase() { test::pinEnvironment(); }

  void palette() {
    QCOMPARE(SidebarLook::colors().size(), 9);
    QCOMPARE(SidebarLook::colors().first().first, QStringLiteral("orange"));
    QCOMPARE(SidebarLook::colors().last().first, QStringLiteral("gray"));
    QCOMPARE(SidebarLook::color(QStringLiteral("orange")), SidebarLook::colors().first().second);
    QVERIFY(!SidebarLook::color(QStringLiteral("Orange")));
    // A null QString still makes an optional that holds a value, so this goes through the palette
    // search, while std::nullopt below returns before it.
    QVERIFY(!SidebarLook::color(QString()));
    QVERIFY(!SidebarLook::color(std::nullopt));
    QCOMPARE(SidebarLook::icons().size(), 24);
    QCOMPARE(SidebarLook::icons().first(), QStringLiteral("externaldrive.connected.to.line.below"));
    QCOMPARE(SidebarLook::icons().last(), QStringLiteral("hammer"));
  }

  // Frames are for size 20: a bundled image gets 1.35 × 20 = 27, an imported one 1.2 × 20 = 24 and
  // a symbol 20 itself.
  void plans_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qreal>("frame");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("symbol") << "folder" << int(LookIcon::Kind::Symbol) << 20.0 << "folder";
    QTest::newRow("bundle") << "bundle:GarageMark" << int(LookIcon::Kind::Bundle) << 27.0 << "";
    // A bundled name that doesn't load falls through to the symbol case and keeps its whole text,
    // prefix included, as the symbol name.
    QTest::newRow("missing bundle is a symbol")
        << "bundle:Nope" << int(LookIcon::Kind::Symbol) << 20.0 << "bundle:Nope";
    // The "image:" prefix fixes kind and frame before the picture is looked up, so a name that
    // yields no picture still has the imported layout and only swaps in the placeholder symbol.
    QTest::newRow("slash in image") << "image:../x.png" << int(LookIcon::Kind::Imported) << 24.0
                                    << "questionmark.square.dashed";
    QTest::newRow("missing image") << "image:NOPE.png" << int(LookIcon::Kind::Imported) << 24.0
                                   << "questionmark.square.dashed";
  }
  void plans() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(qreal, frame);
    QFETCH(QString, symbol);
    // The pixel ratio keeps its default of 1.0, so imported names are asked for at a side of 24
    // pixels.
    const LookIcon::Plan plan = LookIcon{name, 20}.plan();
    QCOMPARE(int(plan.kind), kind);
    QCOMPARE(plan.frame, frame);
    QCOMPARE(plan.symbol, symbol);
    // 0.2 × 20 = 4; the other two kinds leave the corner at 0.
    if (plan.kind == LookIcon::Kind::Imported) QCOMPARE(plan.corner, 4.0);
    if (plan.kind == LookIcon::Kind::Bundle) QVERIFY(!plan.image.isNull());
  }

  void bundledHeight() {
    // The prefix is part of the name: the bare resource name finds nothing.
    QVERIFY(!BundledIcon::image(QStringLiteral("GarageMark")));
    QVERIFY(!BundledIcon::image(QStringLiteral("bundle:Nope")));
    auto cached = BundledIcon::image(QStringLiteral("bundle:GarageMark"));
    QVERIFY(cached);
    auto small = BundledIcon::image(QStringLiteral("bundle:GarageMark"), 14);
    QVERIFY(small);
    QCOMPARE(small->height(), 14);
    QCOMPARE(small->width(), 14);  // the mark is square
    // Asking for a height of 14 must not replace the full-size image that a call without a height
    // returns.
    QCOMPARE(BundledIcon::image(QStringLiteral("bundle:GarageMark"))->size(), cached->size());
  }

  // Tests both sides of the size limit: one byte over is refused with nothing stored, and exactly
  // the limit is accepted.
  void importBoundary() {
    const int before = filesInFolder();
    auto refused =
        CustomIcons::importFile(pngOfSize(QStringLiteral("big.png"), CustomIcons::kMaxBytes + 1));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error, QStringLiteral("That image is over 2 MB."));
    QCOMPARE(filesInFolder(), before);

    auto taken =
        CustomIcons::importFile(pngOfSize(QStringLiteral("EXACT.PNG"), CustomIcons::kMaxBytes));
    QVERIFY2(taken.ok(), qPrintable(taken.error));
    QVERIFY(taken.lookName->startsWith(QStringLiteral("image:")));
    QVERIFY(taken.lookName->endsWith(QStringLiteral(".png")));
    // 6 characters for "image:", 36 for the stored file's base name and 4 for ".png". The source
    // was EXACT.PNG, so neither its base name nor the case of its extension is kept.
    QCOMPARE(taken.lookName->size(), 6 + 36 + 4);
    // mid(6) drops "image:", which leaves the file name inside the icon folder.
    const QString file = QDir(CustomIcons::folder()).filePath(taken.lookName->mid(6));
    // The stored file is as long as the source, padding included.
    QCOMPARE(QFileInfo(file).size(), CustomIcons::kMaxBytes);
    QVERIFY(CustomIcons::image(*taken.lookName));
    const LookIcon::Plan plan = LookIcon{*taken.lookName, 10}.plan();
    QCOMPARE(plan.kind, LookIcon::Kind::Imported);
    QVERIFY(!plan.image.isNull());
  }

  void importRefusals() {
    // A PNG without an extension is still accepted, and its look name gets ".png".
    const QString noExtension = pngOfSize(QStringLiteral("noext"), 100);
    auto taken = CustomIcons::importFile(noExtension);
    QVERIFY(taken.ok());
    QVERIFY(taken.lookName->endsWith(QStringLiteral(".png")));

    // Counted after the accepted import above, so only the two refused files below could change
    // it.
    const int before = filesInFolder();
    const QString text = m_scratch.filePath(QStringLiteral("notes.png"));
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write("just words");
    f.close();
    auto refused = CustomIcons::importFile(text);
    QCOMPARE(refused.error, QStringLiteral("That file isn't an image VantrelFS can show."));
    QVERIFY(!CustomIcons::importFile(m_scratch.filePath(QStringLiteral("missing.png"))).ok());
    QCOMPARE(filesInFolder(), before);
  }

  // What a look image may be: a picture of at most 1024 × 1024 pixels (a few hundred bytes of
  // PNG can hold a far larger one), and an SVG that draws only what it holds.
  void lookImageRefusals_data() {
    // Each row gives the bytes, the extension to save them under and the expected error; an empty
    // error means the image is accepted.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("error");
    auto png = [](int w, int h) {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(Qt::red);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      return bytes;
    };
    // `head` goes in front of the root element, which is where the entity row needs its DOCTYPE.
    auto svg = [](const QByteArray& body, const QByteArray& head = {}) {
      return head +
             "<svg xmlns=\"http://www.w3.org/2000/svg\" "
             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">" +
             body + "</svg>";
    };
    const QString tooLarge = QStringLiteral("That image is larger than 1024 × 1024 pixels.");
    const QString outside = QStringLiteral("That SVG refers to files outside itself.");
    QTest::newRow("1024 × 1024 is accepted") << png(1024, 1024) << "png"
                                             << "";
    // Width and height are each held to the limit: 1025 × 1 has few pixels in total and is still
    // refused.
    QTest::newRow("one pixel wider") << png(1025, 1) << "png" << tooLarge;
    QTest::newRow("one pixel taller") << png(1, 1025) << "png" << tooLarge;
    // References that start with "#" stay inside the document, so both the href and the style url
    // must pass.
    QTest::newRow("svg drawing only itself")
        << svg("<defs><rect id=\"r\" width=\"4\" height=\"4\"/></defs><use href=\"#r\"/>"
               "<rect width=\"2\" height=\"2\" style=\"fill:url(#r)\"/>")
        << "svg"
        << "";
    QTest::newRow("svg image of another file")
        << svg("<image href=\"/tmp/big.png\" width=\"10\" height=\"10\"/>") << "svg" << outside;
    QTest::newRow("svg xlink to an address")
        << svg("<image xlink:href=\"https://example.com/a.png\" width=\"10\" height=\"10\"/>")
        << "svg" << outside;
    QTest::newRow("svg use of another document")
        << svg("<use href=\"other.svg#shape\"/>") << "svg" << outside;
    QTest::newRow("svg style url of a file")
        << svg("<rect width=\"2\" height=\"2\" style=\"fill:url(pattern.svg#p)\"/>") << "svg"
        << outside;
    QTest::newRow("svg style sheet importing")
        << svg("<style>@import url(a.css);</style>") << "svg" << outside;
    // Here the outside file is named in the DOCTYPE rather than in an element or a style, so
    // looking at attributes alone would miss it.
    QTest::newRow("svg external entity")
        << svg("<text>&x;</text>", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"/etc/hostname\">]>") << "svg"
        << outside;
  }
  void lookImageRefusals() {
    QFETCH(QByteArray, data);
    QFETCH(QString, extension);
    QFETCH(QString, error);
    // The check on the raw bytes and the import below must give the same text, or the same empty
    // one.
    QCOMPARE(CustomIcons::refusal(data), error);
    const QString path = m_scratch.filePath(QStringLiteral("candidate.") + extension);
    QFile f(path);
    // Rows with the same extension reuse one path, so the previous row's bytes have to be
    // truncated away.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    const int before = filesInFolder();
    const auto imported = CustomIcons::importFile(path);
    QCOMPARE(imported.error, error);
    QCOMPARE(filesInFolder(), before + (error.isEmpty() ? 1 : 0));
    if (imported.ok()) QVERIFY(CustomIcons::image(*imported.lookName, 32));

    // A file of that content already in the folder (kept by an earlier version) isn't drawn.
    const QString kept = QStringLiteral("KEPT-%1.%2").arg(QTest::currentDataTag()).arg(extension);
    // Written straight into the folder, past importFile(), so image() has to refuse the content by
    // itself. The row's tag in the name gives each row a file of its own.
    QFile inFolder(QDir(CustomIcons::folder()).filePath(kept));
    QVERIFY(inFolder.open(QIODevice::WriteOnly));
    inFolder.write(data);
    inFolder.close();
    QCOMPARE(bool(CustomIcons::image(QStringLiteral("image:") + kept, 32)), error.isEmpty());
  }

  // An imported image is decoded once per drawn size, fitted to it, and kept.
  void lookImagesAreDecodedOncePerSize() {
    // A 2:1 picture shows that the fit keeps proportions: a side of 48 gives 48 × 24, not a
    // square.
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = m_scratch.filePath(QStringLiteral("wide.png"));
    QVERIFY(image.save(path));
    const auto imported = CustomIcons::importFile(path);
    QVERIFY2(imported.ok(), qPrintable(imported.error));
    const auto first = CustomIcons::image(*imported.lookName, 48);
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(48, 24));
    // Copies of one QImage share a cache key, while a second decode would produce a new one. Equal
    // keys therefore show that the kept image was returned.
    QCOMPARE(CustomIcons::image(*imported.lookName, 48)->cacheKey(), first->cacheKey());
    // The plan of a look icon asks for its frame in device pixels.
    LookIcon icon{*imported.lookName, 20, 2.0};
    QCOMPARE(icon.plan().image.size(), QSize(48, 24));  // 1.2 × 20 points × 2
  }

  // A FIFO where a file is expected is never opened for reading: nothing waits for a writer.
  void fifosAreNeverRead() {
    const QString fifo = m_scratch.filePath(QStringLiteral("look.png"));
    // Nobody ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // rather than fail it.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const auto imported = CustomIcons::importFile(fifo);
    QVERIFY(!imported.ok());
    QVERIFY(imported.error.contains(QStringLiteral("isn't a regular file")));

    test::ScopedEnv env;
    // find() reads both variables again on each call, so the new folders count at once.
    env.set("XDG_DATA_HOME", m_scratch.filePath(QStringLiteral("fifo-data")));
    // This folder is never created. Setting it keeps the machine's own application folders, and a
    // Vantrel installed there, out of the search.
    env.set("XDG_DATA_DIRS", m_scratch.filePath(QStringLiteral("fifo-system")));
    QVERIFY(QDir().mkpath(m_scratch.filePath(QStringLiteral("fifo-data/applications"))));
    const QString entry = m_scratch.filePath(QStringLiteral("fifo-data/applications/") +
                                             SiblingApps::desktopId(SiblingApps::App::Vantrel));
    QVERIFY(::mkfifo(QFile::encodeName(entry).constData(), 0600) == 0);
    // The FIFO exists under the right name, so the search stops at it, and reading it as an entry
    // yields nothing.
    QVERIFY(!SiblingApps::find(SiblingApps::App::Vantrel));
    QVERIFY(!SiblingApps::installed(SiblingApps::App::Vantrel));
  }

  void siblingApplications() {
    test::ScopedEnv env;
    env.set("XDG_DATA_HOME", m_scratch.filePath(QStringLiteral("data")));
    env.set("XDG_DATA_DIRS", m_scratch.filePath(QStringLiteral("system")));
    // Neither folder exists yet, so both applications count as not installed and open() returns
    // false without starting a process.
    QVERIFY(!SiblingApps::installed(SiblingApps::App::Vantrel));
    QVERIFY(!SiblingApps::installed(SiblingApps::App::DodezazAV));
    QVERIFY(!SiblingApps::open(SiblingApps::App::Vantrel));  // nothing happens

    // A desktop entry in the system's folder; its Exec= words are run without a shell.
    const QString marker = m_scratch.filePath(QStringLiteral("opened; rm -rf x"));
    QDir().mkpath(m_scratch.filePath(QStringLiteral("system/applications")));
    QFile entry(m_scratch.filePath(QStringLiteral("system/applications/") +
                                   SiblingApps::desktopId(SiblingApps::App::Vantrel)));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    // The quotes keep the marker one word and %U is dropped, which leaves two words. The
    // Exec=false of the second group must not replace the first, since only keys under [Desktop
    // Entry] count.
    entry.write("[Desktop Entry]\nType=Application\nName=Vantrel\nIcon=vantrel\nExec=touch \"" +
                marker.toUtf8() + "\" %U\n[Desktop Action New]\nExec=false\n");
    // Closing flushes the entry to disk before find() reads it.
    entry.close();
    const auto found = SiblingApps::find(SiblingApps::App::Vantrel);
    QVERIFY(found);
    QCOMPARE(found->icon, QStringLiteral("vantrel"));
    QCOMPARE(found->exec, (QStringList{QStringLiteral("touch"), marker}));
    QVERIFY(SiblingApps::open(SiblingApps::App::Vantrel));
    // The process is detached and open() doesn't wait for it, so the test polls for the marker for
    // up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 30000);
    QVERIFY(!SiblingApps::installed(SiblingApps::App::DodezazAV));

    // The user's own entry of that id wins, and Hidden=true removes the application.
    QDir().mkpath(m_scratch.filePath(QStringLiteral("data/applications")));
    QFile hidden(m_scratch.filePath(QStringLiteral("data/applications/") +
                                    SiblingApps::desktopId(SiblingApps::App::Vantrel)));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    // Exec=true would make this a usable entry, so Hidden=true alone rules it out. The system
    // entry is still there, which shows that the search ends at the user's file instead of going
    // on to the next folder.
    hidden.write("[Desktop Entry]\nType=Application\nName=Vantrel\nExec=true\nHidden=true\n");
    hidden.close();
    QVERIFY(!SiblingApps::installed(SiblingApps::App::Vantrel));
  }
};

// Runs the tests with a QCoreApplication, so no display is needed; QImage works without one. The
// .moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(LooksTest)
#include "LooksTest.moc"
