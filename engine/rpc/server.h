// The JSON-RPC server of `vantrelfs serve`: one request per input line, one task per request,
// replies and events written whole, one line each, under one lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"
#include "base/taskpool.h"
#include "rpc/emitter.h"

namespace vfs::rpc {

// Params as they came: absent, or any JSON value (null included).
struct RawParams {
  bool present = false;
  Json value;
  // Set when params came as text that isn't JSON (the call command): the parser's reason.
  std::string invalid;
  // Absent params and the literal null both stand for the empty record.
  bool empty() const { return !present || value.is_null(); }
};

// A result already written as JSON text; its reply line carries the text as it is. A method
// with a large result (a folder's listing) writes it straight to text instead of building a
// document first.
struct RawJson {
  std::string text;
};

// A result written as JSON text piece by piece while the reply line goes out: the text of a
// large result (a folder's listing) is never held whole. `write` hands every piece to `put`, in
// order, and must not fail half-way (its pieces are already written).
struct RawStream {
  std::function<void(const std::function<void(std::string_view)>& put)> write;
};

// What a method answers: a document, JSON text (whole or streamed), or its failure. A method
// that returns Result<Json> answers a document.
class Reply {
 public:
  Reply(Json value) : m_v(std::in_place_index<0>, std::move(value)) {}
  Reply(RawJson raw) : m_v(std::in_place_index<1>, std::move(raw)) {}
  Reply(Error e) : m_v(std::in_place_index<2>, std::move(e)) {}
  Reply(RawStream stream) : m_v(std::in_place_index<3>, std::move(stream)) {}
  Reply(Result<Json> r);

  bool ok() const { return m_v.index() != 2; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return std::get<2>(m_v); }
  // The JSON text, when the method wrote its result as text.
  RawJson* raw() { return std::get_if<1>(&m_v); }
  // The writer of the JSON text, when the method streams its result.
  RawStream* stream() { return std::get_if<3>(&m_v); }
  // The result as a document; JSON text is parsed on first use (the call command).
  Json& operator*();
  Json* operator->() { return &**this; }

 private:
  std::variant<Json, RawJson, Error, RawStream> m_v;
};

using Handler = std::function<Reply(const Context&, const RawParams&)>;
using MethodTable = std::map<std::string, Handler>;

// Binds a handler whose params decode into T through `void decode(Decoder&, T&)`.
template <class T>
Handler bind(std::function<Reply(const Context&, const T&)> fn) {
  return [fn = std::move(fn)](const Context& ctx, const RawParams& p) -> Reply {
    T params{};
    if (!p.invalid.empty()) return err("bad params: " + p.invalid);
    if (!p.empty()) {
      std::string reason = requireObject(p.value);
      if (reason.empty()) {
        Decoder d(p.value);
        decode(d, params);
        reason = d.error();
      }
      if (!reason.empty()) return err("bad params: " + reason);
    }
    return fn(ctx, params);
  };
}

// One writer over an output file descriptor. Lines go out whole and in the order they were
// handed over, by one thread at a time: a line handed over while another thread is writing
// is queued, and that thread writes it with the next write, together with every other line
// queued meanwhile, so a burst of replies costs one write instead of one each.
class Writer {
 public:
  explicit Writer(int fd) : m_fd(fd) {}
  ~Writer() { flush(); }
  void writeLine(std::string line);  // line without its newline
  void reply(int64_t id, const Json& result);
  // Splices the text into the reply line without copying it again.
  void reply(int64_t id, RawJson&& result);
  // Writes the reply line as its text is produced (lines handed over meanwhile follow it).
  void reply(int64_t id, RawStream&& result);
  void replyError(int64_t id, const std::string& message);
  void event(const std::string& name, const std::optional<Json>& data);
  Emitter emitter();
  // Waits until every line handed over so far has been written (or lost to a failed write).
  void flush();

 private:
  void writeAll(const std::string& bytes);
  // With m_writing held: writes `batch`, then every line queued meanwhile, and lets go.
  void writeAndDrain(std::unique_lock<std::mutex>& lk, std::string batch);

  std::mutex m_mu;
  std::condition_variable m_idle;
  std::string m_pending;   // whole lines, each with its newline, waiting for the writing thread
  bool m_writing = false;  // a thread is writing; only it touches m_fd and m_broken
  bool m_broken = false;   // a write failed: later lines are dropped
  int m_fd;
};

struct Request {
  int64_t id = 0;
  std::string method;
  RawParams params;
};

// Decodes one input line as a request; the error is the reason for "bad request: ".
Result<Request> decodeRequest(const std::string& line);

class Server {
 public:
  struct Options {
    // Where request handlers run (the shared pool when null).
    TaskPool* pool = nullptr;
    // At the end of input, requests still in flight after the grace are cancelled; the
    // server waits for their replies at most the bound more.
    std::chrono::milliseconds grace{2000};
    std::chrono::milliseconds bound{5000};
  };
  // Adds "request.cancel" to the table.
  Server(Writer& out, MethodTable table, Options options);
  Server(Writer& out, MethodTable table) : Server(out, std::move(table), Options{}) {}
  // Reads requests from fd until its end, then lets requests in flight end as described in
  // Options; returns nothing at the end of input, or the read error.
  Status serve(int fd);
  // Handles one line (exposed for tests and the fuzzer).
  void handleLine(std::string line);
  // Waits until every request started so far is answered and its reply written; false when
  // the deadline came first.
  bool waitIdle(
      std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
  // Cancels every request in flight.
  void cancelAll();

  static constexpr size_t kStartBuffer = 1 << 20;
  static constexpr size_t kMaxLine = 64u << 20;

 private:
  struct Call;
  // What request tasks share with the server. A task may outlive the server when it ignored
  // its cancellation at the end of input: it then finds `abandoned` and writes nothing.
  struct Flight {
    MethodTable table;
    std::mutex cancelMu;
    // request id -> the newest call in flight under it; the older ones under the same id
    // follow it through Call::next (one id may be used by several requests at once)
    std::unordered_map<int64_t, Call*> calls;
    std::atomic<int64_t> inFlight{0};
    std::mutex flightMu;  // only for waiting on flightCv until inFlight is 0
    std::condition_variable flightCv;
    std::shared_mutex replyMu;  // shared while a task writes its reply
    bool abandoned = false;     // under replyMu
    void enter(Call* call);
    void finished(Call* call);
  };

  void start(Request req, const Handler& handler);

  Writer& m_out;
  Options m_opts;
  Handler m_cancel;  // "request.cancel": runs on the reader's thread, never queued
  std::shared_ptr<Flight> m_flight = std::make_shared<Flight>();
};

}  // namespace vfs::rpc
