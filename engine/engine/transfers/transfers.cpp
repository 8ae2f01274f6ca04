/*
 * Queues copies and moves, runs up to three at a time on threads of their own and reports their
 * state as events. A transfer enters by add(), is started by schedule() and carried out by
 * execute(), which records the outcome and calls schedule() again for the freed slot. The run of a
 * copy is copyItems(), which hands items one after another to copyOne(). A timer calls tick() to
 * refresh the progress of running transfers. m_mu guards the records; stats calls and events
 * happen outside it, and unfinished copies are kept in a file once persist() has named one.
 */
#include "engine/transfers/transfers.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <thread>

#include "base/jsonread.h"
#include "engine/browse/oddnames.h"
#include "engine/connections/resolve.h"
#include "engine/transfers/resume.h"
#include "engine/transfers/stats.h"
#include "library/asyncjob.h"
#include "library/rclone.h"
#include "store/files.h"

namespace vfs::engine {

namespace {

using namespace std::chrono_literals;

bool isZero(SysTime t) { return t == SysTime{}; }

std::string baseName(const std::string& cleaned) {
  if (cleaned.empty()) return "/";
  auto slash = cleaned.rfind('/');
  return slash == std::string::npos ? cleaned : cleaned.substr(slash + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

Result<Json> stats(const std::string& group) {
  return library::Rclone::shared().call(Context::background(), "core/stats", {{"group", group}});
}

// The library's report of the group with the bytes the engine moved itself.
Progress progressOf(const std::string& group) {
  auto s = stats(group);
  Progress p = s ? progressFromStats(*s) : Progress{};
  EngineStats::merge(group, p);
  return p;
}

// Both halves have to go: the group is named after the transfer, so leftovers would be added to
// the counts of a resumed run.
void deleteStatsGroup(const std::string& group) {
  (void)library::Rclone::shared().call(Context::background(), "core/stats-delete",
                                       {{"group", group}});
  EngineStats::drop(group);
}

// Discards under way in this process: an ending process waits for them (Manager::Settle).
std::mutex discardMu;
// Guarded by discardMu, which may be taken while m_mu is held, as cancel() and execute() do;
// taking m_mu under discardMu would risk a deadlock.
int discarding = 0;

void discardInBackground(const std::shared_ptr<ResumeLog>& log) {
  if (!log) return;
  {
    std::lock_guard lock(discardMu);
    // Counted before the thread starts, so a settle() that comes right after can't miss it.
    discarding++;
  }
  auto done = [] {
    std::lock_guard lock(discardMu);
    discarding--;
  };
  try {
    std::thread([log, done] {
      discard(log);
      done();
    }).detach();
  } catch (const std::exception&) {
    done();
    discard(log);  // no thread to spare: discard on this one
  }
}

bool terminal(const std::string& state) {
  return state == "done" || state == "failed" || state == "paused" || state == "cancelled";
}

}  // namespace

void decode(Decoder& d, CopyRequest& r) {
  d.get("kind", r.kind)
      .get("source", r.source)
      .get("paths", r.paths)
      .object("destination", [&](Decoder& s) { decode(s, r.destination); });
}

// The keys have to match those decode() reads, as saved transfers come back through it.
Json toJson(const CopyRequest& r) {
  return Json{
      {"kind", r.kind},
      {"source", r.source},
      {"paths", r.paths},
      {"destination", {{"connection", r.destination.connection}, {"path", r.destination.path}}}};
}

Json toJson(const Transfer& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["kind"] = t.kind;
  j["label"] = t.label;
  if (!t.jobId.empty()) j["jobId"] = t.jobId;
  j["source"] = t.source;
  j["destination"] = Json{{"connection", t.destination.connection}, {"path", t.destination.path}};
  j["state"] = t.state;
  if (!t.error.empty()) j["error"] = t.error;
  j["createdAt"] = formatLocal(t.createdAt);
  if (!isZero(t.startedAt)) j["startedAt"] = formatLocal(t.startedAt);
  if (!isZero(t.endedAt)) j["endedAt"] = formatLocal(t.endedAt);
  j["progress"] = toJson(t.progress);
  return j;
}

std::string copyLabel(const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  std::string name = baseName(clean("/" + paths[0]));
  if (paths.size() > 1) name += " and " + std::to_string(paths.size() - 1) + " more";
  return name;
}

std::shared_ptr<Manager> Manager::create(rpc::Emitter emitter) {
  std::shared_ptr<Manager> m(new Manager());
  m->m_emitter = std::move(emitter);
  // The timer thread holds a weak pointer and locks it for one tick at a time, so it doesn't keep
  // the manager alive; it ends at the first wake-up after the last owner is gone.
  std::weak_ptr<Manager> weak = m;
  std::thread([weak] {
    for (;;) {
      std::this_thread::sleep_for(500ms);
      auto self = weak.lock();
      if (!self) return;
      self->tick();
    }
  }).detach();
  return m;
}

Transfer Manager::snapshot(const Transfer& t) {
  Transfer s = t;
  s.run = nullptr;
  s.runCtx.reset();
  s.resume.reset();
  return s;
}

// Called with m_mu released, so a listener can call back into the manager without a deadlock.
void Manager::emit(const Transfer& s) {
  if (m_emitter) m_emitter("transfer", toJson(s));
}

Result<Transfer> Manager::copy(std::string kind, const std::string& source,
                               const std::vector<std::string>& paths,
                               const std::string& dstConnection, const std::string& dstPath,
                               const Context* request) {
  if (kind.empty()) kind = "copy";
  if (kind != "copy" && kind != "move") return err("kind must be copy or move");
  if (paths.empty()) return err("nothing to " + kind);
  CopyRequest req{kind, source, paths, Location{dstConnection, dstPath}};
  return add(copyTransfer(req, copyLabel(paths)), request);
}

Transfer Manager::copyTransfer(const CopyRequest& req, const std::string& label) {
  Transfer t;
  t.kind = req.kind;
  t.label = label;
  t.source = req.source;
  t.destination = req.destination;
  t.request = req;
  t.resume = std::make_shared<ResumeLog>();
  // The run owns a copy of the request and shares the log, so the same function can run again
  // after a pause or a failure. Later runs get the same log, which cancel() reaches through
  // t.resume.
  t.run = [req, log = t.resume](const Context& ctx, const std::string& group) {
    return copyItems(ctx, group, req, log);
  };
  return t;
}

void Manager::saveLocked() {
  if (m_file.empty()) return;
  Json saved = Json::array();
  for (const auto& id : m_order) {
    const Transfer& t = m_byId[id];
    // Running transfers are saved as well, since the process may end in the middle of one.
    // Finished, failed and cancelled ones drop out of the file with the next save.
    if (!t.request || (t.state != "queued" && t.state != "running" && t.state != "paused"))
      continue;
    saved.push_back(Json{{"label", t.label},
                         {"request", toJson(*t.request)},
                         {"createdAt", formatLocal(t.createdAt)}});
  }
  auto slash = m_file.rfind('/');
  if (slash != std::string::npos && slash > 0) ::mkdir(m_file.substr(0, slash).c_str(), 0700);
  // Failures leave the previous file in place; the next change tries again.
  (void)store::writeFileAtomic(m_file, saved.dump(2));
}

void Manager::persist(const std::string& path) {
  std::lock_guard lock(m_mu);
  m_file = path;
  Json saved;
  if (!store::readJSON(path, saved).ok() || !saved.is_array()) return;
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  for (const auto& item : saved) {
    if (!item.is_object()) continue;
    std::string label, created;
    CopyRequest req;
    Decoder d(item);
    d.get("label", label).get("createdAt", created).object("request", [&](Decoder& r) {
      decode(r, req);
    });
    if (!d.ok()) continue;
    if (req.kind.empty()) req.kind = "copy";
    Transfer t = copyTransfer(req, label);
    ++m_seq;
    // The "-r" sets restored ids apart from those of add(), and m_seq tells entries restored in
    // the same second apart.
    t.id = "t" + std::string(stamp) + "-r" + std::to_string(m_seq);
    // No schedule() follows: a restored transfer waits until resume() is called.
    t.state = "paused";
    t.error = "Paused when VantrelFS quit";
    t.createdAt = parseRFC3339(created).value_or(std::chrono::system_clock::now());
    m_order.push_back(t.id);
    m_byId[t.id] = std::move(t);
  }
}

Transfer Manager::add(Transfer t, const Context* request) {
  // With listeners, a transfer asked for by a request waits for that request's end (its reply
  // is out by then), so no event of its run can reach them before the reply.
  bool hold = request && m_emitter;
  if (hold) t.held = true;
  Transfer snap;
  {
    std::lock_guard lock(m_mu);
    ++m_seq;
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    t.id = "t" + std::to_string(secs.count()) + "-" + std::to_string(m_seq);
    t.state = "queued";
    t.createdAt = std::chrono::system_clock::now();
    m_order.push_back(t.id);
    snap = snapshot(t);
    m_byId[t.id] = std::move(t);
    saveLocked();
  }
  emit(snap);
  if (hold) {
    std::weak_ptr<Manager> weak = shared_from_this();
    std::string id = snap.id;
    request->onCancel([weak, id] {
      // By now the manager may be gone, or the transfer cancelled and cleared, so both are looked
      // up again.
      auto self = weak.lock();
      if (!self) return;
      {
        std::lock_guard lock(self->m_mu);
        if (auto it = self->m_byId.find(id); it != self->m_byId.end()) it->second.held = false;
      }
      self->schedule();
    });
  }
  schedule();
  return snap;
}

// Starts queued transfers from the oldest on while slots are free. m_mu is held throughout, so two
// callers can't start the same one. With two running and A (held), B and C queued, A is passed
// over, B starts and C waits for a slot.
void Manager::schedule() {
  std::lock_guard lock(m_mu);
  for (const auto& id : m_order) {
    if (m_running >= kLimit) break;
    Transfer& t = m_byId[id];
    if (t.state != "queued" || t.held) continue;
    Context ctx;  // from the background: no request's end reaches it
    // The record keeps the context, because cancel() and pause() stop the run through it.
    t.runCtx = ctx;
    t.state = "running";
    t.startedAt = std::chrono::system_clock::now();
    ++m_running;
    // The thread's shared pointer keeps the manager alive until the run is over.
    auto self = shared_from_this();
    std::thread([self, id, ctx] { self->execute(id, ctx); }).detach();
  }
}

// Runs one transfer on its own thread, without holding m_mu during the copy. The final stats are
// read before the group is deleted, and the outcome is stored and the slot given back in one
// locked step.
void Manager::execute(const std::string& id, Context ctx) {
  RunFn run;
  {
    std::lock_guard lock(m_mu);
    run = m_byId[id].run;
  }
  Status st = run ? run(ctx, id) : Status(err("nothing to run"));
  auto report = stats(id);
  Progress progress = report ? progressFromStats(*report) : Progress{};
  EngineStats::merge(id, progress);
  // A run can end well and still have counted errors; these make the transfer fail, with the last
  // message, or "3 errors" when there is none.
  if (st.ok() && report && jsonInt(*report, "errors") > 0) {
    std::string last;
    if (auto it = report->find("lastError"); it != report->end() && it->is_string())
      last = it->get<std::string>();
    st = err(last.empty() ? std::to_string(jsonInt(*report, "errors")) + " errors"
                          : library::stripWrapper(last));
  }
  Transfer snap;
  {
    std::lock_guard lock(m_mu);
    Transfer& t = m_byId[id];
    t.progress = std::move(progress);
    t.endedAt = std::chrono::system_clock::now();
    // The context is asked before the status, so a stopped run doesn't show up as failed. pause()
    // sets pausing before it cancels the context, which tells a pause from a plain cancel.
    if (ctx.cancelled() && t.pausing) {
      t.state = "paused";
    } else if (ctx.cancelled()) {
      t.state = "cancelled";
      discardInBackground(t.resume);
    } else if (!st.ok()) {
      t.state = "failed";
      t.error = st.error().message;
    } else {
      t.state = "done";
    }
    t.pausing = false;
    --m_running;
    t.runCtx.reset();
    snap = snapshot(t);
    saveLocked();
  }
  deleteStatsGroup(id);
  emit(snap);
  schedule();
}

void Manager::tick() {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(m_mu);
    for (const auto& id : m_order)
      if (m_byId[id].state == "running") ids.push_back(id);
  }
  if (ids.empty()) return;
  // The stats are read outside the lock (each is a round trip to the child).
  std::vector<std::pair<std::string, Progress>> read;
  for (const auto& id : ids) read.emplace_back(id, progressOf(id));
  std::vector<Transfer> snaps;
  {
    std::lock_guard lock(m_mu);
    for (auto& [id, p] : read) {
      auto it = m_byId.find(id);
      // The run may have ended during the read; execute() has then stored the final progress,
      // which this older one must not replace.
      if (it == m_byId.end() || it->second.state != "running") continue;
      it->second.progress = std::move(p);
      snaps.push_back(snapshot(it->second));
    }
  }
  for (const auto& s : snaps) emit(s);
}

std::vector<Transfer> Manager::list() {
  std::lock_guard lock(m_mu);
  std::vector<Transfer> out;
  for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) out.push_back(snapshot(m_byId[*it]));
  return out;
}

// A queued or paused transfer is cancelled on the spot. A running one is just told to stop:
// execute() sets the state, discards the leftovers and sends the event later. One that is already
// over is left as it is, and the call still succeeds.
Status Manager::cancel(const std::string& id) {
  std::optional<Transfer> snap;
  {
    std::lock_guard lock(m_mu);
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return err("no transfer \"" + id + "\"");
    Transfer& t = it->second;
    if (t.state == "queued" || t.state == "paused") {
      t.state = "cancelled";
      t.endedAt = std::chrono::system_clock::now();
      discardInBackground(t.resume);
      snap = snapshot(t);
    } else if (t.state == "running" && t.runCtx) {
      t.runCtx->cancel();
    }
    saveLocked();
  }
  if (snap) emit(*snap);
  return Status::success();
}

// Polls every 20 ms. The order of the two checks matters: execute() registers a discard in the
// same locked step that ends "running", so once no run is stopping, its discard is already
// counted.
bool Manager::settle(std::chrono::steady_clock::time_point until) {
  for (;;) {
    bool stopping = false;
    {
      std::lock_guard lock(m_mu);
      for (const auto& [id, t] : m_byId)
        if (t.state == "running" && t.runCtx && t.runCtx->cancelled() && !t.pausing)
          stopping = true;
    }
    if (!stopping) {
      std::lock_guard lock(discardMu);
      if (discarding == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
}

Status Manager::pause(const std::string& id) {
  std::optional<Transfer> snap;
  {
    std::lock_guard lock(m_mu);
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return err("no transfer \"" + id + "\"");
    Transfer& t = it->second;
    if (t.state == "queued") {
      t.state = "paused";
      snap = snapshot(t);
    } else if (t.state == "running" && t.runCtx) {
      // Set before the cancel and under m_mu, so execute() sees it when it sorts out why the run
      // stopped.
      t.pausing = true;
      t.runCtx->cancel();
    }
    saveLocked();
  }
  if (snap) emit(*snap);
  return Status::success();
}

// Queues the transfer again under its old id and place in the order, so it may start ahead of
// newer queued ones. Queued, running and done transfers are left alone and count as success.
Status Manager::resume(const std::string& id) {
  Transfer snap;
  {
    std::lock_guard lock(m_mu);
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return err("no transfer \"" + id + "\"");
    Transfer& t = it->second;
    if (t.state != "paused" && t.state != "failed" && t.state != "cancelled")
      return Status::success();
    if (!t.run) return err(t.label + " can't be resumed");
    t.state = "queued";
    t.error.clear();
    t.endedAt = SysTime{};
    snap = snapshot(t);
    saveLocked();
  }
  emit(snap);
  schedule();
  return Status::success();
}

void Manager::pauseAll() {
  // pause() locks m_mu itself, so the ids are gathered first. A transfer that moves from queued to
  // running in between is still caught, as pause() handles both.
  std::vector<std::string> ids;
  {
    std::lock_guard lock(m_mu);
    for (const auto& id : m_order)
      if (m_byId[id].state == "running" || m_byId[id].state == "queued") ids.push_back(id);
  }
  for (const auto& id : ids) (void)pause(id);
}

void Manager::resumeAll() {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(m_mu);
    for (const auto& id : m_order)
      if (m_byId[id].state == "paused") ids.push_back(id);
  }
  for (const auto& id : ids) (void)resume(id);
}

// The saved file needs no rewrite, as the states erased here aren't kept in it.
void Manager::clear() {
  std::lock_guard lock(m_mu);
  std::vector<std::string> kept;
  for (const auto& id : m_order) {
    const auto& s = m_byId[id].state;
    if (s == "paused" || s == "queued" || s == "running") {
      kept.push_back(id);
    } else {
      m_byId.erase(id);
    }
  }
  m_order = std::move(kept);
}

// Looks at the transfer about every 200 ms and at ctx every 20 ms. An ended transfer wins over an
// ended ctx. After a cancel the snapshot returned is the one from before it, so its state may
// still be "running".
std::pair<Transfer, Status> Manager::wait(const Context& ctx, const std::string& id) {
  Transfer last;
  for (;;) {
    {
      std::lock_guard lock(m_mu);
      auto it = m_byId.find(id);
      if (it == m_byId.end()) return {last, err("no transfer \"" + id + "\"")};
      last = snapshot(it->second);
    }
    if (terminal(last.state)) return {last, Status::success()};
    for (int i = 0; i < 10 && !ctx.cancelled(); i++) std::this_thread::sleep_for(20ms);
    if (ctx.cancelled()) {
      (void)cancel(id);
      return {last, cancelledError()};
    }
  }
}

namespace {

// Tells a file from other failures by the end of the message, as in "a.iso is a file, not a
// folder". copyOne() depends on this wording to reach its single-file branch.
bool isFileAnswer(const Error& e) {
  const std::string tail = "is a file, not a folder";
  return e.message.size() >= tail.size() &&
         e.message.compare(e.message.size() - tail.size(), tail.size(), tail) == 0;
}

// Tries three ways in turn: an odd name as a filtered copy of its parent folder, then a folder,
// then a single file. There is no separate test for a file up front; it shows by the error dirFs()
// gives. Moves go past the resumable copies, straight to the library.
Status copyOne(const CopyRun& run, const CopyRequest& req, const std::string& item,
               const std::string& target, const Json& filter) {
  const Context& ctx = run.ctx;
  bool move = req.kind == "move";
  // A name the library shows with U+FFFD goes as a filtered copy of its folder (it keeps its name).
  auto odd = findOddItem(ctx, req.source, item);
  if (!odd) return odd.error();
  if (*odd) {
    auto slash = target.rfind('/');
    auto to = dirFs(ctx, req.destination.connection,
                    slash == std::string::npos ? "" : target.substr(0, slash));
    if (!to) return to.error();
    Json p{{"srcFs", (*odd)->parentDir.fs},
           {"dstFs", to->fs},
           {"createEmptySrcDirs", true},
           {"_filter", oddFilter(**odd, filter)}};
    if (move) p["deleteEmptySrcDirs"] = true;
    return library::runJob(ctx, move ? "sync/move" : "sync/copy", p, run.group);
  }
  auto dir = dirFs(ctx, req.source, item);
  if (dir) {
    auto to = dirFs(ctx, req.destination.connection, target);
    if (!to) return to.error();
    if (!move && resumes(*dir, *to))
      return copyDirResumable(run, *dir, req.destination.connection, target, *to, filter);
    Json p{{"srcFs", dir->fs}, {"dstFs", to->fs}, {"createEmptySrcDirs", true}};
    if (move) p["deleteEmptySrcDirs"] = true;
    return library::runJob(ctx, move ? "sync/move" : "sync/copy", withFilter(p, filter), run.group);
  }
  if (!isFileAnswer(dir.error())) return dir.error();
  auto from = locate(ctx, req.source, item);
  if (!from) return from.error();
  auto to = locate(ctx, req.destination.connection, target);
  if (!to) return to.error();
  if (!move) {
    FileEnd src{from->remote, from->path};
    auto f = statFile(ctx, src);
    if (!f) return f.error();
    // An empty answer, or a file resumableCopy() declines, falls through to the library job below.
    if (*f) {
      auto handled =
          resumableCopy(run, src, **f, req.destination.connection, target, {to->remote, to->path});
      if (!handled) return handled.error();
      if (*handled) return Status::success();
    }
  }
  Json p{{"srcFs", from->remote.fs},
         {"srcRemote", from->path},
         {"dstFs", to->remote.fs},
         {"dstRemote", to->path}};
  return library::runJob(ctx, move ? "operations/movefile" : "operations/copyfile",
                         withFilter(p, filter), run.group);
}

}  // namespace

// A failed item doesn't stop the ones after it; its message is kept together with the path as
// given. A cancel does end the loop, and its error comes back in place of the failures gathered so
// far.
Status copyItems(const Context& ctx, const std::string& group, const CopyRequest& req,
                 const std::shared_ptr<ResumeLog>& log) {
  CopyRun run{ctx, group, log};
  auto filter = macFilesFilter(ctx, req.destination.connection, {}, {});
  if (!filter) return filter.error();
  bool keeps = keepsMacFiles(req.destination.connection);
  std::string dst = clean(req.destination.path);
  std::string failures;
  for (const auto& given : req.paths) {
    if (ctx.cancelled()) return cancelledError();
    std::string item = clean(given);
    // Left out silently, since the destination doesn't keep such files; a request of nothing else
    // succeeds.
    if (!keeps && isMacOnly(item)) continue;
    Status st;
    if (item.empty()) {
      st = err("can't " + req.kind + " a whole connection; open it and pick folders");
    } else {
      std::string target = joinPath(dst, baseName(item));
      // On one connection, copying "a" to "a/b" gives the target "a/b/a", which lies inside "a"
      // and is refused. The added slash lets a target such as "ab" pass, and target == item
      // catches an item copied into the folder it is already in.
      if (req.source == req.destination.connection &&
          (target == item || target.rfind(item + "/", 0) == 0)) {
        st = err(given + ": can't " + req.kind + " a folder into itself");
      } else {
        st = copyOne(run, req, item, target, *filter);
        if (!st.ok() && ctx.cancelled()) return cancelledError();
        if (!st.ok()) st = st.error().wrap(given);
      }
    }
    if (!st.ok()) failures += (failures.empty() ? "" : "\n") + st.error().message;
  }
  if (!failures.empty()) return err(failures);
  return Status::success();
}

}  // namespace vfs::engine
