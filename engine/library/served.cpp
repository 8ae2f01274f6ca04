/*
 * Streams one file from the storage library's HTTP server into a caller's descriptor. readServed
 * has curl pass the body piece by piece to served, with a Sink on readServed's stack as their
 * shared state. The first piece makes the Sink judge the answer's status, which decides whether
 * the body is written, kept as failure text or cut off. When the transfer ends, the Sink's flags
 * are read before curl's own code.
 */
#include "library/served.h"

#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <unistd.h>

#include "base/jsonread.h"
#include "base/strings.h"
#include "library/http.h"
#include "library/rclone.h"

namespace vfs::library {

namespace {

// How much of a refused answer's body is kept as its text.
constexpr size_t kMaxFailureText = 4096;

struct Sink {
  CURL* h = nullptr;
  const ServedRead* read = nullptr;
  ServedOutcome outcome;
  bool checked = false;
  long status = 0;
  bool refused = false;
  std::string failureText;

  // The answer's status, given to onStatus once; false when nothing more is to be written.
  bool check() {
    if (checked) return !refused && outcome.writeErrno == 0;
    checked = true;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const int verdict =
        read->onStatus ? read->onStatus(status) : (status == 200 || status == 206 ? 0 : -1);
    // A refusal doesn't stop the transfer, so the body can still be collected as text. Another
    // nonzero verdict lands in writeErrno, which makes served abort.
    if (verdict == -1)
      refused = true;
    else if (verdict != 0)
      outcome.writeErrno = verdict;
    return verdict == 0;
  }
};

size_t served(char* data, size_t size, size_t n, void* p) {
  auto* s = static_cast<Sink*>(p);
  const size_t len = size * n;
  if (!s->check()) {
    if (!s->refused) return 0;  // aborts the transfer
    if (s->failureText.size() < kMaxFailureText)
      s->failureText.append(data, std::min(len, kMaxFailureText));
    // Claiming the whole piece, kept or not, lets curl finish with CURLE_OK, which readServed
    // needs to reach its refusal branch.
    return len;
  }
  // Checked before writing, so a piece that would cross the limit is dropped whole: with most at
  // 1000 and 900 written, a 200-byte piece leaves written at 900.
  if (s->outcome.written + static_cast<int64_t>(len) > s->read->most) {
    s->outcome.over = true;
    return 0;
  }
  size_t done = 0;
  while (done < len) {
    ssize_t w = ::write(s->read->fd, data + done, len - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      s->outcome.writeErrno = w < 0 ? errno : ENOSPC;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  s->outcome.written += static_cast<int64_t>(len);
  if (s->read->onWritten) s->read->onWritten(static_cast<int64_t>(len));
  return len;
}

}  // namespace

Result<ServedOutcome> readServed(const Context& ctx, const ServedRead& read,
                                 const std::string& reading) {
  auto ep = Rclone::shared().endpoint();
  if (!ep) return ep.error();
  const std::string url =
      ep->url + "%5B" + percentEscape(read.fs, false) + "%5D/" + percentEscape(read.remote, true);
  CURL* h = takeHandle();
  if (!h) return err("http: cannot create a handle");
  Sink sink;
  sink.h = h;
  sink.read = &read;
  const std::string range = std::to_string(read.offset) + "-";
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(h, CURLOPT_USERNAME, ep->user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, ep->pass.c_str());
  if (read.offset > 0) curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, served);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  const Performed done = performAbortable(ctx, h);
  if (!done.aborted && done.code == CURLE_OK) {
    sink.check();  // an empty answer wrote nothing: its status is judged now
    giveHandle(h);
  } else {
    curl_easy_cleanup(h);
  }
  if (done.aborted || ctx.cancelled()) return cancelledError();
  // Comes before the test of done.code: a 0 returned by served reaches curl as a write error,
  // whose text would hide the real cause.
  if (sink.outcome.over || sink.outcome.writeErrno) return sink.outcome;
  if (done.code != CURLE_OK) return err(reading + ": " + curl_easy_strerror(done.code));
  if (sink.refused) {
    // Parses without exceptions: text that isn't JSON gives no object, and a 404 then reads "the
    // storage library answered 404".
    auto j = Json::parse(sink.failureText, nullptr, false);
    std::string msg = j.is_object() ? jsonText(j, "error") : "";
    if (msg.empty()) msg = "the storage library answered " + std::to_string(sink.status);
    return err(stripWrapper(msg));
  }
  return sink.outcome;
}

}  // namespace vfs::library
