// Round trips of `vantrelfs serve` over its pipes, the way the desktop application drives it:
//   - pipelined: a writer thread sends N "hello" requests while the reader takes the N replies;
//   - one at a time: send one request, wait for its reply, send the next;
//   - the engine's CPU time and write calls per request while pipelined;
//   - idle memory: VmRSS of the engine after a first "hello" and a second of idle, and of its
//     storage-library child.
// The engine runs with a throw-away data folder and without the keyring.
// Usage: serve_bench [--requests N] [--serial N] [--rounds N] [--engine PATH]
// Pin it to two cores to compare figures: taskset -c 0,1 serve_bench
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef VANTRELFS_BIN
#error "VANTRELFS_BIN must name the engine executable"
#endif

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "serve_bench: %s\n", what.c_str());
  std::exit(1);
}

class Engine {
 public:
  Engine(const std::string& bin, const std::string& root) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe");
    m_pid = ::fork();
    if (m_pid < 0) die("fork");
    if (m_pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::setenv("VANTRELFS_ROOT", root.c_str(), 1);
      ::setenv("VANTRELFS_CACHE", (root + "/cache").c_str(), 1);
      ::setenv("VANTRELFS_NO_KEYCHAIN", "1", 1);
      ::execl(bin.c_str(), bin.c_str(), "serve", static_cast<char*>(nullptr));
      std::perror(("exec " + bin).c_str());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~Engine() {
    if (m_in >= 0) ::close(m_in);
    ::close(m_out);
    int st = 0;
    ::waitpid(m_pid, &st, 0);
  }
  pid_t pid() const { return m_pid; }

  void send(const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(m_in, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) die("write to the engine failed");
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  void closeInput() {
    ::close(m_in);
    m_in = -1;
  }
  // The next reply line.
  std::string line() {
    for (;;) {
      size_t nl = m_pending.find('\n', m_pos);
      if (nl != std::string::npos) {
        std::string l = m_pending.substr(m_pos, nl - m_pos);
        m_pos = nl + 1;
        return l;
      }
      fill();
    }
  }
  // Reads n reply lines, checking that each is a result; returns how many were errors.
  size_t replies(size_t n) {
    size_t errors = 0;
    while (n > 0) {
      size_t nl = m_pending.find('\n', m_pos);
      if (nl == std::string::npos) {
        fill();
        continue;
      }
      if (m_pending.compare(m_pos, 6, "{\"id\":") != 0)
        die("not a reply: " + m_pending.substr(m_pos, nl - m_pos));
      if (m_pending.find("\"result\":", m_pos) > nl) errors++;
      m_pos = nl + 1;
      n--;
    }
    return errors;
  }

 private:
  void fill() {
    m_pending.erase(0, m_pos);
    m_pos = 0;
    char buf[1 << 16];
    ssize_t n;
    do n = ::read(m_out, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n <= 0) die("the engine closed its output");
    m_pending.append(buf, static_cast<size_t>(n));
  }

  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_pending;
  size_t m_pos = 0;
};

std::string hello(int64_t id) {
  return "{\"id\":" + std::to_string(id) + ",\"method\":\"hello\"}\n";
}

// VmRSS of a process in KiB, or -1.
long rssKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int threads(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

// CPU time (user and system, all threads) a process has used so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; i++) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Write calls a process has made so far (all threads), or 0.
unsigned long long writeCalls(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  unsigned long long value = 0;
  while (f >> key >> value)
    if (key == "syscw:") return value;
  return 0;
}

std::vector<pid_t> children(pid_t parent) {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(f, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

std::string comm(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string s;
  std::getline(f, s);
  return s;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The machine's load over 1, 5 and 15 minutes, printed beside the figures.
std::string loadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  size_t requests = 200000, serial = 20000;
  int rounds = 3;
  std::string bin = VANTRELFS_BIN;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--requests")
      requests = std::strtoul(argv[i + 1], nullptr, 10);
    else if (a == "--serial")
      serial = std::strtoul(argv[i + 1], nullptr, 10);
    else if (a == "--rounds")
      rounds = std::atoi(argv[i + 1]);
    else if (a == "--engine")
      bin = argv[i + 1];
    else
      die("unknown option " + a + " (--requests N, --serial N, --rounds N, --engine PATH)");
  }
  ::signal(SIGPIPE, SIG_IGN);
  char tmpl[] = "/tmp/vantrelfs-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) die("mkdtemp");
  std::string root = tmpl;

  {
    Engine engine(bin, root);
    auto t0 = Clock::now();
    engine.send(hello(1));
    std::string first = engine.line();
    if (first.find("\"result\":") == std::string::npos) die("hello failed: " + first);
    std::printf("load average:          %s\n", loadAverage().c_str());
    std::printf("first hello:           %.1f ms\n", seconds(Clock::now() - t0) * 1e3);
    std::printf("  %s\n", first.c_str());

    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("idle engine RSS:       %ld KiB (%d threads)\n", rssKiB(engine.pid()),
                threads(engine.pid()));
    for (pid_t child : children(engine.pid()))
      std::printf("idle child RSS:        %ld KiB (%s, pid %d)\n", rssKiB(child),
                  comm(child).c_str(), child);

    // One at a time: write a request, wait for its reply.
    {
      auto start = Clock::now();
      double cpu0 = cpuSeconds(engine.pid());
      size_t errors = 0;
      for (size_t i = 0; i < serial; i++) {
        engine.send(hello(static_cast<int64_t>(i) + 2));
        errors += engine.replies(1);
      }
      double s = seconds(Clock::now() - start);
      double cpu = cpuSeconds(engine.pid()) - cpu0;
      std::printf(
          "one at a time:         %zu round trips in %.3f s = %.0f/s (%.1f us each, aim: at most "
          "50 us; engine CPU %.1f us)%s\n",
          serial, s, serial / s, s / serial * 1e6, cpu / serial * 1e6, errors ? " ERRORS" : "");
    }

    // Pipelined: a writer sends every request in large writes while this thread reads.
    std::vector<double> rates;
    for (int r = 0; r < rounds; r++) {
      std::string batch;
      for (size_t i = 0; i < requests; i++) batch += hello(static_cast<int64_t>(i) + 1000000);
      auto start = Clock::now();
      double cpu0 = cpuSeconds(engine.pid());
      unsigned long long writes0 = writeCalls(engine.pid());
      std::thread writer([&] {
        const size_t chunk = 64 << 10;
        for (size_t off = 0; off < batch.size(); off += chunk)
          engine.send(batch.substr(off, std::min(chunk, batch.size() - off)));
      });
      size_t errors = engine.replies(requests);
      double s = seconds(Clock::now() - start);
      double cpu = cpuSeconds(engine.pid()) - cpu0;
      double writes = double(writeCalls(engine.pid()) - writes0);
      writer.join();
      rates.push_back(requests / s);
      std::printf(
          "pipelined, round %d:    %zu round trips in %.3f s = %.0f/s (engine CPU %.1f us "
          "each, %.2f write calls a reply)%s\n",
          r + 1, requests, s, requests / s, cpu / requests * 1e6, writes / double(requests),
          errors ? " ERRORS" : "");
    }
    std::sort(rates.begin(), rates.end());
    std::printf("pipelined, median:     %.0f/s (aim: at least 150000/s)\n",
                rates[rates.size() / 2]);
    std::printf("load average:          %s\n", loadAverage().c_str());
    std::printf("engine RSS after load: %ld KiB (%d threads)\n", rssKiB(engine.pid()),
                threads(engine.pid()));
    engine.closeInput();
  }
  std::string rm = "rm -rf '" + root + "'";
  if (std::system(rm.c_str()) != 0)
    std::fprintf(stderr, "serve_bench: couldn't remove %s\n", root.c_str());
  return 0;
}
