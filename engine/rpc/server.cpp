#include "rpc/server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <malloc.h>
#include <optional>
#include <unistd.h>

#include "base/taskpool.h"

namespace vfs::rpc {

static constexpr size_t kKeepBuffer = 1 << 20;

Reply::Reply(Result<Json> r) : m_v(std::in_place_index<2>, Error{}) {
  if (r) {
    m_v.emplace<0>(std::move(r).value());
  } else {
    m_v.emplace<2>(r.error());
  }
}

Json& Reply::operator*() {
  if (auto* stream = std::get_if<3>(&m_v)) {
    RawJson text;
    stream->write([&](std::string_view piece) { text.text.append(piece); });
    m_v.emplace<1>(std::move(text));
  }
  if (auto* raw = std::get_if<1>(&m_v)) {
    Json j = Json::parse(raw->text, nullptr, false);
    m_v.emplace<0>(j.is_discarded() ? Json() : std::move(j));
  }
  return std::get<0>(m_v);
}

void Writer::writeLine(std::string line) {
  line.push_back('\n');
  std::unique_lock<std::mutex> lk(m_mu);
  if (m_writing) {
    // The writing thread takes this line with its next write.
    m_pending.append(line);
    return;
  }
  // Nothing is queued while no thread writes: this line goes out as it is, without a copy.
  m_writing = true;
  writeAndDrain(lk, std::move(line));
}

void Writer::writeAndDrain(std::unique_lock<std::mutex>& lk, std::string batch) {
  for (;;) {
    lk.unlock();
    writeAll(batch);
    batch.clear();
    lk.lock();
    if (m_pending.empty()) break;
    batch.swap(m_pending);  // hands the emptied buffer back, keeping its capacity
  }
  m_writing = false;
  // A long burst leaves a large buffer behind; don't keep it while the engine idles.
  if (m_pending.capacity() > kKeepBuffer) std::string().swap(m_pending);
  lk.unlock();
  m_idle.notify_all();
}

void Writer::reply(int64_t id, RawStream&& result) {
  static constexpr size_t kPiece = 64 << 10;
  std::unique_lock<std::mutex> lk(m_mu);
  // The line goes out as it is made: wait for the thread writing now, then hold the output;
  // lines handed over meanwhile queue behind it.
  m_idle.wait(lk, [this] { return !m_writing; });
  m_writing = true;
  lk.unlock();
  std::string piece = "{\"id\":" + std::to_string(id) + ",\"result\":";
  piece.reserve(2 * kPiece);
  result.write([&](std::string_view text) {
    piece.append(text);
    if (piece.size() >= kPiece) {
      writeAll(piece);
      piece.clear();
    }
  });
  piece += "}\n";
  lk.lock();
  writeAndDrain(lk, std::move(piece));
}

void Writer::writeAll(const std::string& bytes) {
  // Once the output failed (its reader went away) the rest is dropped, and said once.
  if (m_broken) return;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(m_fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "vantrelfs serve: write: %s\n", std::strerror(errno));
      m_broken = true;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void Writer::flush() {
  std::unique_lock<std::mutex> lk(m_mu);
  m_idle.wait(lk, [this] { return !m_writing && m_pending.empty(); });
}

void Writer::reply(int64_t id, const Json& result) {
  std::string line = "{\"id\":" + std::to_string(id) + ",\"result\":";
  line += dumpCompact(result);
  line += '}';
  writeLine(std::move(line));
}

void Writer::reply(int64_t id, RawJson&& result) {
  std::string head = "{\"id\":" + std::to_string(id) + ",\"result\":";
  std::string& line = result.text;
  // One move of the text within its buffer when it has room for the rest of the line.
  line.reserve(head.size() + line.size() + 2);
  line.insert(0, head);
  line.push_back('}');
  writeLine(std::move(line));
}

void Writer::replyError(int64_t id, const std::string& message) {
  Json err;
  err["message"] = message;
  writeLine("{\"id\":" + std::to_string(id) + ",\"error\":" + dumpCompact(err) + "}");
}

void Writer::event(const std::string& name, const std::optional<Json>& data) {
  Json ev;
  ev["event"] = name;
  if (data) ev["data"] = *data;
  writeLine(dumpCompact(ev));
}

Emitter Writer::emitter() {
  return [this](const std::string& name, const std::optional<Json>& data) { event(name, data); };
}

Result<Request> decodeRequest(const std::string& line) {
  // JSON text never holds a NUL byte: the line isn't a request, not even the part before it.
  if (line.find('\0') != std::string::npos) return err("a NUL byte in the line");
  auto parsed = parseJson(line);
  if (!parsed) return parsed.error();
  const Json& j = *parsed;
  Request req;
  if (j.is_null()) return req;
  if (!j.is_object()) return err("cannot use " + jsonTypeName(j) + " as a request object");
  Decoder d(j);
  d.get("id", req.id).get("method", req.method);
  if (!d.ok()) return err(d.error());
  if (const Json* p = findKey(j, "params")) {
    req.params.present = true;
    req.params.value = *p;
  }
  return req;
}

// One request from its arrival to its reply. It lives on the heap, owned by the task that runs
// it, and is reachable by its id for "request.cancel" while it is in flight.
struct Server::Call {
  std::shared_ptr<Flight> flight;
  Writer* out = nullptr;
  const Handler* handler = nullptr;  // in flight->table
  Request req;
  Context ctx;
  Call* prev = nullptr;  // the newer and the older call under the same id
  Call* next = nullptr;

  void run();
};

Server::Server(Writer& out, MethodTable table, Options options) : m_out(out), m_opts(options) {
  if (!m_opts.pool) m_opts.pool = &TaskPool::shared();
  m_flight->table = std::move(table);
  m_cancel = [this](const Context&, const RawParams& p) -> Reply {
    int64_t id = 0;
    if (!p.empty()) {
      std::string reason = requireObject(p.value);
      if (reason.empty()) {
        Decoder d(p.value);
        d.get("ID", id);
        reason = d.error();
      }
      if (!reason.empty()) return err("bad params: " + reason);
    }
    std::lock_guard<std::mutex> lk(m_flight->cancelMu);
    // Every request in flight under the id: one id may be used by several at once.
    auto it = m_flight->calls.find(id);
    if (it != m_flight->calls.end())
      for (Call* c = it->second; c; c = c->next) c->ctx.cancel();
    return Json{{"ok", true}};
  };
  m_flight->table["request.cancel"] = m_cancel;
}

void Server::handleLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return;
  auto req = decodeRequest(line);
  if (!req) {
    m_out.replyError(0, "bad request: " + req.error().message);
    return;
  }
  auto it = m_flight->table.find(req->method);
  if (it == m_flight->table.end()) {
    m_out.replyError(req->id, "unknown method " + req->method);
    return;
  }
  if (req->method == "request.cancel") {
    // At once, on this thread: a cancel never waits behind the work it cancels.
    Reply r = m_cancel(Context(), req->params);
    if (r)
      m_out.reply(req->id, *r);
    else
      m_out.replyError(req->id, r.error().message);
    return;
  }
  start(std::move(*req), it->second);
}

void Server::start(Request req, const Handler& handler) {
  // The handler stays where it is: the table lives in the flight, which every call holds.
  Call* call = new Call{m_flight, &m_out, &handler, std::move(req), Context()};
  m_flight->enter(call);
  // The task is one pointer: the pool holds it without an allocation of its own.
  Status queued = m_opts.pool->run([call] { call->run(); });
  if (!queued) {
    m_out.replyError(call->req.id, "can't start the request: " + queued.error().message);
    call->ctx.cancel();
    call->flight->finished(call);
    delete call;
  }
}

void Server::Call::run() {
  std::optional<Reply> r;
  bool streamed = false;
  try {
    r.emplace((*handler)(ctx, req.params));
  } catch (const std::exception& e) {
    r.emplace(err(std::string("internal error: ") + e.what()));
  } catch (...) {
    r.emplace(err("internal error: unknown exception"));
  }
  {
    std::shared_lock<std::shared_mutex> lk(flight->replyMu);
    if (!flight->abandoned) {
      if (RawJson* raw = r->raw()) {
        out->reply(req.id, std::move(*raw));
      } else if (RawStream* stream = r->stream()) {
        out->reply(req.id, std::move(*stream));
        streamed = true;
      } else if (*r) {
        out->reply(req.id, **r);
      } else {
        out->replyError(req.id, r->error().message);
      }
    }
  }
  r.reset();
  // A large result (a folder's listing) was freed: give its memory back to the system rather
  // than keep it resident in this thread's heap while the engine idles.
  if (streamed) malloc_trim(0);
  ctx.cancel();
  // The flight may go with this call (the server is gone): let go of it last.
  std::shared_ptr<Flight> keep = std::move(flight);
  keep->finished(this);
  delete this;
}

void Server::Flight::enter(Call* call) {
  {
    std::lock_guard<std::mutex> lk(cancelMu);
    auto [it, fresh] = calls.try_emplace(call->req.id, call);
    if (!fresh) {
      call->next = it->second;
      it->second->prev = call;
      it->second = call;
    }
  }
  inFlight.fetch_add(1, std::memory_order_relaxed);
}

void Server::Flight::finished(Call* call) {
  {
    std::lock_guard<std::mutex> lk(cancelMu);
    // Only this call goes; others under the same id stay cancellable.
    if (call->next) call->next->prev = call->prev;
    if (call->prev) {
      call->prev->next = call->next;
    } else if (call->next) {
      calls[call->req.id] = call->next;
    } else {
      calls.erase(call->req.id);
    }
    call->prev = call->next = nullptr;
  }
  if (inFlight.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Taking the lock orders this with a waiter between its check and its sleep.
    std::lock_guard<std::mutex> lk(flightMu);
    flightCv.notify_all();
  }
}

void Server::cancelAll() {
  std::lock_guard<std::mutex> lk(m_flight->cancelMu);
  for (auto& [id, first] : m_flight->calls)
    for (Call* c = first; c; c = c->next) c->ctx.cancel();
}

bool Server::waitIdle(std::chrono::steady_clock::time_point until) {
  {
    std::unique_lock<std::mutex> lk(m_flight->flightMu);
    auto idle = [this] { return m_flight->inFlight.load(std::memory_order_acquire) == 0; };
    if (until == std::chrono::steady_clock::time_point::max()) {
      m_flight->flightCv.wait(lk, idle);
    } else if (!m_flight->flightCv.wait_until(lk, until, idle)) {
      return false;
    }
  }
  // A reply may still sit in the writer's queue, behind a line another thread is writing.
  m_out.flush();
  return true;
}

Status Server::serve(int fd) {
  std::string buf;
  buf.reserve(kStartBuffer);
  std::string chunk(kStartBuffer, '\0');
  size_t scanFrom = 0;
  Status result;
  for (;;) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = err(std::string("read: ") + std::strerror(errno));
      break;
    }
    if (n == 0) {
      if (!buf.empty()) handleLine(std::move(buf));
      break;
    }
    buf.append(chunk.data(), static_cast<size_t>(n));
    size_t start = 0;
    bool tooLong = false;
    for (;;) {
      size_t nl = buf.find('\n', scanFrom);
      if (nl == std::string::npos) break;
      if (nl - start + 1 > kMaxLine) {
        tooLong = true;
        break;
      }
      handleLine(buf.substr(start, nl - start));
      start = nl + 1;
      scanFrom = start;
    }
    if (tooLong) {
      result = err("read: a line longer than 64 MiB");
      break;
    }
    if (start > 0) {
      buf.erase(0, start);
      scanFrom = 0;
    }
    scanFrom = buf.size();
    if (buf.size() >= kMaxLine) {
      result = err("read: a line longer than 64 MiB");
      break;
    }
  }
  // The input is over: what is still in flight after a short grace (most likely waiting on a
  // server that doesn't answer) is cancelled, and the server returns within a bounded time
  // even when a request ignores its cancellation (its reply is then lost).
  auto now = std::chrono::steady_clock::now();
  if (!waitIdle(now + m_opts.grace)) {
    cancelAll();
    if (!waitIdle(std::chrono::steady_clock::now() + m_opts.bound)) {
      std::unique_lock<std::shared_mutex> lk(m_flight->replyMu);
      m_flight->abandoned = true;
    }
  }
  return result;
}

}  // namespace vfs::rpc
