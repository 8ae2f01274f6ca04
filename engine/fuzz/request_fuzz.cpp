// libFuzzer target for the request path of `vantrelfs serve`: every input is split into lines
// the way the server's reader splits them, and each line goes through decodeRequest and
// Server::handleLine over a small method table. Besides "never crash", it checks:
//   - every non-empty line is answered by exactly one output line (a direct error, or the reply
//     of the request task it started), and a line that doesn't decode is answered with id 0;
//   - every output line is one compact JSON object {id, result} or {id, error: {message}};
//   - a reply carries the id of its request, and the error texts have their fixed prefixes;
//   - params that bind are written back by the handler and decode again into the same record.
// Output goes to an in-memory file (never to disk) so the lines can be read back and checked.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.h"
#include "rpc/server.h"

namespace {

using vfs::Decoder;
using vfs::Json;
using vfs::Result;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

struct Inner {
  std::string name;
  int64_t size = 0;
  bool operator==(const Inner&) const = default;
};
void decode(Decoder& d, Inner& t) { d.get("name", t.name).get("size", t.size); }

// A params record with a member of every kind the decoder knows.
struct Rec {
  std::string s;
  int64_t n = 0;
  int small = 0;
  bool flag = false;
  double ratio = 0;
  std::vector<std::string> list;
  std::map<std::string, std::string> map;
  std::optional<std::string> maybeText;
  std::optional<bool> maybeFlag;
  std::optional<int64_t> maybeNumber;
  Inner inner;
  std::vector<Inner> items;
  bool operator==(const Rec&) const = default;
};
void decode(Decoder& d, Rec& t) {
  d.get("s", t.s).get("n", t.n).get("small", t.small).get("flag", t.flag).get("ratio", t.ratio);
  d.get("list", t.list).get("map", t.map);
  d.get("maybeText", t.maybeText).get("maybeFlag", t.maybeFlag).get("maybeNumber", t.maybeNumber);
  d.object("inner", [&](Decoder& sub) { decode(sub, t.inner); });
  d.array("items", t.items, [](Decoder& sub, Inner& i) { decode(sub, i); });
}

Json toJson(const Inner& i) { return Json{{"name", i.name}, {"size", i.size}}; }
Json toJson(const Rec& r) {
  Json j = Json::object();
  j["s"] = r.s;
  j["n"] = r.n;
  j["small"] = r.small;
  j["flag"] = r.flag;
  j["ratio"] = r.ratio;
  j["list"] = r.list;
  j["map"] = r.map;
  if (r.maybeText) j["maybeText"] = *r.maybeText;
  if (r.maybeFlag) j["maybeFlag"] = *r.maybeFlag;
  if (r.maybeNumber) j["maybeNumber"] = *r.maybeNumber;
  j["inner"] = toJson(r.inner);
  j["items"] = Json::array();
  for (const auto& i : r.items) j["items"].push_back(toJson(i));
  return j;
}

vfs::rpc::MethodTable table() {
  vfs::rpc::MethodTable t;
  t["rec"] = vfs::rpc::bind<Rec>([](const vfs::Context&, const Rec& r) -> Result<Json> {
    Json echo = toJson(r);
    // Doubles that aren't finite come back as null, which decodes as "untouched": skip those.
    if (r.ratio == r.ratio && r.ratio - r.ratio == 0) {
      Rec again;
      Decoder d(echo);
      decode(d, again);
      if (!d.ok())
        fail("a record's own JSON doesn't decode", d.error() + " in " + vfs::dumpCompact(echo));
      if (!(again == r)) fail("a record's own JSON decodes differently", vfs::dumpCompact(echo));
    }
    return echo;
  });
  t["noparams"] = [](const vfs::Context&, const vfs::rpc::RawParams&) -> Result<Json> {
    return Json{{"ok", true}};
  };
  t["crash"] = [](const vfs::Context&, const vfs::rpc::RawParams&) -> Result<Json> {
    throw std::runtime_error("boom");
  };
  return t;
}

struct Harness {
  int fd;
  vfs::rpc::Writer out;
  vfs::rpc::Server server;
  Harness() : fd(::memfd_create("request_fuzz", 0)), out(fd), server(out, table()) {
    if (fd < 0) fail("memfd_create", "");
  }
  // Everything written since the last call.
  std::string drain() {
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    std::string text(static_cast<size_t>(end), '\0');
    if (end > 0 && ::pread(fd, text.data(), text.size(), 0) != end) fail("pread", "");
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) fail("ftruncate", "");
    return text;
  }
};

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

void checkLine(Harness& h, std::string line) {
  std::string stripped = line;
  if (!stripped.empty() && stripped.back() == '\r') stripped.pop_back();
  auto req = vfs::rpc::decodeRequest(stripped);

  h.server.handleLine(line);
  h.server.waitIdle();
  std::string text = h.drain();

  if (stripped.empty()) {
    if (!text.empty()) fail("an empty line was answered", text);
    return;
  }
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1)
    fail("a line wasn't answered by exactly one output line", text);
  text.pop_back();

  Json reply = Json::parse(text, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) fail("output isn't a JSON object", text);
  if (vfs::dumpCompact(reply) != text) fail("output isn't compact JSON", text);
  auto first = reply.begin();
  if (reply.size() != 2 || first.key() != "id" || !first->is_number_integer())
    fail("output isn't {id, result|error}", text);
  int64_t id = first->get<int64_t>();
  auto second = std::next(first);
  std::optional<std::string> message;
  if (second.key() == "error") {
    const Json& e = *second;
    if (!e.is_object() || e.size() != 1 || !e.contains("message") || !e["message"].is_string())
      fail("error isn't {message}", text);
    message = e["message"].get<std::string>();
  } else if (second.key() != "result") {
    fail("output has neither result nor error", text);
  }

  if (!req) {
    // The reason may quote bytes that aren't UTF-8; the output carries them replaced.
    if (id != 0 || !message ||
        vfs::dumpCompact(*message) != vfs::dumpCompact("bad request: " + req.error().message))
      fail("a bad line wasn't answered with id 0 and its reason", text);
    return;
  }
  if (id != req->id) fail("a reply doesn't carry its request's id", text);
  const std::string& m = req->method;
  if (m == "rec") {
    if (message && !startsWith(*message, "bad params: "))
      fail("bind failed without its prefix", text);
  } else if (m == "noparams") {
    if (message || reply["result"] != Json{{"ok", true}}) fail("noparams didn't answer ok", text);
  } else if (m == "crash") {
    if (!message || *message != "internal error: boom") fail("a crash wasn't contained", text);
  } else if (m == "request.cancel") {
    if (!message && reply["result"] != Json{{"ok", true}})
      fail("request.cancel didn't answer ok", text);
    if (message && !startsWith(*message, "bad params: ")) fail("request.cancel failed oddly", text);
  } else {
    if (!message || *message != "unknown method " + m)
      fail("an unknown method wasn't reported", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* h = new Harness();  // kept for the whole run, like the server of one process
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t nl = input.find('\n', start);
    if (nl == std::string::npos) {
      // A last line without its newline still counts.
      if (start < input.size()) checkLine(*h, input.substr(start));
      break;
    }
    checkLine(*h, input.substr(start, nl - start));
    start = nl + 1;
  }
  return 0;
}
