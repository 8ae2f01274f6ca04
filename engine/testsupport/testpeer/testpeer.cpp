// testpeer: the engine's test peers as a program of their own, for the application's tests and
// for scripts that can't link engine_tests: the loopback OpenSSH server (testsupport/sshd.h), the
// fake Garage admin API (garagefake.h), the fake Cloudflare API (cloudflarefake.h), rclone's
// sftp and WebDAV servers (peers.h) and moto's S3 server (s3peers.h). It runs the very classes
// the engine's tests use; it copies none of them.
//
//   testpeer sshd [--path-prefix DIR] [--home-from DIR]
//   testpeer garage [--token TOKEN]
//   testpeer cloudflare [--account ID]
//   testpeer sftp|webdav [--dir DIR] [--user USER --pass PASS] [--bwlimit RATE]
//   testpeer moto
//
// sftp and webdav serve DIR, or a fresh folder of their own (removed when the peer stops);
// --bwlimit ("512k", "8M") slows transfers so that a pause or a kill lands mid-file.
//
// Once the peer listens, the first line on standard output is one JSON object with what a test
// needs: "peer", "pid" and, per peer,
//   sshd:        port, user, password, home, keyFile, keyPem, keyPass, knownHosts, dir
//   garage:      endpoint, address, token
//   cloudflare:  base, account, r2Endpoint
//   sftp/webdav: port, dir, user, password, servePid (the server's own process)
//   moto:        port, endpoint, servePid
// A peer that can't run here answers {"peer", "skip": <why>} and exits with status 77 (sshd
// without root or without openssh-server); a failure answers {"peer", "error": <why>}, status 1.
//
// Then each line on standard input is one command {"do": <name>, …}, answered by one line
// {"ok": true, "result": …} or {"error": <text>} (the commands are listed in command() below).
// The peer stops on SIGTERM or SIGINT (stop it by its pid), at the end of its input, and when
// the process that started it ends; stopping ends its server and removes its scratch folder.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/cloudflarefake.h"
#include "testsupport/garagefake.h"
#include "testsupport/peers.h"
#include "testsupport/s3peers.h"
#include "testsupport/run.h"
#include "testsupport/sshd.h"

namespace {

using Json = nlohmann::ordered_json;
using vfs::test::FakeCloudflare;
using vfs::test::FakeGarage;
using vfs::test::MotoServer;
using vfs::test::RclonePeer;
using vfs::test::Sshd;
using vfs::test::TempDir;

struct Peers {
  std::unique_ptr<Sshd> sshd;
  std::unique_ptr<FakeGarage> garage;
  std::unique_ptr<FakeCloudflare> cloudflare;
  std::unique_ptr<TempDir> served;
  std::unique_ptr<RclonePeer> rclone;
  std::unique_ptr<MotoServer> moto;

  // Each server by its pid, then the folder it served.
  void stop() {
    sshd.reset();
    garage.reset();
    cloudflare.reset();
    rclone.reset();
    moto.reset();
    served.reset();
  }
};

constexpr const char* kUsage =
    "usage: testpeer sshd|garage|cloudflare|sftp|webdav|moto [options]\n";

std::mutex g_mu;  // commands against teardown
Peers g_peers;

void say(const Json& line) {
  std::string text = line.dump() + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string str(const Json& c, const char* key, const std::string& fallback = "") {
  auto it = c.find(key);
  return it != c.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag(const Json& c, const char* key) {
  auto it = c.find(key);
  return it != c.end() && it->is_boolean() && it->get<bool>();
}

int number(const Json& c, const char* key) {
  auto it = c.find(key);
  return it != c.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The folder's contents copied into the test user's home, owned by that user.
std::string seedHome(const Sshd& s, const std::string& from) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy(from, s.home(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return "copy " + from + ": " + ec.message();
  std::string cmd = "chown -R " + std::string(Sshd::user()) + ": '" + s.home() + "'";
  return std::system(cmd.c_str()) == 0 ? "" : "chown of the home folder failed";
}

Json sshdCommand(Sshd& s, const std::string& name, const Json& c) {
  if (name == "asUser") return s.asUser(str(c, "command"));
  if (name == "log") return s.log();
  throw std::runtime_error("unknown command " + name);
}

Json seenJson(const FakeGarage::Seen& s) {
  return {{"method", s.method}, {"endpoint", s.endpoint}, {"path", s.path},
          {"query", s.query},   {"body", s.body},         {"contentType", s.contentType}};
}

Json garageCommand(FakeGarage& g, const std::string& name, const Json& c) {
  if (name == "addBucket") return g.addBucket(str(c, "alias"));
  if (name == "addKey") return g.addKey(str(c, "name"), str(c, "id"), str(c, "secret"));
  if (name == "addLocalAlias") {
    g.addLocalAlias(str(c, "bucket"), str(c, "key"), str(c, "alias"));
    return nullptr;
  }
  if (name == "allow") {
    g.allow(str(c, "bucket"), str(c, "key"), flag(c, "read"), flag(c, "write"), flag(c, "owner"));
    return nullptr;
  }
  if (name == "keyInfo") {
    std::optional<Json> info = g.keyInfo(str(c, "id"));
    return info ? *info : Json(nullptr);
  }
  if (name == "keyIdsNamed") return g.keyIdsNamed(str(c, "name"));
  if (name == "requests") {
    Json out = Json::array();
    for (const FakeGarage::Seen& s : g.requests()) out.push_back(seenJson(s));
    return out;
  }
  if (name == "count") return g.count(str(c, "endpoint"));
  if (name == "answer" || name == "answerAll") {
    std::optional<FakeGarage::Canned> canned;
    if (c.contains("status"))
      canned = FakeGarage::Canned{number(c, "status"), str(c, "contentType"), str(c, "body")};
    if (name == "answerAll")
      g.answerAll(canned);
    else
      g.answer(str(c, "endpoint"), canned);
    return nullptr;
  }
  if (name == "delay") {
    g.delay(str(c, "endpoint"), number(c, "milliseconds"));
    return nullptr;
  }
  if (name == "createKeyWithoutSecret") {
    g.createKeyWithoutSecret(flag(c, "on"));
    return nullptr;
  }
  throw std::runtime_error("unknown command " + name);
}

Json cloudflareCommand(FakeCloudflare& f, const std::string& name, const Json& c) {
  const std::string jurisdiction = str(c, "jurisdiction");
  const Json record = c.value("record", Json::object());
  if (name == "addToken")
    f.addToken(str(c, "value"), record, str(c, "owner", "account"));
  else if (name == "addListedToken")
    f.addListedToken(record, str(c, "owner", "account"));
  else if (name == "addBucket")
    f.addBucket(str(c, "name"), str(c, "created", "2024-05-01T10:00:00.000Z"), jurisdiction);
  else if (name == "addZone")
    f.addZone(str(c, "id"), str(c, "name"), str(c, "account"));
  else if (name == "addCustomDomain")
    f.addCustomDomain(str(c, "bucket"), record, jurisdiction);
  else if (name == "addPermissionGroup")
    f.addPermissionGroup(str(c, "id"), str(c, "name"),
                         str(c, "scope", "com.cloudflare.api.account"));
  else if (name == "renamePermissionGroup")
    f.renamePermissionGroup(str(c, "id"), str(c, "name"));
  else if (name == "refuse")
    f.refuse(str(c, "route"));
  else if (name == "badGateway")
    f.badGateway(str(c, "route"));
  else if (name == "delay")
    f.delay(str(c, "route"), number(c, "seconds"));
  else if (name == "log")
    return f.log();
  else if (name == "tokens")
    return f.tokens(str(c, "owner", "account"));
  else if (name == "buckets")
    return f.buckets(jurisdiction);
  else if (name == "managed")
    return f.managed(str(c, "bucket"), jurisdiction);
  else if (name == "customDomains")
    return f.customDomains(str(c, "bucket"), jurisdiction);
  else
    throw std::runtime_error("unknown command " + name);
  return nullptr;
}

Json command(const Json& c) {
  const std::string name = str(c, "do");
  std::lock_guard lock(g_mu);
  if (g_peers.sshd) return sshdCommand(*g_peers.sshd, name, c);
  if (g_peers.garage) return garageCommand(*g_peers.garage, name, c);
  if (g_peers.cloudflare) return cloudflareCommand(*g_peers.cloudflare, name, c);
  if (g_peers.rclone || g_peers.moto) throw std::runtime_error("this peer takes no commands");
  throw std::runtime_error("the peer has stopped");
}

// Reads commands until the input ends, then stops the peer.
void readCommands() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    try {
      say({{"ok", true}, {"result", command(Json::parse(line))}});
    } catch (const std::exception& e) {
      say({{"error", e.what()}});
    }
  }
  ::kill(::getpid(), SIGTERM);
}

std::string option(const std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 0; i + 1 < args.size(); i++)
    if (args[i] == name) return args[i + 1];
  return "";
}

// Starts the peer and says what it is; the exit status when it can't run, else nothing.
std::optional<int> start(const std::string& kind, const std::vector<std::string>& args) {
  Json ready = {{"peer", kind}, {"pid", ::getpid()}};
  if (kind == "sshd") {
    if (std::string why = Sshd::skipReason(); !why.empty()) {
      ready["skip"] = why;
      say(ready);
      return 77;
    }
    g_peers.sshd = std::make_unique<Sshd>(Sshd::Options{option(args, "--path-prefix")});
    Sshd& s = *g_peers.sshd;
    std::string fault = s.error();
    if (fault.empty() && !option(args, "--home-from").empty())
      fault = seedHome(s, option(args, "--home-from"));
    if (!fault.empty()) {
      ready["error"] = fault;
      say(ready);
      return 1;
    }
    ready.update({{"port", s.port()},
                  {"user", Sshd::user()},
                  {"password", s.password()},
                  {"home", s.home()},
                  {"keyFile", s.keyFile()},
                  {"keyPem", s.keyPem()},
                  {"keyPass", Sshd::keyPass()},
                  {"knownHosts", s.knownHosts()},
                  {"dir", s.dir()}});
  } else if (kind == "garage") {
    std::string token = option(args, "--token");
    g_peers.garage = std::make_unique<FakeGarage>(token.empty() ? "admin-token" : token);
    FakeGarage& g = *g_peers.garage;
    ready.update({{"endpoint", g.endpoint()}, {"address", g.address()}, {"token", g.token()}});
  } else if (kind == "cloudflare") {
    std::string account = option(args, "--account");
    g_peers.cloudflare =
        std::make_unique<FakeCloudflare>(account.empty() ? FakeCloudflare::kAccount : account);
    FakeCloudflare& f = *g_peers.cloudflare;
    ready.update({{"base", f.base()}, {"account", f.account()}, {"r2Endpoint", f.r2Endpoint()}});
  } else if (kind == "sftp" || kind == "webdav") {
    RclonePeer::Options o{kind, option(args, "--dir"), option(args, "--user"),
                          option(args, "--pass")};
    if (o.dir.empty()) {
      g_peers.served = std::make_unique<TempDir>();
      o.dir = g_peers.served->path();
    }
    if (std::string rate = option(args, "--bwlimit"); !rate.empty()) o.extra = {"--bwlimit", rate};
    g_peers.rclone = std::make_unique<RclonePeer>(o);
    const RclonePeer& p = *g_peers.rclone;
    if (!p.error().empty()) {
      ready["error"] = p.error();
      say(ready);
      return 1;
    }
    ready.update({{"port", p.port()},
                  {"dir", o.dir},
                  {"user", o.user},
                  {"password", o.pass},
                  {"servePid", p.pid()}});
  } else if (kind == "moto") {
    g_peers.moto = std::make_unique<MotoServer>();
    const MotoServer& m = *g_peers.moto;
    if (!m.error().empty()) {
      ready["error"] = m.error();
      say(ready);
      return 1;
    }
    ready.update({{"port", m.port()}, {"endpoint", m.endpoint()}, {"servePid", m.pid()}});
  } else {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  say(ready);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  // Signals are taken by sigwait below; every thread started from here on inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() == 1) return 1;  // the starter is already gone

  if (std::optional<int> status = start(args[0], args)) {
    std::lock_guard lock(g_mu);
    g_peers.stop();
    return *status;
  }
  std::thread(readCommands).detach();
  int sig = 0;
  sigwait(&stop, &sig);
  {
    std::lock_guard lock(g_mu);
    g_peers.stop();  // stops sshd and removes the scratch folders
  }
  std::fflush(stdout);
  std::_Exit(0);  // the command reader may still wait on its input
}
