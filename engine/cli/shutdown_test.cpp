// How the engine ends: `serve` whose input closes while a request waits on a server that never
// answers, uploads cancelled just before the end (through "transfers.cancel", or Ctrl-C on `cp`),
// and uploads that simply stop with the process. Multipart uploads are judged with boto3.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "testsupport/motobucket.h"
#include "testsupport/outside.h"
#include "testsupport/s3peers.h"
#include "testsupport/rcloneconf.h"
#include "testsupport/run.h"
#include "testsupport/serve.h"
#include "testsupport/throttle.h"

namespace vfs::cli {
namespace {

using namespace std::chrono_literals;
using OJson = nlohmann::ordered_json;
constexpr int64_t MiB = int64_t(1) << 20;

bool eventually(const std::function<bool()>& f, std::chrono::seconds wait = 60s) {
  auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return f();
}

size_t filesIn(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (auto* e = ::readdir(d))
      if (e->d_name[0] != '.') n++;
    ::closedir(d);
  }
  return n;
}

void makeFile(const std::string& path, int64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block(MiB, '\0');
  for (int64_t i = 0; i < bytes; i += MiB) {
    block[0] = static_cast<char>(i / MiB);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

// A TCP server on 127.0.0.1 that accepts connections, reads nothing and never answers.
class SilentServer {
 public:
  SilentServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 16) != 0) return;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
      for (;;) {
        int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        m_held.push_back(c);
        m_accepted++;
      }
    });
  }
  ~SilentServer() {
    ::shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_fd);
    for (int c : m_held) ::close(c);
  }
  int port() const { return m_port; }
  int accepted() const { return m_accepted; }

 private:
  int m_fd = -1;
  int m_port = 0;
  std::atomic<int> m_accepted{0};
  std::vector<int> m_held;
  std::thread m_thread;
};

// The input of serve ends while a listing waits on a server that never answers: the listing is
// cancelled after a short grace and answered, and the engine ends by itself with status 0.
TEST(Shutdown, EndOfInputCancelsARequestWaitingOnASilentServer) {
  SilentServer silent;
  ASSERT_GT(silent.port(), 0);
  test::TempDir root;
  std::string conf = root.path() + "/rclone.conf";
  std::ofstream(conf) << "[silent]\ntype = webdav\nurl = http://127.0.0.1:" << silent.port()
                      << "/\n";
  test::ServeSession s(test::engineEnv(root.path(), conf));
  ASSERT_TRUE(s.started());
  s.send(1, "list", {{"connection", "rclone:silent"}, {"path", ""}});
  ASSERT_TRUE(eventually([&] { return silent.accepted() > 0; }));
  EXPECT_EQ(s.finish(), 0);  // killed after 10 s otherwise
  auto reply = s.reply(1, 10s);
  ASSERT_TRUE(reply) << "the listing wasn't answered";
  EXPECT_EQ(test::replyError(*reply), "cancelled") << reply->dump();
}

// moto behind a proxy taking 1 MiB/s per connection, as rclone.conf remote "s3" with bucket
// "bkt": 64 MiB uploads (16 MiB parts) stay in flight for a good while.
class CancelledUploads : public test::MotoBucketTest {
 protected:
  CancelledUploads() : MotoBucketTest("bkt") {}
  void SetUp() override {
    MotoBucketTest::SetUp();
    std::string ep = moto.endpoint();
    m_proxy = std::make_unique<test::ThrottleProxy>(std::stoi(ep.substr(ep.rfind(':') + 1)), MiB);
    std::ofstream(m_conf)
        << "[s3]\ntype = s3\nprovider = Other\nendpoint = " << m_proxy->endpoint()
        << "\naccess_key_id = testing\nsecret_access_key = testing\nregion = us-east-1\n"
           "force_path_style = true\n";
    m_env = test::engineEnv(m_root.path(), m_conf);
  }
  // The keys of the unfinished multipart uploads of the bucket, as boto3 lists them.
  Json pending() {
    return test::boto3(moto.endpoint(),
                       "r = s3.list_multipart_uploads(Bucket='bkt')\n"
                       "print(json.dumps(sorted(u['Key'] for u in r.get('Uploads', []))))");
  }
  std::string uploads() const { return m_root.path() + "/uploads"; }

  test::TempDir m_root, m_src;
  std::string m_conf = m_root.path() + "/rclone.conf";
  std::unique_ptr<test::ThrottleProxy> m_proxy;
  std::map<std::string, std::string> m_env;
};

// "transfers.cancel" and the end of input at once: the cancelled upload is aborted and its
// record goes before the engine ends; the upload that merely stopped with the engine keeps its
// record and its multipart upload, to be resumed.
TEST_F(CancelledUploads, ServeAbortsTheCancelledOneAndKeepsTheOther) {
  makeFile(m_src.path() + "/a.bin", 64 * MiB);
  makeFile(m_src.path() + "/b.bin", 64 * MiB);
  test::ServeSession s(m_env);
  ASSERT_TRUE(s.started());
  std::vector<std::string> ids;
  for (const char* name : {"a.bin", "b.bin"}) {
    auto r = s.request(static_cast<int64_t>(ids.size() + 1), "transfers.copy",
                       {{"source", "local"},
                        {"paths", {m_src.path() + "/" + name}},
                        {"destination", {{"connection", "rclone:s3"}, {"path", "bkt"}}}});
    ASSERT_TRUE(r.contains("result")) << r.dump();
    ids.push_back(r["result"]["id"]);
  }
  ASSERT_TRUE(eventually([&] { return filesIn(uploads()) == 2; })) << filesIn(uploads());
  ASSERT_TRUE(eventually([&] { return pending() == Json{"a.bin", "b.bin"}; })) << pending().dump();
  s.send(10, "transfers.cancel", {{"id", ids[0]}});
  EXPECT_EQ(s.finish(), 0);
  EXPECT_EQ(pending(), Json{"b.bin"});
  EXPECT_EQ(filesIn(uploads()), 1u);
}

// Ctrl-C on `cp`: the copy is cancelled and its multipart upload aborted before the command ends.
TEST_F(CancelledUploads, InterruptedCopyCommandAbortsItsUpload) {
  makeFile(m_src.path() + "/c.bin", 64 * MiB);
  test::RunResult run;
  std::thread cp([&] {
    run = test::runEngine({"cp", m_src.path() + "/c.bin", "rclone:s3:bkt"}, "", m_env);
  });
  bool started = eventually([&] { return filesIn(uploads()) == 1; }) &&
                 eventually([&] { return pending() == Json{"c.bin"}; });
  auto pids =
      test::processesMatching(std::string(VANTRELFS_BIN) + " cp " + m_src.path() + "/c.bin");
  EXPECT_EQ(pids.size(), 1u);
  for (int pid : pids) ::kill(pid, SIGINT);
  cp.join();
  ASSERT_TRUE(started) << pending().dump();
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "error: cancelled\n");
  EXPECT_EQ(pending(), Json::array());
  EXPECT_EQ(filesIn(uploads()), 0u);
}

}  // namespace
}  // namespace vfs::cli
