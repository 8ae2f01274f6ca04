// The answer watch: work that ends, or whose server answers the probe, is never cut; work whose
// server stays silent ends at the deadline with words a user understands. The last test opens a
// bucket of an S3 connection whose server takes connections on 127.0.0.1 and never answers.
#include "engine/browse/answerwatch.h"

#include <atomic>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "engine/browse/browse.h"
#include "engine/connections/registry.h"
#include "rcfg/storage.h"
#include "testsupport/run.h"
#include "testsupport/sockets.h"

namespace vfs::engine {
namespace {

using namespace std::chrono_literals;

// Blocks until the context is cancelled.
void untilCancelled(const Context& ctx) {
  std::promise<void> cancelled;
  CancelHook hook(ctx, [&cancelled] { cancelled.set_value(); });
  cancelled.get_future().wait();
}

enum class Probe { None, Answers, Silent };
enum class Work { Ends, OutlastsDeadline, Silent };

struct Case {
  const char* name;
  Probe probe;
  Work work;
  bool probed;        // the probe was sent
  bool ok;            // the work's own result stands
  bool probeStopped;  // a probe under way was cancelled
  AnswerTiming timing;
};

TEST(AnswerWatch, CutsOnlySilentServers) {
  // The first case's watch would wait a minute if finishing didn't end it; the second's deadline
  // leaves the probe seconds to answer however loaded the machine.
  const Case cases[] = {
      {"work ends within the grace", Probe::Silent, Work::Ends, false, true, false, {60s, 120s}},
      {"an answered probe lets work go on",
       Probe::Answers,
       Work::OutlastsDeadline,
       true,
       true,
       false,
       {50ms, 3s}},
      {"silent probe and work", Probe::Silent, Work::Silent, true, false, true, {50ms, 300ms}},
      {"silent work without a probe",
       Probe::None,
       Work::Silent,
       false,
       false,
       false,
       {50ms, 300ms}},
  };
  for (const Case& c : cases) {
    std::atomic<bool> probed{false}, probeStopped{false}, answered{false};
    AnswerWatch::Probe probe;
    if (c.probe != Probe::None) {
      probe = [&, kind = c.probe](const Context& ctx) {
        probed = true;
        if (kind == Probe::Answers) {
          answered = true;
          return;
        }
        untilCancelled(ctx);
        probeStopped = true;
      };
    }
    auto work = [&](const Context& ctx) -> Status {
      switch (c.work) {
        case Work::Ends:
          return Status::success();
        case Work::OutlastsDeadline: {
          // Runs on past the deadline once the probe has answered, unless it is cancelled.
          const auto until = std::chrono::steady_clock::now() + c.timing.deadline + 300ms;
          while (std::chrono::steady_clock::now() < until || !answered) {
            if (ctx.cancelled()) return cancelledError();
            std::this_thread::sleep_for(10ms);
          }
          return Status::success();
        }
        case Work::Silent:
          untilCancelled(ctx);
          return cancelledError();
      }
      return Status::success();
    };
    Status st = withAnswerWatch(Context::background(), probe, work, c.timing);
    EXPECT_EQ(st.ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(st.error().message, kNoAnswer) << c.name;
    }
    EXPECT_EQ(probed.load(), c.probed) << c.name;
    EXPECT_EQ(probeStopped.load(), c.probeStopped) << c.name;
  }
}

// The caller's own cancellation stays a cancellation.
TEST(AnswerWatch, ACallersCancellationIsNotASilentServer) {
  Context caller;
  Status st = withAnswerWatch(
      caller, nullptr,
      [&](const Context& ctx) -> Status {
        caller.cancel();
        untilCancelled(ctx);
        return cancelledError();
      },
      AnswerTiming{50ms, 60s});
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().cancelled);
}

// Opening a bucket whose server takes the connection and then says nothing ends at the deadline
// (a listening socket nobody accepts from: the system completes the connection, no answer ever
// comes).
TEST(AnswerWatch, OpeningABucketOfASilentServerEndsWithWords) {
  int port = 0;
  const int silent = testsupport::listeningSocket(port);
  ASSERT_GE(silent, 0);
  test::TempDir root;
  test::ScopedEnv rootEnv("VANTRELFS_ROOT", root.path());
  test::ScopedEnv noKeyring("VANTRELFS_NO_KEYCHAIN", "1");
  std::ofstream(root.path() + "/rclone.conf") << "";
  rcfg::install(root.path() + "/rclone.conf");
  SaveRequest save;
  save.name = "silent";
  save.preset = "s3";
  save.values = {{"provider", "Other"},
                 {"access_key_id", "k"},
                 {"secret_access_key", "s"},
                 {"region", "us-east-1"},
                 {"endpoint", "http://127.0.0.1:" + std::to_string(port)},
                 {"force_path_style", "true"}};
  auto saved = saveConnection(save);
  ASSERT_TRUE(saved.ok()) << saved.error().message;

  const auto start = std::chrono::steady_clock::now();
  auto listing = list(Context::background(), saved->id, "photos");
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(silent);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.error().message, kNoAnswer);
  RecordProperty("seconds",
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(took).count()));
}

}  // namespace
}  // namespace vfs::engine
