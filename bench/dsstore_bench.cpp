// Reading hostile 1 MiB .DS_Store files: for each of the worst files we know how to make, the
// time the browser's read (DsStore::folderView for ".") takes and the memory it needs above the
// file's bytes. Each file is read in a child process of its own, so one file's heap never hides
// another's peak. Aim: under 50 ms and 16 MB each.
//
//   build-<you>/bench/dsstore_bench
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Browser/DsStore.h"
#include "DsStoreWriter.h"

namespace {

using namespace vfsapp::dstest;

constexpr int kMiB = 1 << 20;

// A file whose folder record "." holds the blob under "lsvp", padded to about 1 MiB by another
// record's blob.
QByteArray withListSettings(const QByteArray& plist) {
  const int pad = std::max(0, kMiB - 512 - int(plist.size()));
  return simpleFile(
      {record(".", "lsvp", blobV(plist)), record("pad", "blob", blobV(QByteArray(pad, 'p')))});
}

// Names of one base letter and 4,094 combining marks, as many as fit: every one of them differs
// from "." and used to be normalised (quadratic in the run of marks).
QByteArray markNames() {
  QString name = QStringLiteral("a");
  for (int i = 1; i < 4095; ++i) name += QChar(i % 2 ? 0x0301 : 0x0316);
  QList<QByteArray> records;
  for (int size = 0; size + 8300 < kMiB; size += 8203)
    records.append(record(name, "bool", boolV(true)));
  return simpleFile(records);
}

// The most records one node may hold, with short names.
QByteArray manyRecords() {
  QList<QByteArray> records;
  for (int i = 0; i < 65535; ++i)
    records.append(record(QString(QChar('b' + i % 20)), "bool", boolV(true)));
  return simpleFile(records);
}

// A property list that declares as many objects as its offset table can hold (all at one offset)
// and whose value is `false`.
QByteArray declaredObjects() {
  const quint64 count = kMiB - 1024;
  QByteArray b = "bplist00";
  b += '\x08';
  b += QByteArray(qsizetype(count), '\x08');  // offset table: every object at offset 8
  QByteArray trailer(6, '\0');
  trailer += char(1);
  trailer += char(1);
  auto u64 = [](quint64 v) {
    QByteArray out;
    for (int i = 7; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
    return out;
  };
  return b + trailer + u64(count) + u64(0) + u64(9);
}

// An array of as many references (one byte each) to one `false` as fit.
QByteArray wideArray() {
  const quint64 n = kMiB - 1024;
  QByteArray array = marker(0xA, n) + QByteArray(qsizetype(n), '\x01');
  return bplistRaw({array, QByteArray(1, '\x08')}, 0, 1, 4);
}

// 64 levels of lists, each holding the next one twice: a graph of 2^64 paths.
QByteArray sharedLevels() {
  QList<QByteArray> objects;
  for (int i = 0; i < 63; ++i)
    objects.append(marker(0xA, 2) + refs({quint64(i + 1), quint64(i + 1)}, 1));
  objects.append(QByteArray(1, '\x08'));
  return bplistRaw(objects, 0, 1, 4);
}

long statusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// Reads the file in a child five times: the fastest and the median read (a loaded machine makes
// the slowest one meaningless), and the peak memory above the child's start.
void measure(const char* name, const QByteArray& file) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts over here
    const long base = statusKiB("VmRSS");
    std::vector<qint64> times;
    bool found = false;
    for (int i = 0; i < 5; ++i) {
      QElapsedTimer t;
      t.start();
      found = vfsapp::DsStore::folderView(file, QStringLiteral(".")).has_value();
      times.push_back(t.nsecsElapsed());
    }
    const long peak = statusKiB("VmHWM");
    std::sort(times.begin(), times.end());
    std::printf("%-18s %8lld bytes  %8.1f ms  %8.1f ms  %7.1f MB  %s\n", name,
                static_cast<long long>(file.size()), double(times[0]) / 1e6, double(times[2]) / 1e6,
                double(peak - base) / 1024.0, found ? "settings" : "none");
    std::fflush(stdout);
    ::_exit(0);
  }
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main() {
  std::printf("%-18s %14s  %11s  %11s  %10s  %s\n", "file", "size", "fastest", "median", "peak",
              "answer");
  measure("marks", markNames());
  measure("many-records", manyRecords());
  measure("declared-objects", withListSettings(declaredObjects()));
  measure("wide-array", withListSettings(wideArray()));
  measure("shared-levels", withListSettings(sharedLevels()));
  return 0;
}
