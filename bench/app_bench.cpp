// The application's main thread under the engine's event stream, and a large model update.
//
// 1. Transfer events: a list of 200 transfers (3 running, the rest queued, paused or finished)
//    and a minute of the engine's progress events (every 500 ms for each running transfer; a
//    running transfer ends every 20 s and the next queued one starts) are written by a stand-in
//    child on its output as fast as the pipe takes them. The application handles them on its
//    real path: the engine client reads and parses each line once, the transfers store takes
//    the record, a list model over the transfers follows it row by row. The main thread's CPU
//    time over the minute of synthetic time is the figure (aim: under 2% of one core).
// 2. A listing of 100,000 entries into the generic list model, then a new listing of the same
//    folder with 1% of the sizes changed and 100 entries gone and 100 new, then the same
//    listing once more: the time of each and the row signals it sent.
//
// Usage: bench/app_bench (built with the tests; prints its figures).
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "App/AppState.h"
#include "Models/ListModel.h"

using namespace vfsapp;

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

constexpr int kTransfers = 200;
constexpr int kRunning = 3;
constexpr int kTicks = 120;            // a minute of 500 ms ticks
constexpr int kTicksPerTransfer = 40;  // a running transfer ends after 20 s

Json transferRecord(int n, const char* state, int tick) {
  const qint64 total = 1'000'000'000;
  const qint64 bytes = std::min<qint64>(total, qint64(tick) * 12'500'000);
  Json current = Json::array();
  if (std::string(state) == "running")
    for (int f = 0; f < 4; ++f)
      current.push_back(
          {{"name", "folder/sub/file-" + std::to_string(n) + "-" + std::to_string(f) + ".bin"},
           {"size", 250'000'000},
           {"bytes", bytes / 4},
           {"percentage", int(bytes * 100 / total)},
           {"speed", 6'250'000.5}});
  Json progress = {{"bytes", bytes}, {"totalBytes", total},   {"speed", 25'000'000.25},
                   {"eta", 40},      {"transfers", tick / 4}, {"totalTransfers", 40},
                   {"deletes", 0},   {"checks", tick},        {"errors", 0}};
  if (!current.empty()) progress["current"] = current;
  Json t = {{"id", "t1797500000-" + std::to_string(n)},
            {"kind", "copy"},
            {"label", "photos-" + std::to_string(n) + " and 39 more"},
            {"source", "local"},
            {"destination", {{"connection", "a1b2c3d4e5f6"}, {"path", "bucket/backup/photos"}}},
            {"state", state},
            {"createdAt", "2026-12-17T10:00:00.123456789+01:00"},
            {"progress", progress}};
  if (std::string(state) != "queued") t["startedAt"] = "2026-12-17T10:00:01.5+01:00";
  if (std::string(state) == "done") t["endedAt"] = "2026-12-17T10:00:21+01:00";
  if (std::string(state) == "paused") t["error"] = "Paused when VantrelFS quit";
  return t;
}

std::string eventLine(const Json& data) {
  return Json{{"event", "transfer"}, {"data", data}}.dump() + "\n";
}

// The whole stream; answers how many events it holds.
int writeStream(const QString& path) {
  std::string out;
  int events = 0;
  // The list: running 0..2, queued 3..119, paused 120..159, done 160..199 (added newest first).
  for (int n = kTransfers - 1; n >= 0; --n) {
    const char* state = n < kRunning ? "running" : n < 120 ? "queued" : n < 160 ? "paused" : "done";
    out += eventLine(transferRecord(n, state, 0));
    ++events;
  }
  QList<int> running{0, 1, 2};
  QList<int> startedAt{0, 0, 0};
  int nextQueued = kRunning;
  for (int tick = 1; tick <= kTicks; ++tick) {
    for (int i = 0; i < running.size(); ++i) {
      const int age = tick - startedAt[i];
      if (age >= kTicksPerTransfer) {
        out += eventLine(transferRecord(running[i], "done", age));
        running[i] = nextQueued++;
        startedAt[i] = tick;
        out += eventLine(transferRecord(running[i], "running", 0));
        events += 2;
      } else {
        out += eventLine(transferRecord(running[i], "running", age));
        ++events;
      }
    }
  }
  Json end = transferRecord(0, "done", 0);
  end["id"] = "t-end";
  out += eventLine(end);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return 0;
  f.write(out.data(), qint64(out.size()));
  return events + 1;
}

void transferEvents() {
  QTemporaryDir dir;
  const QString stream = dir.filePath(QStringLiteral("events.jsonl"));
  const int events = writeStream(stream);
  // The stand-in engine: writes the stream, then reads requests until its input ends.
  const QString child = dir.filePath(QStringLiteral("engine.sh"));
  QFile script(child);
  if (!script.open(QIODevice::WriteOnly)) return;
  script.write(QStringLiteral("#!/bin/sh\ncat '%1'\nexec cat >/dev/null\n").arg(stream).toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("VANTRELFS_BIN", QFile::encodeName(child));

  const double before = threadCpuSeconds();
  AppState state;
  ListModel<Transfer> model({{QStringLiteral("Name"),
                              [](const Transfer& t, int role) {
                                return role == Qt::DisplayRole ? QVariant(t.label) : QVariant();
                              }},
                             {QStringLiteral("Progress"), [](const Transfer& t, int role) {
                                return role == Qt::DisplayRole ? QVariant(t.progress.bytes)
                                                               : QVariant();
                              }}});
  model.follow(&state.transfers());
  int rowSignals = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++rowSignals; });
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++rowSignals; });
  int seen = 0;
  state.engine().subscribe(QStringLiteral("transfer"), &state, [&](const Json* data) {
    ++seen;
    if (data && data->value("id", "") == "t-end") QCoreApplication::quit();
  });
  QCoreApplication::exec();
  const double cpu = threadCpuSeconds() - before;
  std::printf(
      "transfer events: %d events (%d transfers, %d running, progress every 500 ms for 60 s)\n",
      seen, kTransfers, kRunning);
  std::printf(
      "  main thread CPU: %.1f ms for 60 s of events = %.3f%% of one core (aim: under 2%%)\n",
      cpu * 1000, cpu / 60.0 * 100);
  std::printf("  model rows: %d; row signals: %d (one per event; expected %d)\n", model.rowCount(),
              rowSignals, events);
}

QList<Entry> listing(int count, int variant) {
  QList<Entry> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    // The second listing: entries 1000..1099 are gone, 100 new ones come in between, 1% grew.
    if (variant == 1 && i >= 1000 && i < 1100) continue;
    Entry e;
    e.name = QStringLiteral("file-%1.dat").arg(i, 6, 10, QLatin1Char('0'));
    e.path = QStringLiteral("bucket/folder/") + e.name;
    e.size = i + (variant == 1 && i % 100 == 0 ? 1 : 0);
    e.mimeType = QStringLiteral("application/octet-stream");
    entries.append(std::move(e));
    if (variant == 1 && i % 1000 == 500) {
      Entry n = entries.last();
      n.name += QStringLiteral(".new");
      n.path += QStringLiteral(".new");
      entries.append(std::move(n));
    }
  }
  return entries;
}

void largeListing() {
  ListModel<Entry> model({{QStringLiteral("Name"),
                           [](const Entry& e, int role) {
                             return role == Qt::DisplayRole ? QVariant(e.name) : QVariant();
                           }},
                          {QStringLiteral("Size"), [](const Entry& e, int role) {
                             return role == Qt::DisplayRole ? QVariant(e.size) : QVariant();
                           }}});
  int inserted = 0, removed = 0, changed = 0, moved = 0, layouts = 0, resets = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++moved; });
  QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  const char* names[] = {"first listing of 100,000 entries",
                         "new listing (1% changed, 100 gone, 100 new)", "the same listing again"};
  const QList<Entry> lists[] = {listing(100000, 0), listing(100000, 1), listing(100000, 1)};
  for (int step = 0; step < 3; ++step) {
    inserted = removed = changed = moved = layouts = resets = 0;
    QElapsedTimer timer;
    timer.start();
    model.setRecords(lists[step]);
    std::printf(
        "%s: %.1f ms, %d rows; signals: %d inserted, %d removed, %d moved, %d dataChanged, %d "
        "layout, %d "
        "reset\n",
        names[step], double(timer.nsecsElapsed()) / 1e6, model.rowCount(), inserted, removed, moved,
        changed, layouts, resets);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  transferEvents();
  largeListing();
  return 0;
}
