// Every client of a server caps what it reads: a server that answers without end (an endless
// body, or header lines that never stop) is refused with "the server's answer is too large"
// after a bounded read, and the process's memory stays bounded.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "engine/disk/sshrun.h"
#include "engine/providers/cloudflare.h"
#include "library/http.h"
#include "s3admin/client.h"
#include "testsupport/endless.h"
#include "testsupport/run.h"

namespace vfs {
namespace {

using test::EndlessServer;

// The peak memory of this test process, in MiB.
long peakMiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

struct Client {
  const char* name;
  std::function<std::string(const std::string& url)> call;  // the failure's text, "" on success
  int status = 200;                                         // what the server answers with
};

std::vector<Client> clients() {
  return {
      {"s3",
       [](const std::string& url) {
         auto c = s3admin::Client::open({.endpoint = url,
                                         .region = "us-east-1",
                                         .credentials = {"k", "s", ""},
                                         .pathStyle = true});
         if (!c.ok()) return c.error().message;
         auto r = c->send(Context(), {.method = "GET", .bucket = "b", .query = {{"cors", ""}}});
         return r.ok() ? std::string() : r.error().text();
       }},
      {"iam",
       [](const std::string& url) {
         auto c = s3admin::Client::open({.endpoint = url,
                                         .region = "us-east-1",
                                         .credentials = {"k", "s", ""},
                                         .pathStyle = true});
         if (!c.ok()) return c.error().message;
         auto r =
             c->send(Context(), {.method = "POST", .body = "Action=ListUsers", .service = "iam"});
         return r.ok() ? std::string() : r.error().text();
       }},
      {"cloudflare",
       [](const std::string& url) {
         test::ScopedEnv api("VANTRELFS_CLOUDFLARE_API", url);
         Json out;
         auto r = engine::cfCall(
             Context(), {.method = "GET", .token = "t", .pathQuery = "/user/tokens"}, &out);
         return r.ok() ? std::string() : r.error().message;
       }},
      {"storage library",
       [](const std::string& url) {
         auto r = library::postJson(Context(), url + "/core/version", "u", "p", "{}");
         return r.ok() ? std::string() : r.error().message;
       },
       500},  // a failure's text is capped at 1 MiB (a 200 reply at 256 MiB, the same code)
  };
}

TEST(AnswerCaps, EndlessAnswersAreRefusedWithBoundedMemory) {
  for (auto mode : {EndlessServer::Mode::Body, EndlessServer::Mode::Headers}) {
    for (const auto& client : clients()) {
      SCOPED_TRACE(std::string(client.name) +
                   (mode == EndlessServer::Mode::Body ? " body" : " headers"));
      EndlessServer server(mode, client.status);
      ASSERT_GT(server.port(), 0);
      std::string failure = client.call(server.url());
      EXPECT_NE(failure.find("the server's answer is too large"), std::string::npos) << failure;
    }
  }
  // The largest cap met here is 16 MiB: nothing kept much more than that.
  EXPECT_LT(peakMiB(), 200);
}

// An S3 or IAM request to a server that takes the connection and never answers ends at the
// time limit with a message (the limit set to 1 s here).
TEST(AnswerCaps, SilentS3ServerEndsAtTheTimeLimit) {
  int port = 0;
  const int fd = testsupport::listeningSocket(port);  // never accepts: connects, no answer
  ASSERT_GE(fd, 0);
  test::ScopedEnv limit("VANTRELFS_S3_TIMEOUT", "1");
  auto c = s3admin::Client::open({.endpoint = "http://127.0.0.1:" + std::to_string(port),
                                  .region = "us-east-1",
                                  .credentials = {"k", "s", ""},
                                  .pathStyle = true});
  ASSERT_TRUE(c.ok());
  auto r = c->send(Context(), {.method = "GET"});
  ::close(fd);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().text().find("no answer within 1 s"), std::string::npos) << r.error().text();
}

// A script whose output never ends is stopped at the cap, whichever runner reads it.
TEST(AnswerCaps, EndlessScriptOutputIsRefused) {
  auto r = engine::runLocal(Context(), "yes 'an endless answer'\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "the server's answer is too large");
  auto noisy = engine::runLocal(Context(), "yes 'noise' | head -c 10000000 >&2; echo done\n");
  ASSERT_TRUE(noisy.ok()) << noisy.error().message;
  EXPECT_EQ(*noisy, "done\n");
  EXPECT_LT(peakMiB(), 300);  // the cap is 64 MiB
}

}  // namespace
}  // namespace vfs
