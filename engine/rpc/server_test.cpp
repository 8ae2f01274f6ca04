/*
 * Tests the request server, its line writer and its request decoder, most of them over real pipes
 * so that the exact output text is checked. One harness feeds a complete input from a thread and
 * returns all output lines once serving has ended; the other keeps a server running so that a test
 * can alternate between sending and reading. Both install the same table of small handlers, to
 * which a test can add its own in the first harness. Requests may run at the same time, so tests
 * with several replies sort them or match them as groups unless the order itself is under test.
 */
#include "rpc/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <stdexcept>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace vfs::rpc {
namespace {

struct Typed {
  // A field left out of the params keeps its default: {"n":-1} decodes with s empty and is no
  // error.
  int64_t n = 0;
  std::string s;
};
void decode(Decoder& d, Typed& t) { d.get("n", t.n).get("s", t.s); }

struct Sleep {
  int64_t ms = 0;
};
void decode(Decoder& d, Sleep& t) { d.get("ms", t.ms); }

struct EmitParams {
  bool data = false;
};
void decode(Decoder& d, EmitParams& t) { d.get("data", t.data); }

// Sleeps for ms, or until the context ends.
bool sleepFor(const Context& ctx, int64_t ms) {
  // A steady clock keeps a change of the system time from stretching or cutting the wait.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    // Cancellation is polled, so it is noticed within about one 5 ms step. An ms of zero or less
    // returns true without looking at the context.
    if (ctx.cancelled()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Needs the writer first, because the "emit" handler sends its events to the same output as the
// replies.
MethodTable testTable(Writer& out) {
  MethodTable t;
  t["typed"] = bind<Typed>([](const Context&, const Typed& p) -> Result<Json> {
    return Json{{"n", p.n}, {"s", p.s}};
  });
  t["noparams"] = [](const Context&, const RawParams&) -> Result<Json> {
    return Json{{"ok", true}};
  };
  t["echo"] = [](const Context&, const RawParams& p) -> Result<Json> { return p.value; };
  // Ends with an exception instead of an error value, to reach the server's handling of a handler
  // that throws.
  t["crash"] = [](const Context&, const RawParams&) -> Result<Json> {
    throw std::runtime_error("boom");
  };
  // A result written as text: the reply line carries it as it is, whatever its size.
  t["raw"] = bind<Typed>([](const Context&, const Typed& p) -> Reply {
    if (p.n < 0) return err("negative");
    // s is spliced in without escaping, so callers must pass text that needs none. With n = 3 and
    // s = "x" the result is {"z":"x","a":[0,1,2]}.
    std::string items;
    for (int64_t i = 0; i < p.n; i++) items += (i ? "," : "") + std::to_string(i);
    return RawJson{"{\"z\":\"" + p.s + "\",\"a\":[" + items + "]}"};
  });
  t["sleep"] = bind<Sleep>([](const Context& ctx, const Sleep& p) -> Result<Json> {
    if (!sleepFor(ctx, p.ms)) return cancelledError();
    return Json{{"slept", p.ms}};
  });
  // Ten seconds is far longer than a test should take, so in practice this ends by being
  // cancelled.
  t["wait"] = [](const Context& ctx, const RawParams&) -> Result<Json> {
    if (!sleepFor(ctx, 10000)) return cancelledError();
    return Json{{"waited", true}};
  };
  Emitter emit = out.emitter();
  // The handler holds its own copy of the emitter, since the local one ends with this function
  // while the handler lives on in the table.
  t["emit"] = bind<EmitParams>([emit](const Context&, const EmitParams& p) -> Result<Json> {
    emit("ping", p.data ? std::optional<Json>(Json{{"n", 1}}) : std::nullopt);
    return Json{{"ok", true}};
  });
  return t;
}

// Runs the server over pipes with the given input; returns the output lines.
std::vector<std::string> runServer(const std::string& input, Status* status = nullptr,
                                   Server::Options options = {}, MethodTable extra = {}) {
  int in[2], out[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  std::string collected;
  // Output is drained while the server runs. Otherwise a reply larger than the pipe's capacity
  // would block the server, and serve would not return.
  std::thread reader([&] {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) collected.append(buf, static_cast<size_t>(n));
  });
  // Input goes in from its own thread for the same reason: a line of several megabytes fits in the
  // pipe only as serve reads it. Closing the write end afterwards is what tells serve that the
  // input is over.
  std::thread writer([&] {
    size_t off = 0;
    while (off < input.size()) {
      ssize_t n = ::write(in[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    ::close(in[1]);
  });
  {
    // The scope destroys the server before the writer it refers to, and both before the output
    // descriptor is closed below.
    Writer w(out[1]);
    MethodTable table = testTable(w);
    // An extra handler replaces a built-in one of the same name.
    for (auto& [name, h] : extra) table[name] = h;
    Server server(w, std::move(table), options);
    Status s = server.serve(in[0]);
    if (status) *status = s;
  }
  // Joined before the read end closes, so the thread can't write to a pipe without a reader. Input
  // that serve leaves unread must therefore fit in the pipe.
  writer.join();
  ::close(in[0]);
  ::close(out[1]);
  // The reader stops at end of file, which comes only once the write end is closed. The collected
  // text may be read only after this join.
  reader.join();
  ::close(out[0]);
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < collected.size()) {
    size_t j = collected.find('\n', i);
    // Text after the last newline still counts as a line, while a final newline adds no empty one:
    // "a\nb" and "a\nb\n" both give two lines.
    if (j == std::string::npos) j = collected.size();
    lines.push_back(collected.substr(i, j - i));
    i = j + 1;
  }
  return lines;
}

// Structural match where the string "<any>" stands for any value.
bool matches(const Json& want, const Json& got) {
  if (want.is_string() && want.get<std::string>() == "<any>") return true;
  // The JSON library keeps signed and unsigned integers as different types, so a 1 of either kind
  // has to match the other. 1 and 1.0 don't match.
  if (want.type() != got.type()) {
    return want.is_number_integer() && got.is_number_integer() &&
           want.get<int64_t>() == got.get<int64_t>();
  }
  if (want.is_object()) {
    // Equal sizes let the loop below advance both iterators together without running past the end.
    // Members are compared by position, so the order of the keys matters too.
    if (want.size() != got.size()) return false;
    auto g = got.begin();
    for (auto w = want.begin(); w != want.end(); ++w, ++g)
      if (w.key() != g.key() || !matches(w.value(), g.value())) return false;
    return true;
  }
  if (want.is_array()) {
    if (want.size() != got.size()) return false;
    for (size_t i = 0; i < want.size(); i++)
      if (!matches(want[i], got[i])) return false;
    return true;
  }
  return want == got;
}

// A server on pipes that a test feeds and reads line by line.
class LiveServer {
 public:
  LiveServer() {
    EXPECT_EQ(::pipe(m_in), 0);
    EXPECT_EQ(::pipe(m_out), 0);
    // Started in the body, once the pipes exist and the members it uses are constructed. The
    // thread closes the output end itself after serve returns, which lets next() see the end of
    // the output.
    m_thread = std::thread([this] {
      Writer w(m_out[1]);
      Server server(w, testTable(w));
      m_status = server.serve(m_in[0]);
      ::close(m_out[1]);
    });
  }
  ~LiveServer() {
    // finish() joins the thread, so a thread still joinable means it hasn't run yet. Running it
    // twice would close descriptors again and join a finished thread.
    if (m_thread.joinable()) finish();
    ::close(m_out[0]);
  }
  void send(const std::string& text) {
    // A write may take only part of the text, so the rest is retried from off. Nothing reads the
    // output in the meantime, as the test's own thread is the one writing.
    size_t off = 0;
    while (off < text.size()) {
      ssize_t n = ::write(m_in[1], text.data() + off, text.size() - off);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  // The next output line, or nothing within a few seconds.
  std::optional<std::string> next() {
    for (;;) {
      // One read can bring several lines. Those after the first stay in m_pending and are served
      // by later calls before the pipe is touched again.
      auto nl = m_pending.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        return line;
      }
      pollfd p{m_out[0], POLLIN, 0};
      // The five seconds apply to each wait for more bytes, not to the whole line. An expired wait
      // and a closed output both give nothing, and an unfinished line is not returned.
      if (::poll(&p, 1, 5000) <= 0) return std::nullopt;
      char buf[65536];
      ssize_t n = ::read(m_out[0], buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      m_pending.append(buf, static_cast<size_t>(n));
    }
  }
  // Closes the input, waits for serve to return and gives what was still written.
  std::vector<std::string> finish() {
    ::close(m_in[1]);
    // The input must be closed first, or serve would wait for more and the join would hang. Output
    // is read only after the join, so what is still written then has to fit in the pipe.
    m_thread.join();
    ::close(m_in[0]);
    std::vector<std::string> rest;
    while (auto l = next()) rest.push_back(*l);
    return rest;
  }

 private:
  int m_in[2], m_out[2];
  std::thread m_thread;
  Status m_status;
  std::string m_pending;
};

class Transcript : public ::testing::TestWithParam<std::string> {};

// Requests are sent block by block: every ">" line up to the next expected lines, then those
// lines are read and checked before the next block goes out.
TEST_P(Transcript, Replays) {
  std::ifstream f(std::string(ENGINE_SOURCE_DIR) + "/rpc/testdata/" + GetParam());
  ASSERT_TRUE(f) << GetParam();
  // One round of the exchange: the input is sent, then closed if asked, and then the expected
  // groups are read in order.
  struct Block {
    std::string input;
    std::vector<std::vector<std::string>> expected;  // groups; a group may come in any order
    bool closeInput = false;  // "= eof": the input ends before these lines are read
  };
  // Starts with one block so that back() is valid for the first line of the file.
  std::vector<Block> blocks(1);
  bool lastUnordered = false;
  std::string line;
  while (std::getline(f, line)) {
    // A lone ">" is an empty request line. Lines that match none of the forms below are skipped.
    bool isInput = line.rfind("> ", 0) == 0 || line == ">";
    if (line == "= eof") {
      blocks.emplace_back();
      blocks.back().closeInput = true;
    } else if (isInput) {
      // Input after expected lines opens a new block: "> a", "> b", "< 1", "> c" gives one block
      // sending a and b and a second sending c.
      if (!blocks.back().expected.empty()) blocks.emplace_back();
      std::string req = line.size() > 2 ? line.substr(2) : "";
      // A lone carriage return is spelled out in the transcript, where the character itself would
      // be invisible.
      if (req == "\\r") req = "\r";
      blocks.back().input += req + "\n";
      lastUnordered = false;
    } else if (line.rfind("<~ ", 0) == 0) {
      // Consecutive "<~" lines share a group, so "<~ A", "<~ B", "< C" gives {A, B} and then {C}.
      // An input line or a "<" line ends the group.
      if (!lastUnordered) blocks.back().expected.emplace_back();
      blocks.back().expected.back().push_back(line.substr(3));
      lastUnordered = true;
    } else if (line.rfind("< ", 0) == 0) {
      blocks.back().expected.push_back({line.substr(2)});
      lastUnordered = false;
    }
  }
  LiveServer server;
  std::vector<std::string> afterEof;
  bool closed = false;
  // Once finish() has run, all remaining output is in afterEof, so lines come from there instead
  // of from the pipe.
  auto nextLine = [&]() -> std::optional<std::string> {
    if (!closed) return server.next();
    if (afterEof.empty()) return std::nullopt;
    std::string l = afterEof.front();
    afterEof.erase(afterEof.begin());
    return l;
  };
  for (const auto& block : blocks) {
    server.send(block.input);
    if (block.closeInput) {
      afterEof = server.finish();
      closed = true;
    }
    for (const auto& group : block.expected) {
      // Marks the wanted lines already matched, so that two identical wanted lines need two output
      // lines. The first unused match is taken, so within a group a line with "<any>" can use up
      // output that a stricter line needs.
      std::vector<bool> used(group.size(), false);
      for (size_t k = 0; k < group.size(); k++) {
        auto got = nextLine();
        ASSERT_TRUE(got) << "no output; wanted " << group[k];
        Json g = Json::parse(*got);
        bool found = false;
        for (size_t w = 0; w < group.size() && !found; w++)
          if (!used[w] && matches(Json::parse(group[w]), g)) used[w] = found = true;
        EXPECT_TRUE(found) << "unexpected line " << *got << " (wanted " << group[k] << ")";
      }
    }
  }
  // The input may be closed only once, so after "= eof" the leftovers are taken instead of calling
  // finish() again. The message below is built only on failure, so front() isn't reached on an
  // empty list.
  auto extra = closed ? afterEof : server.finish();
  EXPECT_TRUE(extra.empty()) << "extra output: " << extra.front();
}

INSTANTIATE_TEST_SUITE_P(Rpc, Transcript,
                         ::testing::Values("protocol.transcript", "concurrency.transcript",
                                           "cancel.transcript", "events.transcript",
                                           "eof.transcript"),
                         [](const auto& info) {
                           // Test names may not contain a dot, so "cancel.transcript" becomes
                           // "cancel".
                           return info.param.substr(0, info.param.find('.'));
                         });

TEST(Server, LastLineWithoutNewlineCountsAndItsCarriageReturnIsDropped) {
  auto got = runServer("{\"id\":1,\"method\":\"noparams\"}\r");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "{\"id\":1,\"result\":{\"ok\":true}}");
}

TEST(Server, TextResultsGoIntoTheReplyLineAsTheyAre) {
  auto got = runServer(
      "{\"id\":1,\"method\":\"raw\",\"params\":{\"n\":3,\"s\":\"caf\u00e9\"}}\n"
      "{\"id\":2,\"method\":\"raw\",\"params\":{\"n\":-1}}\n"
      "{\"id\":3,\"method\":\"raw\",\"params\":{\"n\":200000}}\n");
  ASSERT_EQ(got.size(), 3u);
  // Replies may arrive in any order. Each starts with its one-digit id, so sorting the text sorts
  // by id.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got[0], "{\"id\":1,\"result\":{\"z\":\"caf\xc3\xa9\",\"a\":[0,1,2]}}");
  EXPECT_EQ(got[1], "{\"id\":2,\"error\":{\"message\":\"negative\"}}");
  Json big = Json::parse(got[2]);
  EXPECT_EQ(big["id"], 3);
  // The numbers and commas come to about 1.29 million characters, so this reply needs many reads
  // of the pipe.
  ASSERT_EQ(big["result"]["a"].size(), 200000u);
  EXPECT_EQ(big["result"]["a"][199999], 199999);

  // A caller that wants the document (the call command) gets the text parsed.
  Reply r = RawJson{"{\"b\":1,\"a\":[true]}"};
  ASSERT_TRUE(r);
  EXPECT_EQ(dumpCompact(*r), "{\"b\":1,\"a\":[true]}");
  EXPECT_EQ(r->size(), 2u);
}

TEST(Server, TooLongLineStopsReadingButInFlightRequestsAreAnswered) {
  // The 200 ms keep this request running when the overlong line arrives.
  std::string input = "{\"id\":1,\"method\":\"sleep\",\"params\":{\"ms\":200}}\n";
  input += std::string(Server::kMaxLine + 10, 'x');
  input += "\n{\"id\":2,\"method\":\"noparams\"}\n";
  Status st;
  auto got = runServer(input, &st);
  EXPECT_FALSE(st.ok());
  // No reply for id 2 shows that reading stopped at the long line instead of resuming after it.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "{\"id\":1,\"result\":{\"slept\":200}}");
}

TEST(Server, LargeLinesBelowTheLimitWork) {
  std::string big(3 << 20, 'a');
  auto got = runServer("{\"id\":4,\"method\":\"typed\",\"params\":{\"s\":\"" + big + "\"}}\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Json::parse(got[0])["result"]["s"].get<std::string>().size(), big.size());
}

TEST(Server, DeepNestingIsABadRequestAndTheDeepestAllowedValueIsEchoed) {
  // Params at the deepest allowed nesting are copied into the request and written back whole.
  std::string deepest = std::string(kMaxJsonDepth - 2, '[') + std::string(kMaxJsonDepth - 2, ']');
  // The parser gives up at the first bracket beyond 512 levels, hence byte 513 in the message. The
  // reply has id 0 because no id was read.
  std::string tooDeep(4u << 20, '[');
  auto got =
      runServer(tooDeep + "\n{\"id\":2,\"method\":\"echo\",\"params\":{\"v\":" + deepest + "}}\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(
      got[0],
      "{\"id\":0,\"error\":{\"message\":\"bad request: parse error at byte 513: arrays and objects "
      "nested deeper than 512 levels\"}}");
  EXPECT_EQ(got[1], "{\"id\":2,\"result\":{\"v\":" + deepest + "}}");
}

TEST(Server, ALineWithANulByteIsABadRequestAndNothingOfItRuns) {
  std::string input = "{\"id\":3,\"method\":\"noparams\"}";
  // The NUL is added as a one-character string because appending a C string stops at its first
  // NUL.
  input += std::string(1, '\0') +
           "{\"id\":9,\"method\":\"noparams\"}\n{\"id\":4,\"method\":\"noparams\"}\n";
  auto got = runServer(input);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "{\"id\":0,\"error\":{\"message\":\"bad request: a NUL byte in the line\"}}");
  EXPECT_EQ(got[1], "{\"id\":4,\"result\":{\"ok\":true}}");
}

TEST(Server, ARequestWithoutAThreadIsAnsweredWithAnErrorAndCancelsStillWork) {
  // Stands in for a system out of threads by throwing the error std::thread throws in that case.
  TaskPool noThreads(8, [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  auto got = runServer(
      "{\"id\":1,\"method\":\"noparams\"}\n{\"id\":2,\"method\":\"request.cancel\",\"params\":{"
      "\"ID\":1}}\n"
      "{\"id\":3,\"method\":\"bogus\"}\n",
      nullptr, {&noThreads});
  // No sort here: with no thread to run on, the replies come in the order of the requests. The
  // cancel succeeds even though request 1 has already been answered.
  ASSERT_EQ(got.size(), 3u);
  Json first = Json::parse(got[0]);
  EXPECT_EQ(first["id"], 1);
  // Only the start is compared, as the text after it comes from the system and varies.
  EXPECT_EQ(first["error"]["message"].get<std::string>().rfind(
                "can't start the request: no thread to run it on: ", 0),
            0u)
      << got[0];
  EXPECT_EQ(got[1], "{\"id\":2,\"result\":{\"ok\":true}}");
  EXPECT_EQ(got[2], "{\"id\":3,\"error\":{\"message\":\"unknown method bogus\"}}");
}

// With every thread of the pool busy, later requests queue, but a cancel runs at once and frees
// the thread the queued requests then run on.
TEST(Server, CancelIsNeverQueuedBehindTheWorkItCancels) {
  TaskPool one(1);
  // The minute-long times leave room for the queued request to finish although the input ends
  // right after the third line.
  Server::Options opts{&one, std::chrono::seconds(60), std::chrono::seconds(60)};
  auto got = runServer(
      "{\"id\":1,\"method\":\"wait\"}\n{\"id\":2,\"method\":\"noparams\"}\n"
      "{\"id\":3,\"method\":\"request.cancel\",\"params\":{\"ID\":1}}\n",
      nullptr, opts);
  // The cancel's reply and the cancelled request's may come in either order; the queued
  // request runs after the one it waited for.
  std::vector<std::string> want = {"{\"id\":3,\"result\":{\"ok\":true}}",
                                   "{\"id\":1,\"error\":{\"message\":\"cancelled\"}}",
                                   "{\"id\":2,\"result\":{\"ok\":true}}"};
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], want[2]);
  // Only the first two are sorted, since the third place is part of what is tested. Afterwards id
  // 1 comes before id 3, the reverse of their places in want.
  std::sort(got.begin(), got.begin() + 2);
  EXPECT_EQ(got[0], want[1]);
  EXPECT_EQ(got[1], want[0]);
}

// A request that ignores its cancellation doesn't hold up the end: serve returns without its
// reply, and the request ending later writes nothing.
TEST(Server, EndOfInputReturnsWhileARequestIgnoresItsCancellation) {
  // Shared ownership lets the handler, which outlives the server here, set the second promise
  // safely after this scope's copies. The gate is a shared_future because the handler must be
  // copyable.
  auto release = std::make_shared<std::promise<void>>();
  auto ended = std::make_shared<std::promise<void>>();
  std::shared_future<void> gate = release->get_future().share();
  MethodTable extra;
  extra["stuck"] = [gate, ended](const Context&, const RawParams&) -> Reply {
    gate.wait();
    ended->set_value();
    return Json{{"late", true}};
  };
  Server::Options opts{nullptr, std::chrono::milliseconds(50), std::chrono::milliseconds(50)};
  auto got = runServer("{\"id\":1,\"method\":\"stuck\"}\n{\"id\":2,\"method\":\"noparams\"}\n",
                       nullptr, opts, extra);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "{\"id\":2,\"result\":{\"ok\":true}}");
  auto done = ended->get_future();
  // Released only after runServer has returned, so the handler ends when its output is already
  // closed. Waiting for ended keeps the test from finishing while the handler is still blocked.
  release->set_value();
  done.wait();
}

// Writers on many threads at once, some with lines longer than a pipe holds: every line comes
// out whole and once, each thread's lines in the order it wrote them, all of them by flush().
// An output whose reader went away fails once: the lines and streamed pieces after it are
// dropped without a message each.
TEST(Writer, AClosedOutputIsReportedOnceAndTheRestDropped) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // By default, writing to a pipe without a reader kills the process. With the signal ignored, the
  // write fails with an error the writer can report.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  testing::internal::CaptureStderr();
  {
    Writer w(fds[1]);
    w.writeLine("{\"event\":\"a\"}");
    // Eight pieces of 100000 bytes exceed what a pipe usually buffers, so the stream can't pass as
    // one write.
    w.reply(1, RawStream{[](const std::function<void(std::string_view)>& put) {
              for (int i = 0; i < 8; i++) put(std::string(100000, ' '));
            }});
    w.writeLine("{\"event\":\"b\"}");
  }
  // Taken after the writer is destroyed, so a message written during its destruction would count
  // too.
  const std::string err = testing::internal::GetCapturedStderr();
  std::signal(SIGPIPE, previous);
  ::close(fds[1]);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("write:"), std::string::npos) << err;
}

TEST(Writer, LinesFromManyThreadsComeOutWholeOnceAndInOrder) {
  constexpr int kThreads = 8, kLines = 500;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string collected;
  std::thread reader([&] {
    char buf[4096];  // a small reader, so the pipe fills and writes queue up behind each other
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) collected.append(buf, static_cast<size_t>(n));
  });
  {
    Writer w(fds[1]);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; t++)
      writers.emplace_back([&w, t] {
        for (int i = 0; i < kLines; i++) {
          // Every fiftieth line, from i = 0 on, has 70000 characters of padding, ten such lines
          // per thread. The others have 0 to 60, so short writes compete with long ones that a
          // pipe can't take in one piece.
          size_t pad = (i % 50 == 0) ? 70000 : static_cast<size_t>(i % 7) * 10;
          w.writeLine(dumpCompact(Json{{"t", t}, {"i", i}, {"pad", std::string(pad, 'x')}}));
        }
      });
    for (auto& th : writers) th.join();
    w.flush();
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  // The index expected next from each thread. A lost, repeated or reordered line breaks the
  // comparison for its thread.
  std::vector<int> next(kThreads, 0);
  size_t start = 0, lines = 0;
  while (start < collected.size()) {
    size_t nl = collected.find('\n', start);
    ASSERT_NE(nl, std::string::npos) << "output ends inside a line";
    // With exceptions turned off, broken text parses to a discarded value, so the check below can
    // show the damaged line.
    Json j = Json::parse(collected.substr(start, nl - start), nullptr, false);
    ASSERT_TRUE(j.is_object()) << "a line isn't whole: " << collected.substr(start, 80);
    int t = j["t"].get<int>();
    EXPECT_EQ(j["i"].get<int>(), next[t]++) << "thread " << t;
    start = nl + 1;
    lines++;
  }
  // The total, 8 × 500 = 4000, catches lines missing at a thread's end, which the running indexes
  // can't notice.
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
}

TEST(DecodeRequest, Table) {
  // A request whose arrays and objects nest depth levels deep in all.
  auto nested = [](int depth) {
    // The request and its params object take two levels, so depth must be at least 2; 512 gives
    // 510 arrays. The text before the first bracket is 35 bytes, so level 513 is bracket 511, at
    // byte 546, as the table expects.
    size_t arrays = static_cast<size_t>(depth - 2);
    return R"({"id":1,"method":"a","params":{"x":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}}";
  };
  // Keys match in any case, null decodes to an empty request, and brackets inside a string don't
  // count as nesting. For a refused line, id, method and params are not compared.
  struct Case {
    std::string line;
    bool ok;
    int64_t id;
    const char* method;
    bool params;
    const char* reason = nullptr;  // part of the error's text, when given
  } cases[] = {
      {R"({"id":1,"method":"a","params":{}})", true, 1, "a", true},
      {R"(  {"Id":2,"Method":"b"}  )", true, 2, "b", false},
      {R"(null)", true, 0, "", false},
      {R"({"id":1.0,"method":"a"})", false, 0, "", false},
      {R"({"id":true})", false, 0, "", false},
      {R"({"method":5})", false, 0, "", false},
      {R"("text")", false, 0, "", false},
      {R"({"id":1}{"id":2})", false, 0, "", false},
      {"", false, 0, "", false},
      // A number too large for a double is an error of its own kind in the parser.
      {R"({"id":1e999,"method":"a"})", false, 0, "", false, "number overflow parsing '1e999'"},
      {R"({"id":1,"x":-1e999})", false, 0, "", false, "number overflow"},
      // Nesting is limited, so copying or writing a value can't exhaust a stack.
      {nested(kMaxJsonDepth), true, 1, "a", true},
      {nested(kMaxJsonDepth + 1), false, 0, "", false, "nested deeper than 512 levels"},
      {nested(1000000), false, 0, "", false, "parse error at byte 546: "},
      {R"({"id":1,"method":"a","params":{"x":")" + std::string(100000, '[') + R"("}})", true, 1,
       "a", true},
  };
  for (const auto& c : cases) {
    auto r = decodeRequest(c.line);
    // Some lines run to about two million characters, so failure messages show only the start.
    std::string shown = c.line.substr(0, 80);
    EXPECT_EQ(r.ok(), c.ok) << shown;
    if (r.ok()) {
      EXPECT_EQ(r->id, c.id) << shown;
      EXPECT_EQ(r->method, c.method) << shown;
      EXPECT_EQ(r->params.present, c.params) << shown;
    } else if (c.reason) {
      EXPECT_NE(r.error().message.find(c.reason), std::string::npos) << r.error().message;
    }
  }
}

}  // namespace
}  // namespace vfs::rpc
