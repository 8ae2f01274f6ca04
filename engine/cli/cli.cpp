#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

#include "base/textout.h"
#include "base/timefmt.h"
#include "cli/duration.h"
#include "cli/interrupt.h"
#include "cli/jobscmd.h"
#include "cli/location.h"
#include "cli/transfercmd.h"
#include "engine/browse/browse.h"
#include "engine/browse/listingjson.h"
#include "engine/browse/previews.h"
#include "engine/connections/ids.h"
#include "engine/connections/registry.h"
#include "engine/init.h"
#include "engine/methods/table.h"
#include "engine/transfers/jobs.h"
#include "library/rclone.h"
#include "paths/paths.h"
#include "rpc/server.h"
#include "store/connections.h"

namespace vfs::cli {

namespace {

struct Flags {
  bool json = false;
  bool verbose = false;
};

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

std::string titleCase(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

Status notYet(const std::string& command) {
  return err(command + " is not available yet in this build");
}

// The listing record indented like emit's, written entry by entry: a folder of 100,000 files
// never becomes one document in memory.
Status emitListing(const engine::Listing& l) {
  std::string text;
  JsonWriter w(text, 2);
  engine::writeJson(w, l, [](std::string& part) {
    std::fwrite(part.data(), 1, part.size(), stdout);
    part.clear();
  });
  std::fputc('\n', stdout);
  if (std::fflush(stdout) != 0) return err(std::string("write: ") + std::strerror(errno));
  return Status::success();
}

Status ls(const std::string& arg, bool json) {
  auto loc = parseLocation(arg);
  if (!loc) return loc.error();
  // Every folder but this computer's is listed by the library: its child starts now, while the
  // engine reads its settings and the connection's configuration.
  if (loc->connection != engine::kLocalId) library::Rclone::shared().startEarly();
  InterruptContext interrupt;
  auto listing = engine::list(interrupt.ctx(), loc->connection, loc->path);
  if (!listing) return listing.error();
  if (json) return emitListing(*listing);
  std::vector<std::string> rows;
  for (const auto& e : listing->entries) {
    std::string date;
    if (auto t = parseRFC3339(e.modTime)) date = formatShortLocal(*t);
    rows.push_back((e.isDir ? "-" : humanBytes(e.size)) + "\t" + date + "\t" + e.name +
                   (e.isDir ? "/" : ""));
  }
  std::fputs(alignColumns(rows).c_str(), stdout);
  return Status::success();
}

Status okResult(const Status& st, bool json) {
  if (!st) return st;
  if (json) return emit(Json{{"ok", true}});
  return Status::success();
}

Status mkdir(const std::string& arg, bool json) {
  auto loc = parseLocation(arg);
  if (!loc) return loc.error();
  InterruptContext interrupt;
  return okResult(engine::mkdir(interrupt.ctx(), loc->connection, loc->path), json);
}

Status rm(const std::vector<std::string>& args, bool json) {
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const auto& a : args) {
    auto loc = parseLocation(a);
    if (!loc) return loc.error();
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == loc->connection; });
    if (it == groups.end()) {
      groups.push_back({loc->connection, {loc->path}});
    } else {
      it->second.push_back(loc->path);
    }
  }
  InterruptContext interrupt;
  for (const auto& [conn, paths] : groups)
    VFS_TRY(engine::deletePaths(interrupt.ctx(), conn, paths));
  return okResult(Status::success(), json);
}

Status link(const std::string& arg, const std::string& expire, bool json) {
  auto loc = parseLocation(arg);
  if (!loc) return loc.error();
  auto lifetime = parseDuration(expire);
  if (!lifetime) return lifetime.error();
  InterruptContext interrupt;
  auto url = engine::link(interrupt.ctx(), loc->connection, loc->path, ceilSeconds(*lifetime));
  if (!url) return url.error();
  if (json) return emit(Json{{"url", *url}});
  std::printf("%s\n", url->c_str());
  return Status::success();
}

Status connections(bool json) {
  auto list = engine::connections();
  if (!list) return list.error();
  if (json) return emit(engine::toJson(*list));
  std::vector<std::string> rows = {"ID\tNAME\tTYPE\tFROM"};
  for (const auto& c : list->connections)
    rows.push_back(c.id + "\t" + c.name + "\t" + c.backend + "\t" + c.source +
                   (c.supported ? "" : " (backend not available)"));
  std::fputs(alignColumns(rows).c_str(), stdout);
  if (list->rcloneConf != "ok")
    std::printf("\nrclone.conf (%s): %s\n", list->rclonePath.c_str(), list->rcloneConf.c_str());
  return Status::success();
}

Status serve() {
  // The library child starts with the first request that needs it: a session that only browses
  // this computer never runs one.
  // Preview copies unused for a week go, once per start, beside the first requests.
  std::thread([] { engine::prunePreviews(); }).detach();
  // A large folder's reply goes out through this pipe: a roomy one (1 MiB, the most an
  // unprivileged process may ask for by default) lets the engine write ahead while the
  // application is busy, which then reads the reply in a few large pieces instead of hundreds of
  // 64 KiB ones. Anything but a pipe, or a smaller limit, keeps what it has.
  (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  static rpc::Writer out(STDOUT_FILENO);
  // One transfer manager for the whole session; its events go out through the server's writer.
  static auto transfers = engine::Manager::create(out.emitter());
  transfers->persist(paths::transfers());
  rpc::Server server(out, engine::methods(transfers));
  // "job" after each run of this engine, "jobs" whenever any process changed jobs.json.
  engine::startJobEvents(out.emitter());
  Status st = server.serve(STDIN_FILENO);
  // Transfers the user cancelled get their uploads aborted before the process ends; the others
  // stop with it and keep their records.
  transfers->settle(std::chrono::steady_clock::now() + engine::Manager::kSettleTime);
  return st;
}

// Params of the call command: JSON text, or "-" for JSON read from standard input (so that
// secrets needn't stand on a command line, where every local user's process list shows them).
Result<std::string> callParams(const std::string& arg) {
  if (arg != "-") return arg;
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(std::string("read params: ") + std::strerror(errno));
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > rpc::Server::kMaxLine) return err("read params: more than 64 MiB");
  }
  return text;
}

Status call(const std::string& method, const std::vector<std::string>& rest) {
  auto transfers = engine::Manager::create();
  auto table = engine::methods(transfers);
  auto it = table.find(method);
  if (it == table.end()) return err("unknown method " + method);
  rpc::RawParams params;
  if (!rest.empty()) {
    params.present = true;
    auto text = callParams(rest[0]);
    if (!text) return text.error();
    auto parsed = parseJson(*text);
    if (parsed) {
      params.value = std::move(*parsed);
    } else {
      params.invalid = parsed.error().message;
    }
  }
  InterruptContext interrupt;
  auto r = it->second(interrupt.ctx(), params);
  if (!r) return r.error();
  // A method that answers a transfer is waited for; its final record is the result.
  if (r->is_object() && r->contains("state") && r->contains("progress") && r->contains("id") &&
      (*r)["id"].is_string()) {
    auto [last, st] =
        waitTransfer(interrupt.ctx(), *transfers, (*r)["id"].get<std::string>(), false);
    if (!st) {
      transfers->settle(std::chrono::steady_clock::now() + engine::Manager::kSettleTime);
      return st;
    }
    return emit(engine::toJson(last));
  }
  return emit(*r);
}

}  // namespace

int run(const std::vector<std::string>& args) {
  Flags flags;
  CLI::App app{"VantrelFS: browse, copy and sync S3, R2, SFTP, FTP and every rclone remote",
               "vantrelfs"};
  app.add_flag("--json", flags.json, "print results as JSON");
  app.add_flag("-v,--verbose", flags.verbose, "log more");
  app.fallthrough();
  app.require_subcommand(0, 1);

  auto hide = [](CLI::App* c) { c->group(""); };

  auto* serveCmd =
      app.add_subcommand("serve", "Answer JSON-RPC on stdin/stdout (the app runs this)");
  serveCmd->allow_extras();
  hide(serveCmd);

  std::string method;
  std::vector<std::string> callRest;
  auto* callCmd =
      app.add_subcommand("call", "Call any engine method with JSON params (what the app does)");
  callCmd->footer("Methods: " + joinNames(engine::methodNames()));
  callCmd->add_option("method", method, "engine method")->required();
  callCmd
      ->add_option("params-json", callRest, "params as JSON (\"-\": read them from standard input)")
      ->expected(0, 1);

  auto* versionCmd = app.add_subcommand("version", "Print the version");
  versionCmd->allow_extras();

  auto* connsCmd = app.add_subcommand("connections",
                                      "List connections (saved in VantrelFS and from rclone.conf)");
  connsCmd->alias("conns");
  connsCmd->allow_extras();

  std::string location;
  auto* lsCmd = app.add_subcommand("ls", "List a folder");
  lsCmd->add_option("location", location, "connection:path")->required();
  auto* mkdirCmd = app.add_subcommand("mkdir", "Create a folder (or a bucket, at the root)");
  mkdirCmd->add_option("location", location, "connection:path")->required();

  std::vector<std::string> locations;
  bool yes = false;
  auto* rmCmd =
      app.add_subcommand("rm", "Delete files and folders (folders with everything in them)");
  rmCmd->add_option("locations", locations, "connection:path...")->required();
  rmCmd->add_flag("-y,--yes", yes, "confirm deleting");

  std::vector<CLI::App*> copyCmds;
  for (const char* kind : {"copy", "move"}) {
    std::string name = std::string(kind) == "copy" ? "cp" : "mv";
    auto* c = app.add_subcommand(name, titleCase(kind) + " files and folders into a folder");
    c->add_option("locations", locations, "<connection:path>... <connection:folder>")
        ->required()
        ->expected(2, CLI::detail::expected_max_vector_size);
    copyCmds.push_back(c);
  }

  std::string expire = "1h";
  auto* linkCmd = app.add_subcommand("link", "Make a shareable link (presigned on S3)");
  linkCmd->add_option("location", location, "connection:path")->required();
  linkCmd->add_option("--expire", expire, "how long the link works")->default_str("1h0m0s");

  std::string job;
  auto* jobsCmd = app.add_subcommand("jobs", "List sync jobs");
  jobsCmd->allow_extras();
  jobsCmd->require_subcommand(0, 1);
  auto* planCmd =
      jobsCmd->add_subcommand("plan", "Show what a job would change, without changing anything");
  planCmd->add_option("job", job, "job id or name")->required();
  auto* runCmd = jobsCmd->add_subcommand("run", "Run a job now");
  runCmd->add_option("job", job, "job id or name")->required();

  auto* schedulerCmd = app.add_subcommand(
      "scheduler", "Run scheduled jobs that are due (the systemd user timer runs this)");
  schedulerCmd->allow_extras();
  hide(schedulerCmd);

  std::vector<std::string> helpArgs;
  auto* helpCmd = app.add_subcommand("help", "Help about any command");
  helpCmd->add_option("command", helpArgs, "command")
      ->expected(0, CLI::detail::expected_max_vector_size);

  auto fail = [&](const std::string& message) {
    if (flags.json) {
      Json j = Json::object();
      j["error"] = message;
      std::fprintf(stderr, "%s\n", dumpCompact(j).c_str());
    } else {
      std::fprintf(stderr, "error: %s\n", message.c_str());
    }
    return 1;
  };

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    // Flags may sit after the failing word: look for --json ourselves.
    for (const auto& a : args)
      if (a == "--json") flags.json = true;
    std::string msg = e.what();
    if (auto extras = app.remaining();
        !extras.empty() && app.get_subcommands().empty() && !args.empty())
      msg = "unknown command \"" + extras.front() + "\" for \"vantrelfs\"";
    return fail(msg);
  }

  auto selected = app.get_subcommands();
  if (selected.empty()) {
    std::cout << app.help();
    return 0;
  }
  CLI::App* cmd = selected.front();
  if (cmd == helpCmd) {
    CLI::App* target = &app;
    for (const auto& word : helpArgs) {
      CLI::App* next = nullptr;
      try {
        next = target->get_subcommand(word);
      } catch (const CLI::OptionNotFound&) {}
      if (!next) break;
      target = next;
    }
    std::cout << target->help();
    return 0;
  }

  // Every command with an action first puts the engine into shape.
  engine::init(flags.verbose);

  Status st;
  // A command reads the saved connections once; serve's requests and the scheduler's runs read
  // them each on their own.
  std::optional<store::ConnectionsScope> once;
  if (cmd != serveCmd && cmd != schedulerCmd) once.emplace();
  if (cmd == serveCmd) {
    st = serve();
  } else if (cmd == versionCmd) {
    std::printf("vantrelfs %s\n", VANTRELFS_VERSION);
  } else if (cmd == callCmd) {
    st = call(method, callRest);
  } else if (cmd == rmCmd) {
    if (!yes) return fail("rm deletes for good; pass --yes to confirm");
    st = rm(locations, flags.json);
  } else if (cmd == lsCmd) {
    st = ls(location, flags.json);
  } else if (cmd == mkdirCmd) {
    st = mkdir(location, flags.json);
  } else if (cmd == linkCmd) {
    st = link(location, expire, flags.json);
  } else if (cmd == connsCmd) {
    st = connections(flags.json);
  } else if (cmd == copyCmds[0] || cmd == copyCmds[1]) {
    st = copyCommand(cmd == copyCmds[0] ? "copy" : "move", locations, flags.json);
  } else if (cmd == jobsCmd) {
    auto sub = jobsCmd->get_subcommands();
    if (sub.empty())
      st = jobsCommand(flags.json);
    else if (sub.front() == planCmd)
      st = jobsPlanCommand(job, flags.json);
    else
      st = jobsRunCommand(job, flags.json);
  } else if (cmd == schedulerCmd) {
    st = schedulerCommand();
  } else {
    st = notYet(cmd->get_name());
  }
  if (!st) return fail(st.error().message);
  return 0;
}

}  // namespace vfs::cli
