/*
 * Keeps running counts per group name in one map guarded by one mutex. Starting a file adds its
 * size to the group's totals and hands the caller a shared Flight, whose atomic counters it can
 * raise without the lock. Ending the file folds those counters into the group's sums, and a merge
 * adds the sums plus the live counters to a Progress. Counts stay until the group is dropped.
 */
#include "engine/transfers_stats.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "engine/transfers.h"

namespace vfs::engine {

namespace {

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
    // After a drop, or on a second end of the same flight, nothing is found and nothing is counted
    // twice.
    if (it == groups().end()) return;
    Group& g = it->second;
    auto pos = std::find(g.live.begin(), g.live.end(), f);
    if (pos == g.live.end()) return;
    g.live.erase(pos);
    // Done under the same lock as the erase, so a merge sees these bytes either as live or as
    // finished, never both.
    g.bytes += f->bytes.load();
    g.moved += f->moved.load();
    if (!counted) return;
    if (ok) {
        g.transfers++;
    } else {
        g.errors++;
    }
}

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
        // Whole percent, rounded down: 50 of 200 bytes gives 25. An empty file stays at 0 instead
        // of dividing by zero.
        c.percentage = f->size > 0 ? b * 100 / f->size : 0;
        c.speed = perSecond(m, f->started);
        p.current.push_back(std::move(c));
    }
    std::sort(p.current.begin(), p.current.end(), [](const Current& a, const Current& b) { return a.name < b.name; });
    p.bytes += bytes;
    p.totalBytes += g.totalBytes;
    p.transfers += g.transfers;
    p.totalTransfers += g.totalTransfers;
    p.errors += g.errors;
    double speed = perSecond(moved, g.started);
    p.speed += speed;
    // With 100 total, 40 done and speed 20, eta is 3 seconds; otherwise the eta already in p
    // stays.
    if (p.speed > 0 && p.totalBytes >= p.bytes) p.eta = static_cast<double>(p.totalBytes - p.bytes) / p.speed;
}

void drop(const std::string& group) {
    std::lock_guard lock(mu);
    groups().erase(group);
}

}  // namespace EngineStats

}  // namespace vfs::engine
