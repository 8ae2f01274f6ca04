// DodezazAV's Garage instances: its tool, the instances it lists, their S3 endpoints and listed
// connections, admin calls through the tool and DodezazAV's CA certificate.
#include "engine/providers/dodezazav.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "base/jsonread.h"
#include "base/strings.h"
#include "engine/providers/siblingtool.h"
#include "paths/paths.h"
#include "store/connections.h"

namespace vfs::engine {

namespace {

// Reads the tool's listing leniently: a member that is missing or of the wrong type keeps its
// default instead of failing the whole list.
std::vector<DodezazAVGarage> parseInstances(const std::string& text) {
  std::vector<DodezazAVGarage> out;
  for (const auto& j : toolRecords(text, "instances")) {
    DodezazAVGarage g;
    g.id = jsonText(j, "id");
    g.label = jsonText(j, "label");
    g.engine = jsonText(j, "engine");
    g.listenAddress = jsonText(j, "listenAddress");
    g.socket = jsonText(j, "socket");
    g.region = jsonText(j, "region");
    g.version = jsonText(j, "version");
    // Without an integer port the value stays 0, which s3Endpoint takes as having no TCP port.
    if (auto p = j.find("port"); p != j.end() && p->is_number_integer()) g.port = p->get<int64_t>();
    // Only a JSON true counts; 1 or "true" reads as false.
    auto flag = [&](const char* key) {
      auto it = j.find(key);
      return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    g.socketOnly = flag("socketOnly");
    g.running = flag("running");
    g.requireTLS = flag("requireTLS");
    // An empty object still sets hasTLS. For usesDodezazAVCA only "custom": true makes a
    // difference, so a missing object and an empty one both mean DodezazAV's own authority.
    if (auto t = j.find("tls"); t != j.end() && t->is_object()) {
      g.hasTLS = true;
      if (auto c = t->find("custom"); c != t->end() && c->is_boolean())
        g.tlsCustom = c->get<bool>();
      if (auto n = t->find("names"); n != t->end() && n->is_array())
        for (const auto& name : *n)
          if (name.is_string()) g.tlsNames.push_back(name.get<std::string>());
    }
    // Records of other engines are dropped, as are those without an id, since the lookups and
    // connection ids depend on it.
    if (g.engine == "garage" && !g.id.empty()) out.push_back(g);
  }
  // Records with equal ids keep the tool's order, so dodezazavGarage finds the one listed first.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.id < b.id; });
  return out;
}

bool has(const std::vector<std::string>& list, const char* v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

std::string unbracket(const std::string& a) {
  if (a.size() >= 2 && a.front() == '[' && a.back() == ']') return a.substr(1, a.size() - 2);
  return a;
}

}  // namespace

bool isLoopbackOrAny(const std::string& address) {
  if (address.empty() || address == "::" || address == "[::]" || address == "0.0.0.0" ||
      address == "localhost")
    return true;
  std::string a = unbracket(address);
  in_addr v4{};
  if (::inet_pton(AF_INET, a.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, a.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

std::string DodezazAVGarage::s3Endpoint() const {
  if (socketOnly || port == 0) return "";
  std::string host = listenAddress;
  if (isLoopbackOrAny(listenAddress)) {
    host = "127.0.0.1";
    if (requireTLS && !has(tlsNames, "127.0.0.1") && has(tlsNames, "localhost")) host = "localhost";
  }
  host = unbracket(host);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return (requireTLS ? "https://" : "http://") + host + ":" + std::to_string(port);
}

ConnectionItem DodezazAVGarage::item() const {
  ConnectionItem c;
  c.id = std::string(kDodezazavPrefix) + id;
  c.name = label.empty() ? id : label;
  c.source = "dodezazav";
  c.preset = "garage";
  c.backend = "s3";
  c.admin = "garage";
  // A stopped instance stays in the list but isn't supported, and neither is one without a TCP
  // endpoint.
  c.supported = running && !s3Endpoint().empty();
  c.detail = std::string("DodezazAV · ") + (running ? "running" : "stopped");
  if (socketOnly)
    c.detail += " · S3 only on a unix socket, so it can't be browsed from here";
  else if (requireTLS)
    c.detail += " · HTTPS";
  else if (!isLoopbackOrAny(listenAddress))
    c.detail += " · plain HTTP on the network (no TLS required)";
  return c;
}

std::string dodezazavCLI() {
  // A variable set to nothing also returns here, without a search; the callers below take the
  // empty path as not installed.
  if (const char* v = std::getenv("DODEZAZAV_CLI")) return v;
  return findTool({paths::home() + "/.local/bin/dodezazav", "/usr/local/bin/dodezazav"},
                  "dodezazav");
}

ToolListing<DodezazAVGarage>& instanceCache() {
  // Created on first use and never deleted, so it stays valid for code that still runs while the
  // program exits.
  static auto* c =
      new ToolListing<DodezazAVGarage>(dodezazavCLI, {"list", "--json"}, parseInstances);
  return *c;
}

void forgetInstances() { instanceCache().forget(); }

std::vector<DodezazAVGarage> dodezazAVGarages(const Context& ctx) {
  return instanceCache().get(ctx);
}

Result<DodezazAVGarage> dodezazavGarage(const Context& ctx, const std::string& idOrInstance) {
  // rfind with position 0 tests for the prefix at the start only, so "dodezazav:g1" and "g1" both
  // look up "g1".
  std::string id = idOrInstance.rfind(kDodezazavPrefix, 0) == 0
                       ? idOrInstance.substr(std::string(kDodezazavPrefix).size())
                       : idOrInstance;
  for (const auto& g : dodezazAVGarages(ctx))
    if (g.id == id) return g;
  // A failed listing is empty, so this error also appears when the tool couldn't be run.
  return err("DodezazAV has no Garage instance " + store::quote(id));
}

garage::RawAnswer DodezazavProxy::callRaw(const Context& ctx, const std::string& endpoint,
                                          const garage::Query& query, const Json& body) {
  std::vector<std::string> args = {"garage", "admin", m_instance, endpoint};
  for (const auto& [key, values] : query)  // std::map: keys in byte order
    for (const auto& v : values) {
      // Each value gets its own option: key "a" with values 1 and 2 becomes "--query a=1 --query
      // a=2".
      args.push_back("--query");
      args.push_back(key + "=" + v);
    }
  std::string input;
  // Only a null body is left out; an empty object is still sent. The text goes to the tool's
  // standard input, not onto its command line.
  if (!body.is_null()) {
    args.push_back("--body");
    args.push_back("-");
    input = dumpCompact(body);
  }
  args.push_back("--json");
  auto run = runTool(ctx, m_tool, args, input);
  if (!run) {
    if (run.error().cancelled) return garage::Failure{"cancelled", true};
    return garage::Failure{"dodezazav garage admin: " + run.error().message};
  }
  std::string out = trim(run->out);
  // Looked at before the exit status, so a refusal the tool describes in JSON keeps its code and
  // status instead of shrinking to a line of error output.
  if (auto parsed = parseJson(out); parsed && parsed->is_object()) {
    auto ok = parsed->find("ok");
    if (ok != parsed->end() && ok->is_boolean() && !ok->get<bool>()) {
      garage::Failure f{trim(jsonText(*parsed, "error"))};
      f.code = jsonText(*parsed, "code");
      if (auto s = parsed->find("status"); s != parsed->end() && s->is_number_integer())
        f.status = s->get<int>();
      return f;
    }
  }
  if (run->ok()) {
    // A successful call may print nothing. "null" keeps the answer valid JSON for the caller.
    if (out.empty()) return std::string("null");
    auto text = garage::compactJson(out);
    if (!text) return garage::Failure{"dodezazav garage admin: the tool's answer isn't JSON"};
    return std::move(*text);
  }
  std::string why = trim(run->err);
  return garage::Failure{"dodezazav garage admin: " + (why.empty() ? run->failure : why)};
}

Result<std::unique_ptr<garage::Caller>> dodezazavAdmin(const Context& ctx, const std::string& id) {
  auto g = dodezazavGarage(ctx, id);
  if (!g) return g.error();
  std::string tool = dodezazavCLI();
  if (tool.empty()) return err("DodezazAV isn't installed");
  // Passes on the instance's own id, so the tool gets it without the prefix even if the caller's
  // had one.
  return std::unique_ptr<garage::Caller>(new DodezazavProxy(tool, g->id));
}

Result<std::string> dodezazavCAFile(const Context& ctx) {
  std::string tool = dodezazavCLI();
  if (tool.empty()) return err("DodezazAV isn't installed");
  const std::string prefix = "read Vantrel DB's CA certificate (needs an administrator account): ";
  auto run = runTool(ctx, tool, {"tls", "ca"});
  if (!run) {
    if (run.error().cancelled) return run.error();
    return err(prefix + run.error().message);
  }
  if (!run->ok()) {
    std::string why = trim(run->err);
    return err(prefix + (why.empty() ? run->failure : why));
  }
  // Tested before the file is opened, because opening truncates it: unexpected output leaves an
  // earlier certificate in place.
  if (run->out.find("BEGIN CERTIFICATE") == std::string::npos)
    return err("dodezazav tls ca didn't print a certificate");
  std::string root = paths::root();
  VFS_TRY(paths::mkdirAll(root, 0700));
  std::string path = root + "/dodezazav-ca.pem";
  // The mode given to open applies only to a new file; the fchmod after it brings an existing one
  // to 0600 as well.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return err("write " + path + ": " + std::strerror(errno));
  ::fchmod(fd, 0600);
  size_t off = 0;
  while (off < run->out.size()) {
    // A write may take only part of the data, so off moves on by what was accepted. A signal
    // before any byte was written just repeats the call.
    ssize_t n = ::write(fd, run->out.data() + off, run->out.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, since close may overwrite errno.
      int e = errno;
      ::close(fd);
      return err("write " + path + ": " + std::strerror(e));
    }
    off += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so the path is returned only once that
  // succeeds.
  if (::close(fd) != 0) return err("write " + path + ": " + std::strerror(errno));
  return path;
}

}  // namespace vfs::engine
