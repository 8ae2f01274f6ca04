// actions_screenshot <folder>: pictures of the browser's item actions against the real engine
// (a local-disk remote and a moto S3 peer it starts and stops itself), in a throw-away data folder:
//   actions-item-menu.png     the item menu open on a file
//   actions-move-confirm.png  the move confirmation after measuring
//   inspector-s3-object.png   the info panel on an S3 object with the metadata editor changed
//   share-link.png            the share-link sheet with a link
//   preview-image.png         the preview panel on an image
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cstdio>

#include "Actions/InfoModel.h"
#include "Actions/PreviewSession.h"
#include "Actions/tests/Peers.h"
#include "Browser/BrowserState.h"
#include "Browser/MoveMeasure.h"
#include "Views/Actions/InfoPanel.h"
#include "Views/Actions/ItemActions.h"
#include "Views/Actions/LinkSheet.h"
#include "Views/Actions/PreviewPanel.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Shell/Areas.h"
#include "Views/Browser/MoveConfirmSheet.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::test;

namespace {

// Prints the reason and returns false, so a helper can report and give up in one statement. main
// pairs it with the comma operator: `return fail("..."), 2` prints first and then returns 2, the
// code for wrong usage, while the later failures give 1.
bool fail(const char* what) {
  std::fprintf(stderr, "actions_screenshot: %s\n", what);
  return false;
}

// Keeps the event loop running while it polls, so replies from the engine can arrive; it gives up
// with false after 60000 ms, one minute.
bool wait(const std::function<bool()>& until) { return QTest::qWaitFor(until, 60000); }

bool save(const QPixmap& picture, const QString& path) {
  if (picture.isNull() || !picture.save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

// The 400 ms wait lets pending layout and paint events finish, since the picture holds whatever
// the widget shows at the moment of the grab.
bool save(QWidget* view, const QString& path) {
  QTest::qWait(400);
  return save(view->grab(), path);
}

// The id is the prefix plus the name: "disk" becomes "rclone:disk".
ConnectionItem remote(const QString& name, const QString& backend) {
  ConnectionItem c;
  c.id = QStringLiteral("rclone:") + name;
  c.name = name;
  c.source = QStringLiteral("rclone");
  c.backend = backend;
  c.supported = true;
  return c;
}

void write(const QString& path, qint64 size) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(size, 'x'));
}

// Gives nullopt both before a listing exists and when the name isn't in it, so a wait can poll it
// from the start. The entry comes back as a copy and stays usable after the listing is replaced.
std::optional<Entry> listed(const BrowserState& state, const QString& name) {
  if (!state.listing()) return std::nullopt;
  for (const Entry& e : state.listing()->entries)
    if (e.name == name) return e;
  return std::nullopt;
}

QImage landscape() {
  QImage image(1200, 800, QImage::Format_RGB32);
  QPainter p(&image);
  // The gradient ends at y = 520; below that the fill continues in the last colour.
  QLinearGradient sky(0, 0, 0, 520);
  sky.setColorAt(0, QColor(0x2b, 0x5d, 0x9c));
  sky.setColorAt(1, QColor(0xf3, 0xb5, 0x6b));
  // This fill must cover the whole image, because a new QImage holds uninitialised pixels.
  p.fillRect(image.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xff, 0xe0, 0x8a));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(820, 400), 90, 90);
  // y grows downwards, so the point at 430 is the highest peak; the corners at y = 800 close the
  // shape along the bottom edge.
  QPolygonF hills{{0, 800}, {0, 560}, {260, 430}, {520, 560}, {780, 470}, {1200, 600}, {1200, 800}};
  p.setBrush(QColor(0x2f, 0x6b, 0x3a));
  p.drawPolygon(hills);
  // Drawn last, so the darker ridge covers the lower part of the hills.
  QPolygonF front{{0, 800}, {0, 680}, {400, 600}, {900, 700}, {1200, 660}, {1200, 800}};
  p.setBrush(QColor(0x1f, 0x4a, 0x28));
  p.drawPolygon(front);
  return image;
}

}  // namespace

// Each scene has its own block, so its view and sheets are destroyed before the next scene starts.
// Returns 0 only when all five pictures were saved.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return fail("usage: actions_screenshot <folder>"), 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  pinEnvironment();

  // Declared before the engine and the views, so it is destroyed after them and the S3 server
  // outlives everything that talks to it.
  MotoPeer moto;
  if (!moto.up()) return fail("moto didn't start"), 1;
  // index.html gets the header and metadata that scene 3 edits. Its body is 14 bytes repeated 200
  // times, 2800 bytes in all.
  moto.boto3(
      "s3.create_bucket(Bucket='website')\n"
      "s3.put_object(Bucket='website', Key='index.html', Body=b'<h1>Hello</h1>' * 200, "
      "ContentType='text/html', "
      "CacheControl='max-age=300', Metadata={'owner': 'ann', 'build': '2026-12-17'})\n"
      "s3.put_object(Bucket='website', Key='logo.png', Body=b'x' * 4000, ContentType='image/png')\n"
      "s3.put_object(Bucket='website', Key='styles.css', Body=b'body{}' * 100, "
      "ContentType='text/css')\n"
      "print('ok')");
  RealEngine engine;
  // The remote and its bucket are both called "website", so in scene 3 the name stands for the
  // remote in the connection and for the bucket in the listing.
  addRemotes(moto.section("website"));
  QDir disk(engine.diskFolder());
  disk.mkpath(QStringLiteral("Archive/2025"));
  disk.mkpath(QStringLiteral("Photos"));
  write(disk.filePath(QStringLiteral("Archive/2025/summary.txt")), 120000);
  write(disk.filePath(QStringLiteral("Archive/2025/ledger.csv")), 2400000);
  write(disk.filePath(QStringLiteral("Quarterly report.pdf")), 1840000);
  write(disk.filePath(QStringLiteral("notes.txt")), 5400);
  write(disk.filePath(QStringLiteral("budget.xlsx")), 73000);
  landscape().save(disk.filePath(QStringLiteral("Photos/hills.png")));

  BrowserParts t;
  BrowserParts& state = t;

  // 1. The item menu on a file of a remote folder.
  {
    BrowserView view(state.services(), remote(QStringLiteral("disk"), QStringLiteral("alias")),
                     applicationAreas());
    view.resize(900, 560);
    view.show();
    BrowserState& b = view.state();
    // The entries dereferenced below come from this listing, so nothing may read them before the
    // wait succeeds.
    if (!wait([&] { return listed(b, QStringLiteral("notes.txt")).has_value(); }))
      return fail("the folder didn't list"), 1;
    const Entry file = *listed(b, QStringLiteral("Quarterly report.pdf"));
    b.setSelection({file.path});
    QTest::qWait(300);
    auto* table = qobject_cast<QTableView*>(view.contentView());
    // The row is looked up by path, because the view's order decides where the file stands;
    // without a table or a row, the fixed point below is used.
    const std::optional<int> row = b.files().rowOf(file.path);
    QPoint at(200, 120);
    if (table && row)
      at = table->viewport()->mapTo(&view, table->visualRect(b.files().index(*row, 0)).center());
    QMenu* menu = ItemActions::of(view)->menu({file}, &view);
    // popup() returns at once, where exec() would block here until the menu closed.
    menu->popup(view.mapToGlobal(at));
    QTest::qWait(400);
    QPixmap picture = view.grab();
    {
      // The menu is a window of its own and isn't part of the view's grab, so it is painted in at
      // the point where it popped up. The inner block ends the painter before the picture is
      // saved.
      QPainter p(&picture);
      p.drawPixmap(at, menu->grab());
    }
    menu->close();
    if (!save(picture, out + QStringLiteral("/actions-item-menu.png"))) return 1;

    // 2. The move confirmation after measuring: a folder and a file dragged onto Photos.
    const Entry archive = *listed(b, QStringLiteral("Archive"));
    const Entry notes = *listed(b, QStringLiteral("notes.txt"));
    // The paths and the entries name the same two items in the same order, with the destination
    // folder between them.
    PendingMove move{{archive.path, notes.path}, QStringLiteral("Photos"), {archive, notes}};
    MoveConfirmSheet sheet(
        state.engine(), b.connection(), move, [] {}, &view);
    sheet.show();
    // Measuring runs while the event loop turns. The files involved hold 120000 + 2400000 + 5400 =
    // 2525400 bytes.
    if (!wait([&] { return !sheet.measure().calculating(); }))
      return fail("the move wasn't measured"), 1;
    if (!save(&sheet, out + QStringLiteral("/actions-move-confirm.png"))) return 1;
  }

  // 3. The info panel on an S3 object with the editor changed, and 4. its share-link sheet.
  {
    BrowserView view(state.services(), remote(QStringLiteral("website"), QStringLiteral("s3")),
                     applicationAreas());
    view.resize(1100, 780);
    view.show();
    BrowserState& b = view.state();
    // The top level of an S3 remote lists buckets, so the bucket is waited for before going into
    // it.
    if (!wait([&] { return listed(b, QStringLiteral("website")).has_value(); }))
      return fail("the buckets didn't list"), 1;
    b.navigate(QStringLiteral("website"), true);
    // index.html can't be in the list of buckets, so the old listing can't end this wait early.
    if (!wait([&] { return listed(b, QStringLiteral("index.html")).has_value(); }))
      return fail("the bucket didn't list"), 1;
    b.setSelection({QStringLiteral("website/index.html")});
    ItemActions* actions = ItemActions::of(view);
    // Works on the current selection, so setSelection has to come first.
    actions->run(ItemAction::GetInfo, b.selectedEntries());
    InfoPanel* panel = actions->infoPanel();
    if (!wait([&] { return panel->model().editorShown(); }))
      return fail("the object's metadata didn't load"), 1;
    QLineEdit* cache = panel->headerField(InfoModel::Header::CacheControl);
    cache->setFocus();
    // With everything selected, the typed text replaces "max-age=300" instead of being added to
    // it.
    cache->selectAll();
    QTest::keyClicks(cache, QStringLiteral("public, max-age=86400"));
    QTest::keyClicks(panel->newKeyField(), QStringLiteral("Reviewed-By"));
    QTest::keyClicks(panel->newValueField(), QStringLiteral("lee"));
    QTest::qWait(200);
    // Scrolls the panel to the Save button for the picture; nothing here presses it, so the
    // changes stay unsaved.
    panel->ensureWidgetVisible(panel->saveButton());
    if (!save(&view, out + QStringLiteral("/inspector-s3-object.png"))) return 1;

    actions->run(ItemAction::ShareLink, b.selectedEntries());
    LinkSheet* link = actions->linkSheet();
    if (!link) return fail("no share-link sheet"), 1;
    link->link().make();
    // The work also ends when making the link fails, so the URL is tested as well.
    if (!wait([&] { return !link->link().working(); }) || !link->link().url())
      return fail("no link was made"), 1;
    if (!save(link, out + QStringLiteral("/share-link.png"))) return 1;
    link->reject();
  }

  // 5. The preview panel on an image.
  {
    // This session is on "local", so the entries below carry full file paths, not paths relative
    // to a remote as in the first scene.
    PreviewSession session(state.engine(), QStringLiteral("local"));
    PreviewPanel panel(session, [] { return QList<Entry>{}; });
    Entry image;
    image.name = QStringLiteral("hills.png");
    image.path = disk.filePath(QStringLiteral("Photos/hills.png"));
    Entry notes;
    notes.name = QStringLiteral("notes.txt");
    notes.path = disk.filePath(QStringLiteral("notes.txt"));
    session.show({image, notes});
    panel.resize(760, 560);
    // Waits for the panel to report the image kind, so the picture isn't taken before the image is
    // shown.
    if (!wait([&] { return panel.shownKind() == QLatin1String("image"); }))
      return fail("the image didn't show"), 1;
    if (!save(&panel, out + QStringLiteral("/preview-image.png"))) return 1;
  }
  return 0;
}
