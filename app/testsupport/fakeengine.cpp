// A scripted stand-in for `vantrelfs serve`, for the cases the real engine can't be made to show
// (delays, split lines, exits, events) and for methods it doesn't answer yet.
//
// FAKE_ENGINE_SCENARIO names a JSON file: either one run, or {"runs": [run, …]} where the n-th
// start of the fake plays runs[n] (the last one repeats; the count lives in "<file>.runs").
// A run: {"atStart": [step…], "methods": {"<method>": [step…], "*": [step…]}}. A method's steps
// are used one per request, in order; the last one repeats. A step may hold:
//   "result": <json>       reply {"id", "result"}
//   "error": "<text>"      reply {"id", "error": {"message"}}
//   "before": [<json>…]    lines written first (events; strings are written as they stand)
//   "after": [<json>…]     lines written after the reply
//   "delayMs": n           everything of the step happens n ms later
//   "split": true          the reply goes out in two writes, 100 ms apart
//   "raw": "<text>"        written as it stands instead of a reply ("{id}" is the request id)
//   "exit": code           exit after writing what the step writes
//   "silent": true         no reply at all
// Without a step: "hello" answers a hello, "request.cancel" {ok: true}, anything else the
// engine's "<method> is not available yet in this build".
// FAKE_ENGINE_LOG names a file that receives every request line as read; FAKE_ENGINE_DONE one
// that is written when the fake ends because its input ended; FAKE_ENGINE_PIDS one that gets the
// process id of every start.
// At the end of input the fake exits 0 once the delayed steps have run (silent ones are dropped).

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

Json g_run;
std::map<std::string, size_t> g_used;
int g_inFlight = 0;
bool g_inputEnded = false;
std::string g_buffer;

void writeAll(const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data() + off, s.size() - off);
    if (n <= 0) return;  // a closed output: keep going, as the engine does
    off += size_t(n);
  }
}

void writeLine(const Json& line) {
  writeAll((line.is_string() ? line.get<std::string>() : line.dump()) + "\n");
}

void maybeQuit() {
  if (!g_inputEnded || g_inFlight != 0) return;
  // FAKE_ENGINE_DONE names a file that tells the test the fake ended because its input did.
  QFile done(qEnvironmentVariable("FAKE_ENGINE_DONE"));
  if (!done.fileName().isEmpty() && done.open(QIODevice::WriteOnly)) done.write("input ended\n");
  QCoreApplication::exit(0);
}

std::string replaceId(std::string text, int64_t id) {
  const std::string key = "{id}";
  for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p))
    text.replace(p, key.size(), std::to_string(id));
  return text;
}

// "before" and "after" hold a list of lines, or one line (braces around a single JSON value make
// the value itself, not a list of it).
Json lines(const Json& step, const char* key) {
  const Json value = step.value(key, Json::array());
  return value.is_array() ? value : Json::array({value});
}

void playStep(const Json& step, int64_t id) {
  for (const Json& line : lines(step, "before")) writeLine(line);
  std::string reply;
  if (step.contains("raw")) {
    writeAll(replaceId(step["raw"].get<std::string>(), id));
  } else if (step.contains("result")) {
    reply = Json{{"id", id}, {"result", step["result"]}}.dump() + "\n";
  } else if (step.contains("error")) {
    reply = Json{{"id", id}, {"error", {{"message", step["error"]}}}}.dump() + "\n";
  }
  auto rest = [step, id] {
    for (const Json& line : lines(step, "after")) writeLine(line);
    if (step.contains("exit")) {
      std::fflush(stdout);
      ::_exit(step["exit"].get<int>());
    }
  };
  if (!reply.empty() && step.value("split", false)) {
    const size_t half = reply.size() / 2;
    writeAll(reply.substr(0, half));
    ++g_inFlight;
    QTimer::singleShot(100, [reply, half, rest] {
      writeAll(reply.substr(half));
      rest();
      --g_inFlight;
      maybeQuit();
    });
    return;
  }
  writeAll(reply);
  rest();
}

Json defaultStep(const std::string& method) {
  if (method == "hello")
    return {{"result",
             {{"pid", int64_t(::getpid())},
              {"rclone", "v1.60.1-DEV"},
              {"root", "/fake"},
              {"version", "fake"}}}};
  if (method == "request.cancel") return {{"result", {{"ok", true}}}};
  return {{"error", method + " is not available yet in this build"}};
}

Json nextStep(const std::string& method) {
  const Json methods = g_run.value("methods", Json::object());
  const std::string key = methods.contains(method) ? method : (methods.contains("*") ? "*" : "");
  if (key.empty() || !methods[key].is_array() || methods[key].empty()) return defaultStep(method);
  const Json& steps = methods[key];
  const size_t n = g_used[key]++;
  return steps[std::min(n, steps.size() - 1)];
}

void schedule(const Json& step, int64_t id) {
  if (step.value("silent", false)) return;
  const int delay = step.value("delayMs", 0);
  if (delay <= 0) {
    playStep(step, id);
    return;
  }
  ++g_inFlight;
  QTimer::singleShot(delay, [step, id] {
    playStep(step, id);
    --g_inFlight;
    maybeQuit();
  });
}

void onLine(const std::string& line, QFile& log) {
  if (log.isOpen()) {
    log.write(line.data(), qint64(line.size()));
    log.write("\n");
    log.flush();
  }
  Json request;
  try {
    request = Json::parse(line);
  } catch (...) {
    writeLine(Json{{"id", 0}, {"error", {{"message", "bad request"}}}});
    return;
  }
  const int64_t id = request.value("id", int64_t(0));
  schedule(nextStep(request.value("method", std::string())), id);
}

Json loadRun(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  const Json scenario = Json::parse(file.readAll().toStdString(), nullptr, false);
  if (!scenario.is_object()) return Json::object();
  if (!scenario.contains("runs")) return scenario;

  QFile counter(path + QStringLiteral(".runs"));
  int n = 0;
  if (counter.open(QIODevice::ReadOnly)) n = counter.readAll().trimmed().toInt();
  counter.close();
  if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate))
    counter.write(QByteArray::number(n + 1));
  const Json& runs = scenario["runs"];
  return runs.empty() ? Json::object() : runs[std::min(size_t(n), runs.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (app.arguments().value(1) != QLatin1String("serve")) {
    std::fprintf(stderr, "fake engine: only serve\n");
    return 2;
  }
  g_run = loadRun(qEnvironmentVariable("FAKE_ENGINE_SCENARIO"));
  QFile pids(qEnvironmentVariable("FAKE_ENGINE_PIDS"));
  if (!pids.fileName().isEmpty() && pids.open(QIODevice::Append))
    pids.write(QByteArray::number(::getpid()) + "\n");
  pids.close();
  QFile log(qEnvironmentVariable("FAKE_ENGINE_LOG"));
  if (!log.fileName().isEmpty()) log.open(QIODevice::Append);

  for (const Json& step : g_run.value("atStart", Json::array())) schedule(step, 0);

  QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char chunk[65536];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      notifier.setEnabled(false);
      g_inputEnded = true;
      maybeQuit();
      return;
    }
    g_buffer.append(chunk, size_t(n));
    for (size_t nl = g_buffer.find('\n'); nl != std::string::npos; nl = g_buffer.find('\n')) {
      const std::string line = g_buffer.substr(0, nl);
      g_buffer.erase(0, nl + 1);
      if (!line.empty()) onLine(line, log);
    }
  });
  return app.exec();
}
