/*
 * Counts the bytes the engine moves itself, per named group, and turns progress into and out of
 * JSON. begin() puts a Flight into a group, the code that moves the bytes adds to its atomics, and
 * end() folds it into the group's sums. merge() lays those sums and the open flights over a
 * Progress, such as one progressFromStats() has filled from the library's report. One mutex guards
 * the groups; the flights' counters are read without stopping their writers.
 */
#include "engine/transfers/stats.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/jsonread.h"

namespace vfs::engine {

namespace {

// Finished flights live on as sums, open ones in live; totalBytes and totalTransfers already grow
// at begin().
struct Group {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  int64_t bytes = 0;  // of finished files
  int64_t moved = 0;
  int64_t totalBytes = 0;
  int64_t transfers = 0;
  int64_t totalTransfers = 0;
  int64_t errors = 0;
  std::vector<std::shared_ptr<Flight>> live;
};

std::mutex mu;
std::map<std::string, Group>& groups() {
  static std::map<std::string, Group> g;
  return g;
}

// Average since the start, not a momentary rate: 50 MB in 10 s gives 5 MB/s. Up to 1 ms it yields
// 0, which avoids a division by almost nothing.
double perSecond(int64_t n, std::chrono::steady_clock::time_point since) {
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  return secs > 0.001 ? static_cast<double>(n) / secs : 0.0;
}

}  // namespace

namespace EngineStats {

std::shared_ptr<Flight> begin(const std::string& group, const std::string& name, int64_t size) {
  auto f = std::make_shared<Flight>();
  f->name = name;
  f->size = size;
  std::lock_guard lock(mu);
  Group& g = groups()[group];
  g.totalBytes += size;
  g.totalTransfers++;
  g.live.push_back(f);
  return f;
}

void end(const std::string& group, const std::shared_ptr<Flight>& f, bool ok, bool counted) {
  std::lock_guard lock(mu);
  auto it = groups().find(group);
  if (it == groups().end()) return;
  Group& g = it->second;
  auto pos = std::find(g.live.begin(), g.live.end(), f);
  // A second end() for the same flight stops here, so its bytes can't enter the sums twice.
  if (pos == g.live.end()) return;
  g.live.erase(pos);
  g.bytes += f->bytes.load();
  g.moved += f->moved.load();
  if (!counted) return;
  if (ok) {
    g.transfers++;
  } else {
    g.errors++;
  }
}

// Adds to what p holds, so p has to be a fresh report each time; merging twice would double the
// counts.
void merge(const std::string& group, Progress& p) {
  std::lock_guard lock(mu);
  auto it = groups().find(group);
  if (it == groups().end()) return;
  const Group& g = it->second;
  int64_t bytes = g.bytes, moved = g.moved;
  for (const auto& f : g.live) {
    int64_t b = f->bytes.load(), m = f->moved.load();
    bytes += b;
    moved += m;
    Current c;
    c.name = f->name;
    c.size = f->size;
    c.bytes = b;
    c.percentage = f->size > 0 ? b * 100 / f->size : 0;
    // Speed takes moved, not bytes: with 900 of 1000 bytes there beforehand and 50 moved in 10 s,
    // the row shows 95 percent but 5 bytes per second.
    c.speed = perSecond(m, f->started);
    p.current.push_back(std::move(c));
  }
  std::sort(p.current.begin(), p.current.end(),
            [](const Current& a, const Current& b) { return a.name < b.name; });
  p.bytes += bytes;
  p.totalBytes += g.totalBytes;
  p.transfers += g.transfers;
  p.totalTransfers += g.totalTransfers;
  p.errors += g.errors;
  double speed = perSecond(moved, g.started);
  p.speed += speed;
  // Worked out anew from the merged sums: 300 total, 100 done at 50 per second gives 4 s. Without
  // speed, or with more bytes than the total, the value p came with stays.
  if (p.speed > 0 && p.totalBytes >= p.bytes)
    p.eta = static_cast<double>(p.totalBytes - p.bytes) / p.speed;
}

void drop(const std::string& group) {
  std::lock_guard lock(mu);
  groups().erase(group);
}

}  // namespace EngineStats

Json toJson(const Progress& p) {
  Json j = Json::object();
  j["bytes"] = p.bytes;
  j["totalBytes"] = p.totalBytes;
  j["speed"] = p.speed;
  j["eta"] = p.eta ? Json(*p.eta) : Json(nullptr);
  j["transfers"] = p.transfers;
  j["totalTransfers"] = p.totalTransfers;
  j["deletes"] = p.deletes;
  j["checks"] = p.checks;
  j["errors"] = p.errors;
  if (!p.current.empty()) {
    Json cur = Json::array();
    for (const auto& c : p.current)
      cur.push_back(Json{{"name", c.name},
                         {"size", c.size},
                         {"bytes", c.bytes},
                         {"percentage", c.percentage},
                         {"speed", c.speed}});
    j["current"] = std::move(cur);
  }
  return j;
}

Progress progressFromStats(const Json& s) {
  Progress p;
  if (!s.is_object()) return p;
  p.bytes = jsonInt(s, "bytes");
  p.totalBytes = jsonInt(s, "totalBytes");
  p.speed = jsonReal(s, "speed");
  // Stays empty when the report has no number there, and toJson() then writes null.
  if (auto it = s.find("eta"); it != s.end() && it->is_number()) p.eta = it->get<double>();
  // A move the storage makes in one step (a rename on one disk, a server-side move) is counted by
  // the library as a check and a rename, never as a transfer; it moved a file all the same.
  const int64_t renames = jsonInt(s, "renames");
  p.transfers = jsonInt(s, "transfers") + renames;
  p.totalTransfers = jsonInt(s, "totalTransfers") + renames;
  p.deletes = jsonInt(s, "deletes");
  p.checks = jsonInt(s, "checks");
  p.errors = jsonInt(s, "errors");
  if (auto it = s.find("transferring"); it != s.end() && it->is_array()) {
    for (const auto& f : *it) {
      if (!f.is_object()) continue;
      Current c;
      if (auto n = f.find("name"); n != f.end() && n->is_string()) c.name = n->get<std::string>();
      c.size = jsonInt(f, "size");
      c.bytes = jsonInt(f, "bytes");
      c.percentage = jsonInt(f, "percentage");
      c.speed = jsonReal(f, "speed");
      p.current.push_back(std::move(c));
    }
    std::sort(p.current.begin(), p.current.end(),
              [](const Current& a, const Current& b) { return a.name < b.name; });
  }
  return p;
}

}  // namespace vfs::engine
