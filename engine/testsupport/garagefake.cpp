// The fake follows Garage v2's admin API: its endpoint names and methods, JSON member names
// (camelCase, e.g. "storageNodesOk" in GetClusterHealth), error bodies {"code", "message",
// "region", "path"} with the status and message of each error as Garage words it ("Bad request:
// ..." for 400 InvalidRequest, "Forbidden: ..." for 403 AccessDenied), and the order in which its
// router refuses a request: unknown endpoint, unreadable body, missing argument, then the token.
#include "testsupport/garagefake.h"

#include <algorithm>
#include <map>
#include <array>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/jsonread.h"
#include "testsupport/run.h"

namespace vfs::test {

namespace {

using Json = FakeGarage::Json;

// Removes the item with that id; false when there is none.
template <class T>
bool eraseId(std::vector<T>& items, const std::string& id) {
  // Only the first match goes, and the items behind it move down, so a pointer from bucket() or
  // key() must not be used after this.
  auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
  if (it == items.end()) return false;
  items.erase(it);
  return true;
}

// What bucket b grants the key id: its local aliases for the key and the permissions object;
// nothing when it grants neither.
template <class B>
std::optional<std::pair<Json, Json>> grantOf(const B& b, const std::string& id) {
  auto p = b.perms.find(id);
  Json aliases = Json::array();
  for (const auto& [kid, alias] : b.localAliases)
    if (kid == id) aliases.push_back(alias);
  // An entry in perms counts even when its three flags are all false, so a key that was denied
  // everything is still listed with its bucket. A local alias without an entry gives three false
  // flags.
  if (p == b.perms.end() && aliases.empty()) return std::nullopt;
  std::array<bool, 3> f = p == b.perms.end() ? std::array<bool, 3>{false, false, false} : p->second;
  return std::pair{aliases, Json{{"read", f[0]}, {"write", f[1]}, {"owner", f[2]}}};
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, so each byte goes through unsigned char first.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Undoes the escaping of one query name or value: "a%2Fb+c" becomes "a/b c". An escape needs two
// characters after the percent sign; a cut one such as "%4" at the end is copied as it stands.
std::string decodeURI(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

// Pads a number on the left to a fixed width: hexOf(1, 64, 'b') is 63 times b and then 1. A number
// already wider than width comes back whole, and the comparison keeps the unsigned subtraction
// from wrapping.
std::string hexOf(int n, size_t width, char fill) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%x", n);
  std::string h = buf;
  return std::string(width > h.size() ? width - h.size() : 0, fill) + h;
}

// One send may take only part of the data, hence the loop. Without MSG_NOSIGNAL a client that
// hangs up early would raise SIGPIPE, which by default ends the whole test process; with it send
// fails and the rest of the answer is dropped.
void writeAll(int fd, const std::string& out) {
  size_t off = 0;
  while (off < out.size()) {
    ssize_t n = ::send(fd, out.data() + off, out.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// Every bucket and key gets this same creation time, so answers don't depend on the clock.
const char* kCreated = "2026-12-17T03:00:00.123456789Z";

// The endpoints this fake serves, as Garage's v2 router declares them: the method, whether the
// request is parsed from a JSON body (and the members that body must have), and whether the
// query must name an id. Garage knows more endpoints; any other name is unknown here.
struct Route {
  const char* method;
  bool body;
  bool id;
  // Unused slots are null and refused() skips them.
  std::array<const char*, 3> required;
};
// GetBucketInfo and GetKeyInfo aren't marked as needing an id, so a request without one passes
// refused() and is settled by its handler in route(). A name added here needs a branch there too.
const std::map<std::string, Route> kEndpoints = {
    {"GetClusterHealth", {"GET", false, false, {}}},
    {"GetClusterStatus", {"GET", false, false, {}}},
    {"GetClusterLayout", {"GET", false, false, {}}},
    {"GetClusterStatistics", {"GET", false, false, {}}},
    {"ListBuckets", {"GET", false, false, {}}},
    {"GetBucketInfo", {"GET", false, false, {}}},
    {"CreateBucket", {"POST", true, false, {}}},
    {"UpdateBucket", {"POST", true, true, {}}},
    {"DeleteBucket", {"POST", false, true, {}}},
    {"AddBucketAlias", {"POST", true, false, {"bucketId"}}},
    {"RemoveBucketAlias", {"POST", true, false, {"bucketId"}}},
    {"CleanupIncompleteUploads", {"POST", true, false, {"bucketId", "olderThanSecs"}}},
    {"ListKeys", {"GET", false, false, {}}},
    {"GetKeyInfo", {"GET", false, false, {}}},
    {"CreateKey", {"POST", true, false, {}}},
    {"UpdateKey", {"POST", true, true, {}}},
    {"DeleteKey", {"POST", false, true, {}}},
    {"AllowBucketKey", {"POST", true, false, {"bucketId", "accessKeyId", "permissions"}}},
    {"DenyBucketKey", {"POST", true, false, {"bucketId", "accessKeyId", "permissions"}}},
};

// Blanks only must be caught apart: a would be npos, and substr throws for a start beyond the end.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// How Garage prints a bucket id in its messages: the first 8 bytes in hex and an ellipsis.
std::string shortId(const std::string& id) { return id.substr(0, 16) + "\u2026"; }

}  // namespace

// Both sockets are bound and listening before the thread starts, so a client can connect as soon
// as the constructor returns; the kernel queues it until serve() accepts.
FakeGarage::FakeGarage(std::string token, std::string unixSocket)
    : m_token(std::move(token)), m_socketPath(std::move(unixSocket)) {
  m_tcpFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(m_tcpFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Zeroed, so the port is 0 and the kernel picks a free one, which lets several fakes run side by
  // side.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(m_tcpFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(m_tcpFd, 64);
  // Reads back the port the kernel picked; endpoint() and address() are built from it.
  socklen_t len = sizeof a;
  ::getsockname(m_tcpFd, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = ntohs(a.sin_port);
  // A socket file left at this path would make bind fail, so it is removed first.
  if (!m_socketPath.empty()) {
    ::unlink(m_socketPath.c_str());
    m_unixFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    std::snprintf(u.sun_path, sizeof u.sun_path, "%s", m_socketPath.c_str());
    ::bind(m_unixFd, reinterpret_cast<sockaddr*>(&u), sizeof u);
    ::listen(m_unixFd, 64);
  }
  // A byte written to this pipe ends the poll in serve(), which otherwise waits without a time
  // limit.
  if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
  // Comes last because serve() reads the pipe and both listening descriptors without a lock.
  m_thread = std::thread([this] { serve(); });
}

// The order matters: wake the thread, join it, and only then close what it polls, since a closed
// descriptor's number can be reused while poll still names it. The thread first finishes the
// connection it is handling, so a long delay() also holds up the destructor.
FakeGarage::~FakeGarage() {
  if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
  m_thread.join();
  ::close(m_tcpFd);
  if (m_unixFd >= 0) {
    ::close(m_unixFd);
    ::unlink(m_socketPath.c_str());
  }
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

// Opens no listener; it only reports the number freePort() gives.
std::string FakeGarage::deadAddress() { return "127.0.0.1:" + std::to_string(freePort()); }

// Runs on m_thread. It takes one connection at a time and each carries one request, so requests
// are recorded in the order they are handled, and a delayed answer holds up the clients behind it.
void FakeGarage::serve() {
  for (;;) {
    pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_tcpFd, POLLIN, 0}, {m_unixFd, POLLIN, 0}};
    // Without a unix socket only the first two entries are polled. The third keeps the revents of
    // 0 it was built with, so the loop below passes over it. A poll that fails, for instance when
    // a signal interrupts it, is tried again.
    if (::poll(fds, m_unixFd >= 0 ? 3 : 2, -1) < 0) continue;
    // Checked before the listeners, so stopping goes ahead of connections still in the queue.
    if (fds[0].revents) return;
    for (int i = 1; i < 3; i++) {
      if (!(fds[i].revents & POLLIN)) continue;
      int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      handle(fd);
      ::close(fd);
    }
  }
}

// Reads one request, records it, picks the answer and writes it; serve() closes fd afterwards. The
// lock is held only for recording and for picking, not while reading, sleeping or writing.
void FakeGarage::handle(int fd) {
  std::string in;
  char buf[65536];
  size_t headerEnd = std::string::npos, need = 0;
  bool continued = false;
  for (;;) {
    // Complete once the header, its four-byte ending and the body are in: with headerEnd 100 and a
    // body of 20 that is 124 bytes. Before the header's end is found, need is still 0 and means
    // nothing.
    if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + need) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A client that hangs up before its request is complete gets no answer and leaves no entry in
    // m_seen.
    if (n <= 0) return;
    in.append(buf, static_cast<size_t>(n));
    if (headerEnd == std::string::npos) {
      // Searches everything read so far, so an ending split over two reads is still found.
      headerEnd = in.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      // Header names ignore case, so both searches below run on a lowered copy.
      std::string head = lower(in.substr(0, headerEnd));
      auto cl = head.find("\r\ncontent-length:");
      // 17 is the length of the text searched for. stoul skips the space after the colon and stops
      // at the line's end. Without this header the body counts as empty.
      need = cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 17));
      if (!continued && head.find("\r\nexpect: 100-continue") != std::string::npos) {
        // A client that sent this Expect header may hold its body back until it gets the interim
        // answer, while the loop above waits for that body.
        writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        continued = true;
      }
    }
  }
  Seen s;
  std::string head = in.substr(0, headerEnd);
  size_t eol = head.find("\r\n");
  std::string line = head.substr(0, eol);
  // The target lies between the first and the last space: "GET /v2/GetBucketInfo?id=b1 HTTP/1.1"
  // gives the method GET and the target "/v2/GetBucketInfo?id=b1".
  size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  s.method = line.substr(0, sp1);
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string path = target.substr(0, target.find('?'));
  if (auto q = target.find('?'); q != std::string::npos) {
    std::string query = target.substr(q + 1);
    size_t pos = 0;
    // Splits before decoding, so an escaped & or = stays inside its value. Empty pieces, as in
    // "a=1&&b=2", are skipped, a name without = gets an empty value, and the last of a repeated
    // name wins.
    while (pos <= query.size()) {
      size_t amp = query.find('&', pos);
      if (amp == std::string::npos) amp = query.size();
      std::string pair = query.substr(pos, amp - pos);
      if (!pair.empty()) {
        auto eq = pair.find('=');
        s.query[decodeURI(pair.substr(0, eq))] =
            eq == std::string::npos ? "" : decodeURI(pair.substr(eq + 1));
      }
      pos = amp + 1;
    }
  }
  s.path = path;
  // A path outside /v2/ is kept whole. No name in kEndpoints starts with a slash, so refused()
  // then reports it as unknown.
  s.endpoint = path.rfind("/v2/", 0) == 0 ? path.substr(4) : path;
  size_t pos = eol == std::string::npos ? head.size() : eol + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    // The last header line has no ending of its own, because head stops before the blank line.
    if (end == std::string::npos) end = head.size();
    std::string h = head.substr(pos, end - pos);
    auto colon = h.find(':');
    if (colon != std::string::npos) {
      // Only the name is lowered; the value keeps its case because the token is compared exactly.
      std::string name = lower(h.substr(0, colon)), value = h.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      if (name == "authorization") s.authorization = value;
      if (name == "content-type") s.contentType = value;
    }
    pos = end + 2;
  }
  // Takes the announced length only; bytes beyond it are dropped.
  s.body = in.substr(headerEnd + 4, need);

  int wait = 0;
  Canned reply;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    // Recorded before the delay and whatever the answer will be, so requests() and count() also
    // show a request that is still waiting, was refused or got a canned answer.
    m_seen.push_back(s);
    if (auto d = m_delays.find(s.endpoint); d != m_delays.end()) wait = d->second;
  }
  // Sleeps without the lock, so a test can read the requests or turn a knob in the meantime.
  if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  {
    std::lock_guard<std::mutex> lk(m_mu);
    // Chosen after the sleep, so a knob turned during the delay still counts. The answer for all
    // endpoints goes before the one for this endpoint, and either bypasses the model: no token is
    // checked and no bucket or key changes.
    if (m_all) {
      reply = *m_all;
    } else if (auto p = m_per.find(s.endpoint); p != m_per.end()) {
      reply = p->second;
    } else {
      reply = route(s);
    }
  }
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\n";
  // An empty type sends no such header, as in the bare 200 of a deletion.
  if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
  // Announces the close, since serve() closes the connection after one answer.
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
         reply.body;
  writeAll(fd, out);
}

FakeGarage::Canned FakeGarage::error(int status, const std::string& code,
                                     const std::string& message,
                                     const std::string& endpoint) const {
  Json j = {
      {"code", code}, {"message", message}, {"region", "garage"}, {"path", "/v2/" + endpoint}};
  return Canned{status, "application/json", j.dump()};
}

// The pointer leads into m_buckets: it holds only under m_mu and until a bucket is added or
// erased. Null when no bucket has the id.
FakeGarage::Bucket* FakeGarage::bucket(const std::string& id) {
  for (auto& b : m_buckets)
    if (b.id == id) return &b;
  return nullptr;
}

// The rules of bucket() apply, with m_keys as the vector.
FakeGarage::Key* FakeGarage::key(const std::string& id) {
  for (auto& k : m_keys)
    if (k.id == id) return &k;
  return nullptr;
}

// The caller holds m_mu. It goes through m_keys rather than b.perms, so a grant whose key was
// deleted isn't shown.
Json FakeGarage::bucketInfo(const Bucket& b) const {
  Json keys = Json::array();
  for (const auto& k : m_keys) {
    auto g = grantOf(b, k.id);
    if (!g) continue;
    keys.push_back({{"accessKeyId", k.id},
                    {"name", k.name},
                    {"permissions", g->second},
                    {"bucketLocalAliases", g->first}});
  }
  // websiteAccess is derived from website, so the two website members can't disagree. The counts
  // are fixed at 0 because the model stores no objects.
  return Json{{"id", b.id},
              {"created", b.created},
              {"globalAliases", b.globalAliases},
              {"websiteAccess", !b.website.is_null()},
              {"websiteConfig", b.website},
              {"keys", keys},
              {"objects", 0},
              {"bytes", 0},
              {"unfinishedUploads", 0},
              {"unfinishedMultipartUploads", 0},
              {"unfinishedMultipartUploadParts", 0},
              {"unfinishedMultipartUploadBytes", 0},
              {"quotas", b.quotas}};
}

// The same grants as in bucketInfo(), seen from the key: it asks grantOf() about every bucket. The
// caller holds m_mu.
Json FakeGarage::keyInfoOf(const Key& k, bool secret) const {
  Json buckets = Json::array();
  for (const auto& b : m_buckets) {
    auto g = grantOf(b, k.id);
    if (!g) continue;
    buckets.push_back({{"id", b.id},
                       {"globalAliases", b.globalAliases},
                       {"localAliases", g->first},
                       {"permissions", g->second}});
  }
  Json j = {{"name", k.name},
            {"accessKeyId", k.id},
            {"secretAccessKey", secret ? Json(k.secret) : Json(nullptr)},
            {"created", k.created},
            {"expiration", nullptr},
            {"expired", false},
            {"permissions", {{"createBucket", k.createBucket}}},
            {"buckets", buckets}};
  // Without the secret the member is absent, not null.
  if (!secret) j.erase("secretAccessKey");
  return j;
}

// The first failing check decides: a wrong token on an unknown endpoint gives 400, not 403, so a
// test of the token needs an otherwise complete request. On success body holds the parsed JSON if
// the endpoint takes one, and is untouched if not.
std::optional<FakeGarage::Canned> FakeGarage::refused(const Seen& s, Json& body) const {
  const std::string& e = s.endpoint;
  auto bad = [&](const std::string& why) {
    return error(400, "InvalidRequest", "Bad request: " + why, e);
  };
  // The router knows an endpoint by its method and name together.
  auto known = kEndpoints.find(e);
  // A known name with the wrong method, such as GET for CreateBucket, is answered like an unknown
  // name.
  if (known == kEndpoints.end() || s.method != known->second.method) {
    Canned c = error(400, "InvalidRequest",
                     "Bad request: Unknown API endpoint: " + s.method + " " + s.path, e);
    // error() puts "/v2/" before the endpoint, which doesn't fit a path outside /v2/, so the path
    // as received replaces it.
    Json j = Json::parse(c.body);
    j["path"] = s.path;
    c.body = j.dump();
    return c;
  }
  const Route& r = known->second;
  if (r.body) {
    // serde's words for a body it can't read.
    if (s.body.find_first_not_of(" \t\r\n") == std::string::npos)
      return bad("Invalid JSON: EOF while parsing a value at line 1 column " +
                 std::to_string(s.body.size()));
    // The false turns exceptions off: broken JSON yields a discarded value instead of a throw,
    // which would end the process if it left the server thread uncaught.
    body = Json::parse(s.body, nullptr, false);
    if (body.is_discarded()) return bad("Invalid JSON: expected value at line 1 column 1");
    if (!body.is_object())
      return bad("Invalid JSON: invalid type: expected struct at line 1 column 1");
    size_t end = s.body.find_last_not_of(" \t\r\n");
    size_t nl = s.body.rfind('\n', end);
    std::string at = " at line " +
                     std::to_string(1 + std::count(s.body.begin(), s.body.begin() + end, '\n')) +
                     " column " + std::to_string(nl == std::string::npos ? end + 1 : end - nl);
    // Only presence is checked, so a member that is null passes.
    for (const char* field : r.required)
      if (field && !body.contains(field))
        return bad("Invalid JSON: missing field `" + std::string(field) + "`" + at);
    // An alias call must name a global alias, or a local alias together with the key it belongs
    // to; a local alias alone means nothing.
    bool aliasCall = e == "AddBucketAlias" || e == "RemoveBucketAlias";
    if (aliasCall && !body.contains("globalAlias") &&
        !(body.contains("localAlias") && body.contains("accessKeyId")))
      return bad("Invalid JSON: data did not match any variant of untagged enum BucketAliasEnum" +
                 at);
  }
  if (r.id && !s.query.count("id")) return bad("Missing argument `id` for endpoint");
  // Only then the token.
  if (s.authorization.empty())
    return error(403, "AccessDenied",
                 "Forbidden: Bearer token must be provided in Authorization header", e);
  // The scheme must match in case, with its space 7 characters long. Blanks around the token
  // itself are ignored.
  if (s.authorization.rfind("Bearer ", 0) != 0 || trimmed(s.authorization.substr(7)) != m_token)
    return error(403, "AccessDenied", "Forbidden: Invalid bearer token", e);
  return std::nullopt;
}

// handle() calls this with m_mu held, so a request is one step for the test's threads. Nothing in
// here may call the public methods that lock m_mu: it isn't recursive, and the server thread would
// wait for itself.
FakeGarage::Canned FakeGarage::route(const Seen& s) {
  const std::string& e = s.endpoint;
  auto ok = [](const Json& j) { return Canned{200, "application/json", j.dump()}; };
  auto bad = [&](const std::string& why) {
    return error(400, "InvalidRequest", "Bad request: " + why, e);
  };
  Json body = Json::object();
  if (auto no = refused(s, body)) return *no;
  // A missing parameter reads as an empty string, just like one sent empty.
  auto q = [&](const char* k) {
    auto it = s.query.find(k);
    return it == s.query.end() ? std::string() : it->second;
  };
  auto noBucket = [&](const std::string& id) {
    return error(404, "NoSuchBucket", "Bucket not found: " + id, e);
  };
  auto noKey = [&](const std::string& id) {
    return error(404, "NoSuchAccessKey", "Access key not found: " + id, e);
  };
  // A global alias is unique over the whole cluster, so every bucket is searched.
  auto aliasTaken = [&](const std::string& name) {
    for (const auto& b : m_buckets)
      for (const auto& g : b.globalAliases)
        if (g == name) return true;
    return false;
  };

  if (e == "GetClusterHealth")
    return ok({{"status", "healthy"},
               {"knownNodes", 1},
               {"connectedNodes", 1},
               {"storageNodes", 1},
               {"storageNodesOk", 1},
               {"partitions", 256},
               {"partitionsQuorum", 256},
               {"partitionsAllOk", 256}});
  // The cluster is one fixed node. Its id, zone and capacity appear again in GetClusterLayout, and
  // the two answers must stay in step.
  if (e == "GetClusterStatus")
    return ok(
        {{"layoutVersion", 1},
         {"nodes",
          Json::array(
              {{{"id", std::string(64, 'a')},
                {"garageVersion", "v2.0.0"},
                {"addr", "127.0.0.1:3901"},
                {"hostname", "fake"},
                {"isUp", true},
                {"lastSeenSecsAgo", nullptr},
                {"role", {{"zone", "dc1"}, {"capacity", 1000000000}, {"tags", Json::array()}}},
                {"draining", false},
                {"dataPartition", {{"available", 500}, {"total", 1000}}},
                {"metadataPartition", {{"available", 500}, {"total", 1000}}}}})}});
  // The figures fit together: a capacity of 1000000000 over 256 partitions is a partitionSize of
  // 3906250.
  if (e == "GetClusterLayout")
    return ok({{"version", 1},
               {"roles", Json::array({{{"id", std::string(64, 'a')},
                                       {"zone", "dc1"},
                                       {"tags", Json::array()},
                                       {"capacity", 1000000000},
                                       {"storedPartitions", 256},
                                       {"usableCapacity", 1000000000}}})},
               {"parameters", {{"zoneRedundancy", "maximum"}}},
               {"partitionSize", 3906250},
               {"stagedRoleChanges", Json::array()},
               {"stagedParameters", nullptr}});
  if (e == "GetClusterStatistics") return ok({{"freeform", "Garage version: v2.0.0 [fake]\n"}});
  if (e == "ListBuckets") {
    Json list = Json::array();
    for (const auto& b : m_buckets) {
      Json locals = Json::array();
      for (const auto& [kid, alias] : b.localAliases)
        locals.push_back({{"accessKeyId", kid}, {"alias", alias}});
      list.push_back({{"id", b.id},
                      {"created", b.created},
                      {"globalAliases", b.globalAliases},
                      {"localAliases", locals}});
    }
    return ok(list);
  }
  if (e == "GetBucketInfo") {
    for (const auto& b : m_buckets) {
      // Takes the first bucket that matches either parameter. The checks for empty keep a
      // parameter that wasn't sent from matching.
      if (!q("id").empty() && b.id == q("id")) return ok(bucketInfo(b));
      for (const auto& g : b.globalAliases)
        if (!q("globalAlias").empty() && g == q("globalAlias")) return ok(bucketInfo(b));
    }
    // The error names the id when both were sent.
    return noBucket(q("id").empty() ? q("globalAlias") : q("id"));
  }
  if (e == "CreateBucket") {
    std::string g = jsonText(body, "globalAlias");
    // An empty alias counts as none, so a bucket can be created without a global alias.
    if (!g.empty() && aliasTaken(g))
      return error(409, "BucketAlreadyExists", "Bucket already exists", e);
    Bucket b;
    // Buckets and keys draw from the same m_serial: after a first bucket ending in 1, the next key
    // ends in 2. A request refused further down has used up its number.
    b.id = hexOf(++m_serial, 64, 'b');
    b.created = kCreated;
    if (!g.empty()) b.globalAliases.push_back(g);
    if (auto l = body.find("localAlias"); l != body.end() && l->is_object()) {
      std::string kid = jsonText(*l, "accessKeyId");
      // Returning here or below leaves the model as it was, because b joins m_buckets only at the
      // end.
      if (!key(kid)) return noKey(kid);
      // A local alias is unique per key, not over the cluster, so two keys may each have their own
      // "photos".
      for (const auto& other : m_buckets)
        for (const auto& [k2, a2] : other.localAliases)
          if (k2 == kid && a2 == jsonText(*l, "alias")) return bad("Local alias already exists");
      b.localAliases.emplace_back(kid, jsonText(*l, "alias"));
      // A creation without "allow" still makes an entry in perms, with all three flags false.
      auto allow = l->value("allow", Json::object());
      b.perms[kid] = {allow.value("read", false), allow.value("write", false),
                      allow.value("owner", false)};
    }
    m_buckets.push_back(b);
    return ok(bucketInfo(m_buckets.back()));
  }
  if (e == "UpdateBucket") {
    Bucket* b = bucket(q("id"));
    if (!b) return noBucket(q("id"));
    // websiteAccess and quotas are optional, and one that is missing or not an object leaves its
    // setting alone. The website checks return before anything is assigned, so a refused update
    // doesn't change the quotas either.
    if (auto w = body.find("websiteAccess"); w != body.end() && w->is_object()) {
      // A document given as null counts as not given.
      auto text = [&](const char* k) { return w->contains(k) && (*w)[k].is_string(); };
      if (w->value("enabled", false)) {
        if (!text("indexDocument"))
          return bad("Please specify indexDocument when enabling website access.");
        b->website = {{"indexDocument", (*w)["indexDocument"]},
                      {"errorDocument", text("errorDocument") ? (*w)["errorDocument"] : Json()}};
      } else {
        if (text("indexDocument") || text("errorDocument"))
          return bad(
              "Cannot specify indexDocument or errorDocument when disabling website access.");
        b->website = nullptr;
      }
    }
    // Replaces the quotas as a whole with what was sent; nothing is merged with the old ones.
    if (auto qu = body.find("quotas"); qu != body.end() && qu->is_object()) b->quotas = *qu;
    return ok(bucketInfo(*b));
  }
  if (e == "DeleteBucket") {
    // A deletion answers with an empty body and no content type, so a client must not expect JSON
    // from it.
    return eraseId(m_buckets, q("id")) ? Canned{200, "", ""} : noBucket(q("id"));
  }
  if (e == "AddBucketAlias" || e == "RemoveBucketAlias") {
    Bucket* b = bucket(jsonText(body, "bucketId"));
    if (!b) return noBucket(jsonText(body, "bucketId"));
    // The key must exist for a local alias. A global alias needs no key, so an accessKeyId sent
    // with it alone isn't looked up.
    if (body.contains("localAlias") && !key(jsonText(body, "accessKeyId")))
      return noKey(jsonText(body, "accessKeyId"));
    return e == "AddBucketAlias" ? aliasAdded(*b, body, e) : aliasRemoved(*b, body, e);
  }
  if (e == "CleanupIncompleteUploads") {
    // The model keeps no uploads, so a bucket that exists always reports 0 deleted.
    if (!bucket(jsonText(body, "bucketId"))) return noBucket(jsonText(body, "bucketId"));
    return ok({{"uploadsDeleted", 0}});
  }
  if (e == "ListKeys") {
    Json list = Json::array();
    for (const auto& k : m_keys)
      list.push_back({{"id", k.id},
                      {"name", k.name},
                      {"created", k.created},
                      {"expiration", nullptr},
                      {"expired", false}});
    return ok(list);
  }
  if (e == "GetKeyInfo") {
    Key* k = key(q("id"));
    if (!k) return noKey(q("id"));
    // Only the exact text "true" shows the secret.
    return ok(keyInfoOf(*k, q("showSecretKey") == "true"));
  }
  if (e == "CreateKey") {
    Key k;
    // One number serves both the id and the secret, so they end in the same hex digits. Names
    // aren't checked, so two keys may share one.
    int n = ++m_serial;
    k.id = "GK" + hexOf(n, 24, 'c');
    k.secret = hexOf(n, 64, 'd');
    k.name = jsonText(body, "name");
    k.created = kCreated;
    m_keys.push_back(k);
    // m_noSecret changes only this answer. The secret is stored all the same, and GetKeyInfo can
    // still show it.
    return ok(keyInfoOf(k, !m_noSecret));
  }
  if (e == "UpdateKey") {
    Key* k = key(q("id"));
    if (!k) return noKey(q("id"));
    if (body.contains("name") && body["name"].is_string()) k->name = body["name"];
    // Only a true createBucket acts; false or missing changes nothing. Since deny is applied after
    // allow, it wins when both are true.
    if (auto a = body.find("allow"); a != body.end() && a->value("createBucket", false))
      k->createBucket = true;
    if (auto d = body.find("deny"); d != body.end() && d->value("createBucket", false))
      k->createBucket = false;
    return ok(keyInfoOf(*k, false));
  }
  if (e == "DeleteKey") {
    // Only the key goes. Its entries in the buckets' perms stay, but bucketInfo() no longer shows
    // them.
    return eraseId(m_keys, q("id")) ? Canned{200, "", ""} : noKey(q("id"));
  }
  if (e == "AllowBucketKey" || e == "DenyBucketKey") {
    Bucket* b = bucket(jsonText(body, "bucketId"));
    if (!b) return noBucket(jsonText(body, "bucketId"));
    std::string kid = jsonText(body, "accessKeyId");
    if (!key(kid)) return noKey(kid);
    Json p = body.value("permissions", Json::object());
    // Creates the entry with three false flags when the key has none, so even a denial makes the
    // bucket list this key.
    auto& f = b->perms[kid];
    bool set = e == "AllowBucketKey";
    // A true member picks the flag to change; false or missing leaves it. From read only, allowing
    // {"write": true} gives read and write, and denying {"read": true} after that leaves write
    // only.
    if (p.value("read", false)) f[0] = set;
    if (p.value("write", false)) f[1] = set;
    if (p.value("owner", false)) f[2] = set;
    return ok(bucketInfo(*b));
  }
  // Reached when kEndpoints has a name that no branch above serves.
  return bad("Unknown API endpoint: " + s.method + " " + s.path);
}

// A global alias names one bucket; a local alias one bucket in its key's namespace. Naming the
// bucket it already names changes nothing.
FakeGarage::Canned FakeGarage::aliasAdded(Bucket& b, const Json& body, const std::string& e) {
  auto bad = [&](const std::string& why) {
    return error(400, "InvalidRequest", "Bad request: " + why, e);
  };
  std::string g = jsonText(body, "globalAlias"), l = jsonText(body, "localAlias"),
              kid = jsonText(body, "accessKeyId");
  // The loop includes b itself, which is how repeating an alias succeeds without storing it twice.
  // The whole search runs before anything is added, so a conflict leaves b unchanged.
  for (const auto& other : m_buckets) {
    // When both kinds are sent the global one decides. A local alias matches only together with
    // its key, so the same alias under another key is no conflict.
    bool named = body.contains("globalAlias")
                     ? std::find(other.globalAliases.begin(), other.globalAliases.end(), g) !=
                           other.globalAliases.end()
                     : std::find(other.localAliases.begin(), other.localAliases.end(),
                                 std::pair{kid, l}) != other.localAliases.end();
    if (!named) continue;
    if (other.id == b.id) return Canned{200, "application/json", bucketInfo(b).dump()};
    if (body.contains("globalAlias"))
      return bad("Alias " + g +
                 " already exists and points to different bucket: " + shortId(other.id));
    return bad("Alias " + l + " already exists in namespace of key " + kid +
               " and points to different bucket: " + shortId(other.id));
  }
  if (body.contains("globalAlias"))
    b.globalAliases.push_back(g);
  else
    b.localAliases.emplace_back(kid, l);
  return Canned{200, "application/json", bucketInfo(b).dump()};
}

// Garage keeps every bucket reachable by some alias: the last one can't go.
FakeGarage::Canned FakeGarage::aliasRemoved(Bucket& b, const Json& body, const std::string& e) {
  // As in aliasAdded(), a global alias in the body takes precedence over a local one.
  bool global = body.contains("globalAlias");
  std::string name = global ? jsonText(body, "globalAlias") : jsonText(body, "localAlias"),
              kid = jsonText(body, "accessKeyId");
  auto& globals = b.globalAliases;
  auto& locals = b.localAliases;
  bool has = global ? std::find(globals.begin(), globals.end(), name) != globals.end()
                    : std::find(locals.begin(), locals.end(), std::pair{kid, name}) != locals.end();
  // Tested before the count below, so an alias the bucket doesn't have gives a 500 even when only
  // one alias is left.
  if (!has) {
    std::string why =
        global ? "Internal error: alias not found or does not point to bucket " + shortId(b.id)
               : "Bucket " + shortId(b.id) + " does not have alias " + name +
                     " in namespace of key " + kid;
    return error(500, "InternalError", "Internal error: " + why, e);
  }
  // Both kinds count together: with one global and one local alias either may go, and the one that
  // remains is then refused.
  if (globals.size() + locals.size() <= 1)
    return error(400, "InvalidRequest",
                 "Bad request: Bucket " + name +
                     " doesn't have other aliases, please delete it instead of just unaliasing.",
                 e);
  if (global)
    std::erase(globals, name);
  else
    std::erase(locals, std::pair{kid, name});
  return Canned{200, "application/json", bucketInfo(b).dump()};
}

// Called from the test's thread, so it locks m_mu itself. The alias isn't compared with those of
// other buckets as in CreateBucket, so the test must pick a distinct one.
std::string FakeGarage::addBucket(const std::string& globalAlias) {
  std::lock_guard<std::mutex> lk(m_mu);
  Bucket b;
  b.id = hexOf(++m_serial, 64, 'b');
  b.created = kCreated;
  if (!globalAlias.empty()) b.globalAliases.push_back(globalAlias);
  m_buckets.push_back(b);
  return b.id;
}

void FakeGarage::addLocalAlias(const std::string& bucketId, const std::string& keyId,
                               const std::string& alias) {
  std::lock_guard<std::mutex> lk(m_mu);
  // An unknown bucket is passed over in silence, and neither the key nor the alias is checked.
  if (Bucket* b = bucket(bucketId)) b->localAliases.emplace_back(keyId, alias);
}

std::string FakeGarage::addKey(const std::string& name, const std::string& id,
                               const std::string& secret) {
  std::lock_guard<std::mutex> lk(m_mu);
  Key k;
  // The number is used up even when the test gives its own id and secret, so the ids made later
  // depend on how many keys came before.
  int n = ++m_serial;
  k.id = id.empty() ? "GK" + hexOf(n, 24, 'c') : id;
  k.secret = secret.empty() ? hexOf(n, 64, 'd') : secret;
  k.name = name;
  k.created = kCreated;
  m_keys.push_back(k);
  return k.id;
}

void FakeGarage::allow(const std::string& bucketId, const std::string& keyId, bool read, bool write,
                       bool owner) {
  std::lock_guard<std::mutex> lk(m_mu);
  // Sets all three flags at once, unlike AllowBucketKey, which only adds: passing false here takes
  // a permission away. An unknown bucket is ignored.
  if (Bucket* b = bucket(bucketId)) b->perms[keyId] = {read, write, owner};
}

std::optional<FakeGarage::Json> FakeGarage::keyInfo(const std::string& keyId) const {
  std::lock_guard<std::mutex> lk(m_mu);
  // Searches by itself because key() isn't const. The secret is included even while
  // createKeyWithoutSecret is on.
  for (const auto& k : m_keys)
    if (k.id == keyId) return keyInfoOf(k, true);
  return std::nullopt;
}

// Names may repeat, so this gives all matching ids, in the order the keys were added.
std::vector<std::string> FakeGarage::keyIdsNamed(const std::string& name) const {
  std::lock_guard<std::mutex> lk(m_mu);
  std::vector<std::string> out;
  for (const auto& k : m_keys)
    if (k.name == name) out.push_back(k.id);
  return out;
}

// Returns a copy made under the lock, as the server thread may append to m_seen at any moment.
std::vector<FakeGarage::Seen> FakeGarage::requests() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_seen;
}

// Counts refused and canned requests too, whatever their method.
int FakeGarage::count(const std::string& endpoint) const {
  std::lock_guard<std::mutex> lk(m_mu);
  int n = 0;
  for (const auto& s : m_seen)
    if (s.endpoint == endpoint) n++;
  return n;
}

// Passing nothing brings back the answers set for single endpoints, which are kept meanwhile, and
// then the model.
void FakeGarage::answerAll(std::optional<Canned> canned) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_all = std::move(canned);
}

void FakeGarage::answer(const std::string& endpoint, std::optional<Canned> canned) {
  std::lock_guard<std::mutex> lk(m_mu);
  // Passing nothing removes the entry, and the model answers this endpoint again.
  if (canned)
    m_per[endpoint] = *canned;
  else
    m_per.erase(endpoint);
}

void FakeGarage::delay(const std::string& endpoint, int milliseconds) {
  std::lock_guard<std::mutex> lk(m_mu);
  // A value of 0 turns the delay off, since handle() sleeps only for more than 0.
  m_delays[endpoint] = milliseconds;
}

// Stays in force for every later CreateKey until it is set to false.
void FakeGarage::createKeyWithoutSecret(bool on) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_noSecret = on;
}

}  // namespace vfs::test
