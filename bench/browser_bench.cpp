// The file browser over big folders, through the real engine and the real widgets (offscreen):
//
// 1. Sort keys alone: 100,000 synthetic entries, the time to build the keys once
//    (EntrySortKeys) and to order them by each key, beside the browser's own display order.
// 2. For a local folder (default 100,000 files) and an sftp folder (default 20,000, a peer on
//    127.0.0.1): `rclone lsjson` of the folder alone, then, in a BrowserView, the time from
//    navigation to the first painted rows (best of the rounds, and the first one), and the
//    ratio (aim: at most 0.35x); the engine's share split into serve answering and the decode
//    (the client's reader without a document, beside nlohmann's tree and SAX parse).
// 3. The longest main-thread stall (bench/Heartbeat.h) while loading, while sorting (every
//    column both ways) and while scrolling from top to bottom (aim: under 50 ms); the slowest
//    re-sort of the whole folder until painted (aim: under 100 ms). Beside the loading stall,
//    the longest event the main thread handled meanwhile, with the main thread's CPU time in it
//    (much less CPU than time: the thread waited rather than worked), its type and receiver.
// 4. Memory: the peak resident memory summed over this process, the engine and its rclone
//    child while the local listing loads and is shown, and the sum after it is shown (aim: at
//    most 150 MiB, peak 200 MiB), and per entry above the empty window, with the application's
//    share and the engine's (with its child) apart.
// 5. With --million DIR, the same for a folder of a million entries, one round (aims: stalls
//    under 50 ms, first rows at most 0.35x lsjson, at most 1 KiB per entry above the empty
//    window); --million-skipped REASON says why that row isn't there.
// The machine's load average is printed beside the figures: compare runs made under the same.
//
// bench/browser_bench.sh makes the folders, starts the peer and runs this; by hand:
//   browser_bench --local DIR [--sftp REMOTE:PATH --rclone-config FILE] [--rounds N]
//                 [--million DIR | --million-skipped REASON]
// (the sftp remote also serves an empty folder "empty" at its root).
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>

#include "Heartbeat.h"
#include "ListingDecode.h"
#include "Browser/BrowserArrangement.h"
#include "Browser/BrowserState.h"
#include "Browser/DisplayOrder.h"
#include "Browser/NameOrder.h"
#include "Client/Api/Browse.h"
#include "Client/Engine.h"
#include "Helpers/Formats.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Shell/Areas.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// ---- the main thread's longest event ----

// Times every event the main thread handles (the outermost only, with the thread's CPU time in
// it) and keeps the longest since reset().
class EventClock : public QApplication {
 public:
  using QApplication::QApplication;
  struct Longest {
    double ms = 0, cpuMs = 0;
    int type = 0;
    QByteArray receiver;
  };
  void reset() { m_longest = {}; }
  const Longest& longest() const { return m_longest; }
  bool notify(QObject* receiver, QEvent* event) override {
    if (m_depth > 0 || QThread::currentThread() != thread())
      return QApplication::notify(receiver, event);
    ++m_depth;
    const int type = event->type();
    const QByteArray name = receiver->metaObject()->className();
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuMs();
    const bool done = QApplication::notify(receiver, event);
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    if (ms > m_longest.ms) m_longest = Longest{ms, cpuMs() - cpu0, type, name};
    --m_depth;
    return done;
  }

 private:
  static double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }
  int m_depth = 0;
  Longest m_longest;
};

EventClock& eventClock() { return *static_cast<EventClock*>(QCoreApplication::instance()); }

// ---- memory of the process tree ----

qint64 rssKiB(pid_t pid) {
  QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) / 1024 : 0;
}

qint64 treeKiB(pid_t pid) {
  qint64 sum = rssKiB(pid);
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(task + QStringLiteral("/children")));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : f.readAll().simplified().split(' '))
      if (!child.isEmpty()) sum += treeKiB(pid_t(child.toLong()));
  }
  return sum;
}

// Samples the tree every 5 ms on its own thread and keeps the peak.
class MemorySampler {
 public:
  MemorySampler()
      : m_thread([this] {
          while (!m_stop) {
            const qint64 now = treeKiB(getpid());
            qint64 peak = m_peak;
            while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~MemorySampler() {
    m_stop = true;
    m_thread.join();
  }
  void reset() { m_peak = 0; }
  qint64 peak() const { return m_peak; }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<qint64> m_peak{0};
  std::thread m_thread;
};

bool waitUntil(const std::function<bool()>& done, int limitMs = 600000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Counts paints of the table's viewport that show rows.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QAbstractItemView* view) : m_view(view) {
    view->viewport()->installEventFilter(this);
  }
  int rowPaints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0) {
      // Counted once the paint is done: a zero timer runs after this event.
      QTimer::singleShot(0, this, [this] { ++rowPaints; });
    }
    return false;
  }

 private:
  QAbstractItemView* m_view;
};

// `rclone lsjson` of a folder: the best wall time of `rounds` runs and the entries it listed.
std::tuple<double, QString, qsizetype> lsjson(const QString& config, const QString& target,
                                              int rounds) {
  double best = 1e18;
  QString load;
  qsizetype count = 0;
  for (int r = 0; r < rounds; ++r) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("AWS_CA_BUNDLE"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("rclone"),
            {QStringLiteral("--config"), config, QStringLiteral("lsjson"), target});
    p.waitForFinished(-1);
    if (ms(t) < best) {
      best = ms(t);
      load = benchsupport::loadAverage();
    }
    count = p.readAllStandardOutput().count("\"Name\"");
  }
  return {best, load, count};
}

// A figure and the load average when it was taken.
struct Figure {
  double ms = 1e18;
  QString load;
  // Keeps the smaller of this and `value` (best of the rounds).
  void best(double value) {
    if (value < ms) {
      ms = value;
      load = benchsupport::loadAverage();
    }
  }
};

struct Figures {
  double firstPaint = 0;
  QString firstLoad;
  Figure paint, engine, rowsIn, loadStall, sortStall, scrollStall, resort;
  qsizetype rows = 0;
  qint64 peakKiB = 0, shownKiB = 0, appKiB = 0, engineKiB = 0, childKiB = 0, appEmptyKiB = 0,
         appHeapKiB = 0, treeEmptyKiB = 0;
  QString memoryLoad;
  EventClock::Longest loadEvent;  // of the round with the shortest loading stall
};

// The engine's share: its listing of `folder`, through the application's engine client until
// the decoded record is handed over on the main thread.
double engineListing(test::BrowserParts& app, const ConnectionItem& connection,
                     const QString& folder) {
  QElapsedTimer t;
  t.start();
  double done = -1;
  api::browse::list(app.engine(), Location{connection.id, folder}, &app.engine(),
                    [&](Reply<Listing> reply) {
                      done = ms(t);
                      if (!reply.ok()) std::fprintf(stderr, "the engine's listing failed\n");
                    });
  waitUntil([&] { return done >= 0; });
  return done;
}

Figures browse(test::BrowserParts& app, const ConnectionItem& connection, const QString& empty,
               const QString& folder, qsizetype expected, int rounds, MemorySampler& memory) {
  Figures f;
  BrowserView view(app.services(), connection, applicationAreas());
  view.resize(1100, 800);
  view.show();
  BrowserState& state = view.state();
  // The table: the presentation a folder opens in.
  auto* table = qobject_cast<QAbstractItemView*>(view.contentView());
  PaintWatch watch(table);
  benchsupport::Heartbeat stall;
  waitUntil([&] { return state.listing().has_value() || state.error().has_value(); });
  double rowsIn = -1;
  QElapsedTimer t;
  QObject::connect(&state.files(), &QAbstractItemModel::rowsInserted, &view, [&] {
    if (rowsIn < 0 && state.files().rowCount() >= expected) rowsIn = ms(t);
  });
  for (int r = 0; r < rounds; ++r) {
    f.engine.best(engineListing(app, connection, folder));
    state.navigate(empty, true);
    waitUntil([&] { return !state.loading() && state.listing().has_value(); });
    QCoreApplication::processEvents();
    f.appEmptyKiB = rssKiB(getpid());
    f.treeEmptyKiB = treeKiB(getpid());
    memory.reset();
    stall.reset();
    eventClock().reset();
    const int before = watch.rowPaints;
    rowsIn = -1;
    t.start();
    state.navigate(folder, true);
    // The first painted rows (a large folder shows its first rows before the rest).
    double paint = -1;
    if (!waitUntil([&] {
          if (paint < 0 && watch.rowPaints > before) paint = ms(t);
          return paint >= 0 && state.files().rowCount() >= expected;
        })) {
      std::fprintf(stderr, "the folder didn't show: %s\n",
                   qPrintable(state.error().value_or(QString())));
      std::exit(1);
    }
    if (r == 0) {
      f.firstPaint = paint;
      f.firstLoad = benchsupport::loadAverage();
    }
    f.paint.best(paint);
    f.rowsIn.best(rowsIn);
    waitUntil([&] { return !state.loading(); });
    // Let the follow-up loads (free space, folder settings) land.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 300; });
    if (stall.longestMs() < f.loadStall.ms) f.loadEvent = eventClock().longest();
    f.loadStall.best(stall.longestMs());
    f.rows = state.files().rowCount();
    f.peakKiB = std::max(f.peakKiB, memory.peak());
    f.shownKiB = treeKiB(getpid());
    f.appKiB = rssKiB(getpid());
    f.engineKiB = app.engine().childPid() > 0 ? treeKiB(pid_t(app.engine().childPid())) : 0;
    f.childKiB =
        app.engine().childPid() > 0 ? f.engineKiB - rssKiB(pid_t(app.engine().childPid())) : 0;
    f.appHeapKiB = qint64(mallinfo2().uordblks + mallinfo2().hblkhd) / 1024;
    f.memoryLoad = benchsupport::loadAverage();
  }

  for (int r = 0; r < rounds; ++r) {
    // Sorting: every column both ways, each a re-sort of the whole folder until painted.
    stall.reset();
    double resort = 0;
    for (SortKey key : {SortKey::Size, SortKey::Modified, SortKey::Kind, SortKey::Name}) {
      for (bool ascending : {false, true}) {
        // Painted: a paint counted after the new rows are in the model.
        int paintsAtRows = -1;
        const QMetaObject::Connection arranged =
            QObject::connect(&state.arrangement(), &BrowserArrangement::rowsArranged, &view,
                             [&] { paintsAtRows = watch.rowPaints; });
        QElapsedTimer sortTime;
        sortTime.start();
        state.setTableSort(key, ascending);
        waitUntil([&] { return paintsAtRows >= 0 && watch.rowPaints > paintsAtRows; });
        resort = std::max(resort, ms(sortTime));
        QObject::disconnect(arranged);
      }
    }
    f.sortStall.best(stall.longestMs());
    f.resort.best(resort);

    // Scrolling from top to bottom in 60 steps, each painted.
    QScrollBar* bar = table->verticalScrollBar();
    bar->setValue(0);
    waitUntil([&] { return true; });
    stall.reset();
    for (int step = 0; step <= 60; ++step) {
      const int before = watch.rowPaints;
      bar->setValue(bar->maximum() * step / 60);
      waitUntil([&] { return watch.rowPaints > before; }, 5000);
    }
    f.scrollStall.best(stall.longestMs());
  }
  return f;
}

void sortKeyFigures() {
  constexpr int n = 100000;
  QList<Entry> entries;
  entries.reserve(n);
  static const char* const ext[] = {"txt", "jpg", "pdf", "", "mp4", "xyz", "json", "tar.gz"};
  for (int i = 0; i < n; ++i) {
    Entry e;
    e.name = QStringLiteral("File %1 copy %2%3%4")
                 .arg((i * 7919) % n)
                 .arg(i % 13)
                 .arg(*ext[i % 8] ? QStringLiteral(".") : QString(), QLatin1String(ext[i % 8]));
    e.path = QStringLiteral("dir/") + e.name;
    e.isDir = i % 50 == 0;
    e.size = (qint64(i) * 104729) % 10000000;
    if (i % 10) e.modTime = Timestamp{1700000000 + (i * 37) % 5000000, 0, 0};
    entries.append(e);
  }
  QElapsedTimer t;
  QStringList names;
  for (const Entry& e : entries) names.append(e.name);
  t.start();
  (void)NameOrder::ranks(names);
  const double nameRanks = ms(t);
  t.restart();
  const EntrySortKeys keys(entries);
  const double build = ms(t);
  double longest = 0;
  for (SortKey key : {SortKey::Name, SortKey::Kind, SortKey::Modified, SortKey::Size})
    for (bool ascending : {true, false}) {
      t.restart();
      const auto order = keys.displayOrder(key, ascending);
      longest = std::max(longest, ms(t));
      Q_UNUSED(order);
    }
  double browser = 0;
  for (SortKey key : {SortKey::Name, SortKey::Kind, SortKey::Size}) {
    t.restart();
    const auto sorted = sortedForDisplay(entries, key, true);
    browser = std::max(browser, ms(t));
    Q_UNUSED(sorted);
  }
  std::printf("sort keys, %d synthetic entries [load %s]:\n", n,
              qPrintable(benchsupport::loadAverage()));
  std::printf("  rank the names alone                         %8.1f ms\n", nameRanks);
  std::printf("  build keys once (names and kinds ranked)     %8.1f ms\n", build);
  std::printf("  order by a key from the keys (slowest key)   %8.1f ms\n", longest);
  std::printf("  the browser's sortedForDisplay (slowest key) %8.1f ms\n", browser);
}

void line(const char* what, const Figure& f, const char* aim = "") {
  std::printf("  %-46s %8.1f ms  %s[load %s]\n", what, f.ms, aim, qPrintable(f.load));
}

void report(const char* label, const Figures& f, const benchsupport::DecodeFigures& d,
            double lsjsonMs, const QString& lsjsonLoad, qsizetype lsjsonCount, int rounds,
            bool memoryToo) {
  std::printf("%s: %lld rows shown (rclone lsjson listed %lld); best of %d rounds\n", label,
              (long long)f.rows, (long long)lsjsonCount, rounds);
  line("rclone lsjson alone", Figure{lsjsonMs, lsjsonLoad});
  const QString ratio =
      QStringLiteral("ratio %1x (aim: at most 0.35x) ").arg(f.paint.ms / lsjsonMs, 0, 'f', 2);
  line("navigation to first painted rows", f.paint, qPrintable(ratio));
  line("  the engine's share: its listing, decoded", f.engine);
  line("    serve answering \"list\" alone (own engine)", Figure{d.serve.ms, d.serve.load});
  line("    the decode: without a document (simdjson)", Figure{d.simdjson.ms, d.simdjson.load},
       "(aim: at most 150 ms) ");
  line("    the decode the old way: nlohmann tree", Figure{d.tree.ms, d.tree.load});
  line("    nlohmann SAX, parse alone (keeps nothing)", Figure{d.sax.ms, d.sax.load});
  std::printf("    (the reply: %.1f MiB, %lld entries%s)\n", double(d.bytes) / 1048576.0,
              (long long)d.entries, d.ok ? "" : "; the reader without a document REFUSED it");
  line("  the application's share: the rest", Figure{f.paint.ms - f.engine.ms, f.paint.load});
  line("navigation to all rows in the model", f.rowsIn);
  line("navigation to first painted rows, first run", Figure{f.firstPaint, f.firstLoad},
       qPrintable(QStringLiteral("ratio %1x ").arg(f.firstPaint / lsjsonMs, 0, 'f', 2)));
  line("longest main-thread stall: loading", f.loadStall, "(aim: under 50 ms) ");
  std::printf(
      "    its longest event: %.1f ms, %.1f ms of it the main thread's CPU (type %d to %s)\n",
      f.loadEvent.ms, f.loadEvent.cpuMs, f.loadEvent.type, f.loadEvent.receiver.constData());
  line("longest main-thread stall: sorting", f.sortStall, "(aim: under 50 ms) ");
  line("longest main-thread stall: scrolling", f.scrollStall, "(aim: under 50 ms) ");
  line("re-sort of all rows until painted, slowest", f.resort, "(aim: under 100 ms) ");
  if (memoryToo) {
    const QString load = QStringLiteral("[load %1]").arg(f.memoryLoad);
    auto mib = [&](const char* what, qint64 kib, const char* aim = "") {
      std::printf("  %-46s %8.1f MiB %s%s\n", what, double(kib) / 1024.0, aim, qPrintable(load));
    };
    mib("memory, process tree, peak while loading", f.peakKiB, "(aim: at most 200 MiB) ");
    mib("memory, process tree, listing shown", f.shownKiB, "(aim: at most 150 MiB) ");
    mib("  with the empty folder shown before", f.treeEmptyKiB);
    std::printf(
        "  %-46s %8.0f B   (aim: at most 1024 B) %s\n", "  above it, per entry shown",
        double(f.shownKiB - f.treeEmptyKiB) * 1024.0 / double(std::max<qsizetype>(1, f.rows)),
        qPrintable(load));
    mib("  the application's share", f.appKiB);
    mib("    with the empty folder shown before", f.appEmptyKiB);
    mib("    its heap in use (rest: code, stacks, free)", f.appHeapKiB);
    mib("  the engine's share (with its library child)", f.engineKiB);
    mib("    of which the library child", f.childKiB);
  }
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_ARENA_MAX, 2);  // as the application's main does
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform says so for every window it can't size; keep the figures readable.
  static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints"))) standard(type, context, text);
      });
  if (qEnvironmentVariableIsEmpty("VANTRELFS_BIN")) qputenv("VANTRELFS_BIN", VANTRELFS_BIN);
  EventClock application(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QString local, sftp, million, millionSkipped,
      config = qEnvironmentVariable("VANTRELFS_RCLONE_CONFIG");
  int rounds = 3;
  const QStringList args = application.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--local"))
      local = args[i + 1];
    else if (args[i] == QLatin1String("--sftp"))
      sftp = args[i + 1];
    else if (args[i] == QLatin1String("--million"))
      million = args[i + 1];
    else if (args[i] == QLatin1String("--million-skipped"))
      millionSkipped = args[i + 1];
    else if (args[i] == QLatin1String("--rclone-config"))
      config = args[i + 1];
    else if (args[i] == QLatin1String("--rounds"))
      rounds = std::max(1, args[i + 1].toInt());
  }

  sortKeyFigures();
  if (local.isEmpty()) return 0;
  if (config.isEmpty()) config = QStringLiteral("/dev/null");

  test::BrowserParts app;
  if (!waitUntil([&] { return app.engine().hello().has_value(); }, 30000)) {
    std::fprintf(stderr, "the engine didn't start\n");
    return 1;
  }
  MemorySampler memory;
  QTemporaryDir emptyDir;

  {
    const auto [lsMs, lsLoad, lsCount] = lsjson(config, local, rounds);
    ConnectionItem here;
    here.id = QStringLiteral("local");
    here.name = QStringLiteral("This Computer");
    here.source = QStringLiteral("local");
    here.backend = QStringLiteral("local");
    here.supported = true;
    const Figures f = browse(app, here, emptyDir.path(), local, lsCount, rounds, memory);
    const auto d = benchsupport::decodeFigures(here.id, local, rounds);
    report("local folder", f, d, lsMs, lsLoad, lsCount, rounds, true);
    // The million-entry folder: one round (its listing alone takes seconds).
    if (!million.isEmpty()) {
      const auto [mMs, mLoad, mCount] = lsjson(config, million, 1);
      const Figures m = browse(app, here, emptyDir.path(), million, mCount, 1, memory);
      const auto md = benchsupport::decodeFigures(here.id, million, 1);
      report("local folder, a million entries", m, md, mMs, mLoad, mCount, 1, true);
    } else if (!millionSkipped.isEmpty()) {
      std::printf("local folder, a million entries: skipped (%s)\n", qPrintable(millionSkipped));
    }
  }
  if (!sftp.isEmpty()) {
    const qsizetype colon = sftp.indexOf(QLatin1Char(':'));
    const QString remote = sftp.left(colon), path = sftp.mid(colon + 1);
    const auto [lsMs, lsLoad, lsCount] = lsjson(config, sftp, rounds);
    ConnectionItem peer;
    peer.id = QStringLiteral("rclone:") + remote;
    peer.name = remote;
    peer.source = QStringLiteral("rclone");
    peer.backend = QStringLiteral("sftp");
    peer.supported = true;
    // The peer serves an empty folder "empty" beside the measured one.
    const Figures f = browse(app, peer, QStringLiteral("empty"), path, lsCount, rounds, memory);
    const auto d = benchsupport::decodeFigures(peer.id, path, rounds);
    report("sftp folder", f, d, lsMs, lsLoad, lsCount, rounds, false);
  }
  return 0;
}
