/*
 * Tests the preview cache at two levels: entry names and trimming are called directly in this
 * process, while pruning and fetching run through a separate engine pointed at a temporary cache
 * folder. Cache entries are made by hand with folder times set in the past, since those times
 * decide what gets dropped. For fetches, a small web server on a local port declares one size and
 * sends another, and counts what it sent, so a test can tell that reading really stopped.
 */
#include "engine/browse/previews.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "testsupport/run.h"
#include "testsupport/serve.h"
#include "testsupport/sockets.h"

namespace vfs::engine {
namespace {

namespace fs = std::filesystem;

// Each of the four other names changes exactly one part of the version, so a part left out of the
// hash would make its name equal to `a`.
TEST(Previews, EntryNamesDependOnEveryPartOfTheVersion) {
  std::string a = previewEntryName("rclone:x", "a/b", 10, 5);
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a, previewEntryName("rclone:x", "a/b", 10, 5));
  for (auto other :
       {previewEntryName("rclone:y", "a/b", 10, 5), previewEntryName("rclone:x", "a/c", 10, 5),
        previewEntryName("rclone:x", "a/b", 11, 5), previewEntryName("rclone:x", "a/b", 10, 6)})
    EXPECT_NE(a, other);
}

TEST(Previews, ServeStartPrunesEntriesUnusedForAWeek) {
  test::TempDir cache, root;
  std::string previews = cache.path() + "/previews";
  // The file is written before the folder's time is set, because creating a file in a folder
  // updates that time.
  auto make = [&](const std::string& name, int daysAgo) {
    fs::create_directories(previews + "/" + name);
    std::ofstream(previews + "/" + name + "/f") << "x";
    fs::last_write_time(previews + "/" + name,
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * daysAgo));
  };
  // Eight and six days lie on either side of the seven-day limit.
  make("old0000000000000000000000", 8);
  make("new0000000000000000000000", 6);
  // The input holds a single request and then ends, which lets the engine exit by itself.
  auto r = test::runEngine({"serve"}, "{\"id\":1,\"method\":\"hello\"}\n",
                           {{"VANTRELFS_CACHE", cache.path()}, {"VANTRELFS_ROOT", root.path()}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Pruning runs beside the requests; give it a moment to finish after hello.
  for (int i = 0; i < 100 && fs::exists(previews + "/old0000000000000000000000"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(previews + "/old0000000000000000000000"));
  EXPECT_TRUE(fs::exists(previews + "/new0000000000000000000000"));
}

// Partial files count as well, so leftovers of a stopped copy would show. A folder that doesn't
// exist gives 0.
int64_t bytesUnder(const std::string& dir) {
  int64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) total += static_cast<int64_t>(it->file_size());
  return total;
}

// A web server listing three pictures: "exact.png" of 100 bytes as declared, "endless.jpg"
// declared as 100 bytes whose body never ends, "nosize.jpg" declared without a size whose body
// never ends. An endless body stops at 256 MiB (so a failing run can't fill the disk); `sent`
// counts the bytes of endless bodies written.
class EndlessServer {
 public:
  // The socket listens before the thread starts, so url() can be used as soon as the object exists
  // and early connections wait in the queue.
  EndlessServer() {
    m_fd = testsupport::listeningSocket(m_port);
    m_thread = std::thread([this] { run(); });
  }
  // The accepting thread is joined first: after that no worker can be added, and the list can be
  // walked without a lock. The listening socket is closed last, when nothing polls it any more.
  ~EndlessServer() {
    m_stop = true;
    m_thread.join();
    for (auto& t : m_workers) t.join();
    ::close(m_fd);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
  int64_t sent() const { return m_sent; }

 private:
  void run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      // The wait ends after 100 ms at the latest, so a stop is noticed even when nobody connects.
      if (::poll(&p, 1, 100) != 1) continue;
      const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) m_workers.emplace_back([this, c] { serve(c); });
    }
  }
  bool put(int c, const std::string& text) {
    // MSG_NOSIGNAL turns a closed connection into a failed send; otherwise SIGPIPE would end the
    // whole test program when the engine hangs up early.
    return ::send(c, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
  }
  void serve(int c) {
    std::string in;
    char buf[4096];
    // One connection can carry several requests. Bytes read beyond the end of one request's head
    // stay in `in` for the next round.
    while (!m_stop) {
      size_t end;
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        pollfd p{c, POLLIN, 0};
        if (m_stop) break;
        if (::poll(&p, 1, 100) != 1) continue;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(c);
          return;
        }
        in.append(buf, size_t(n));
      }
      // After a stop the inner loop may have left `end` at npos, so the worker must leave before
      // the head is cut out.
      if (m_stop) break;
      const std::string head = in.substr(0, end);
      in.erase(0, end + 4);
      const bool isHead = head.rfind("HEAD ", 0) == 0;
      // Cuts out what lies between the first two spaces. In "GET /exact.png HTTP/1.1" they are at
      // 3 and 14, so 10 characters from position 4 give "/exact.png".
      const std::string path =
          head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1);
      const std::string dated = "Last-Modified: Mon, 02 Jan 2023 10:00:00 GMT\r\n";
      if (path == "/") {
        const std::string body =
            "<html><body><a href=\"exact.png\">exact.png</a> <a href=\"endless.jpg\">"
            "endless.jpg</a> <a href=\"nosize.jpg\">nosize.jpg</a></body></html>";
        put(c, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + (isHead ? "" : body));
      } else if (path == "/exact.png" || (isHead && path == "/endless.jpg")) {
        // For "endless.jpg" only HEAD comes here and promises 100 bytes; its GET goes to the
        // endless branch below.
        put(c, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" + dated +
                   "Content-Length: 100\r\n\r\n" + (isHead ? "" : std::string(100, 'p')));
      } else if (isHead && path == "/nosize.jpg") {
        // Without a Content-Length the size stays undeclared.
        put(c, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n" + dated + "\r\n");
      } else if (path == "/endless.jpg" || path == "/nosize.jpg") {
        // No length is declared for this body either, so only the end of the connection marks its
        // end. That is why the branch leaves the request loop and closes the socket afterwards.
        put(c, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n" + dated +
                   "Connection: close\r\n\r\n");
        const std::string chunk(64 * 1024, 'x');
        for (int64_t n = 0; n < 256LL * 1024 * 1024 && !m_stop; n += int64_t(chunk.size())) {
          // Fails once the engine has closed its side, which ends the body long before 256 MiB.
          if (!put(c, chunk)) break;
          // Counts what the socket accepted, including bytes still in buffers that the engine
          // never read.
          m_sent += int64_t(chunk.size());
        }
        break;
      } else {
        put(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      }
    }
    ::close(c);
  }

  int m_fd = -1;
  int m_port = 0;
  std::atomic_bool m_stop{false};
  // Atomic because workers add to it while the test reads it.
  std::atomic<int64_t> m_sent{0};
  std::thread m_thread;
  std::vector<std::thread> m_workers;
};

// A fetch stops at the size the listing declared, or at the limit when none was declared; only
// a whole copy stays in the cache.
TEST(Previews, FetchStopsAtTheDeclaredSize) {
  // Declared before the session and therefore destroyed after it, so the engine never outlives the
  // server it reads from.
  EndlessServer server;
  test::TempDir root, conf;
  std::ofstream(conf.path() + "/rclone.conf")
      << "[peer]\ntype = http\nurl = " << server.url() << "\n";
  test::ServeSession session({{"VANTRELFS_ROOT", root.path()},
                              {"VANTRELFS_CACHE", root.path() + "/cache"},
                              {"VANTRELFS_NO_KEYCHAIN", "1"},
                              {"VANTRELFS_RCLONE_CONFIG", conf.path() + "/rclone.conf"}});
  auto fetch = [&](int id, const std::string& path) {
    return session.request(id, "fetch", {{"connection", "rclone:peer"}, {"path", path}},
                           std::chrono::seconds(120));
  };
  const auto exact = fetch(1, "exact.png");
  ASSERT_EQ(test::replyError(exact), "");
  EXPECT_EQ(fs::file_size(exact["result"]["path"].get<std::string>()), 100u);

  // The declared size bounds the copy: either the fetch fails or what it kept is 100 bytes.
  const auto endless = fetch(2, "endless.jpg");
  // A fetch that hangs shows up as "no reply", which would otherwise pass for an ordinary error in
  // the check below.
  ASSERT_NE(test::replyError(endless), "no reply");
  if (test::replyError(endless).empty())
    EXPECT_EQ(fs::file_size(endless["result"]["path"].get<std::string>()), 100u);
  const auto nosize = fetch(3, "nosize.jpg");
  ASSERT_NE(test::replyError(nosize), "no reply");
  // With no declared size, only the preview limit can end this copy, hence this message and not
  // the one about the listing.
  EXPECT_NE(test::replyError(nosize).find("too large to preview"), std::string::npos)
      << test::replyError(nosize);
  // Nothing but whole copies stays, and the reading stopped long before the server would have.
  EXPECT_LE(bytesUnder(root.path() + "/cache/previews"), 200);
  // Half of what a single endless body would reach, yet well above the default limit of 25 MiB,
  // which leaves room for data in buffers.
  EXPECT_LT(server.sent(), 128LL * 1024 * 1024);
}

// Over its cap the cache drops its least recently used entries, never the one just written.
TEST(Previews, TrimDropsTheLeastRecentlyUsedFirst) {
  test::TempDir cache;
  // trimPreviews runs in this process, so the cache folder has to be redirected in the test's own
  // environment.
  test::ScopedEnv env("VANTRELFS_CACHE", cache.path());
  const std::string previews = cache.path() + "/previews";
  auto make = [&](const std::string& name, int minutesAgo, size_t bytes) {
    fs::create_directories(previews + "/" + name);
    std::ofstream(previews + "/" + name + "/f") << std::string(bytes, 'x');
    fs::last_write_time(previews + "/" + name,
                        fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
  };
  make("oldest", 30, 400);
  make("older", 20, 400);
  make("newer", 10, 400);
  make("big-new", 40, 900);  // just written, though its time says otherwise
  // The entries hold 2100 bytes. By age "big-new" comes first but is kept; dropping "oldest"
  // leaves 1700 and dropping "older" 1300, which is within 1400, so "newer" stays.
  trimPreviews(1400, "big-new");
  EXPECT_FALSE(fs::exists(previews + "/oldest"));
  EXPECT_FALSE(fs::exists(previews + "/older"));
  EXPECT_TRUE(fs::exists(previews + "/newer"));
  EXPECT_TRUE(fs::exists(previews + "/big-new"));
  // The remaining 1300 bytes are far below this cap of 1048576, so nothing is dropped even with no
  // entry to keep.
  trimPreviews(1u << 20, "");
  EXPECT_TRUE(fs::exists(previews + "/newer"));
}

}  // namespace
}  // namespace vfs::engine
