#include "library/http.h"

#include <curl/curl.h>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vfs::library {

namespace {
// The kept handles live as long as the process; they are never destroyed with the statics, so a
// thread still finishing a call at exit can give its handle back safely.
struct Pool {
  std::mutex mu;
  std::vector<CURL*> handles;
  bool closed = false;  // the process is exiting: handles given back are cleaned up at once
};
Pool& pool() {
  static Pool* p = new Pool();
  return *p;
}

// At exit, the kept handles and their connections are released. Registered after libcurl's
// global set-up, so it runs before the TLS library's own exit handler tears that down.
void releasePool() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lk(p.mu);
  p.closed = true;
  for (CURL* h : p.handles) curl_easy_cleanup(h);
  p.handles.clear();
  p.handles.shrink_to_fit();
}

std::once_flag curlInit;
}  // namespace

CURL* takeHandle() {
  std::call_once(curlInit, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit(releasePool);
  });
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> lk(p.mu);
    if (!p.handles.empty()) {
      CURL* h = p.handles.back();
      p.handles.pop_back();
      curl_easy_reset(h);
      return h;
    }
  }
  return curl_easy_init();
}

void giveHandle(CURL* h) {
  Pool& p = pool();
  std::lock_guard<std::mutex> lk(p.mu);
  if (!p.closed && p.handles.size() < 16) {
    p.handles.push_back(h);
  } else {
    curl_easy_cleanup(h);
  }
}

Performed performAbortable(const Context& ctx, CURL* h) {
  Performed out;
  CURLM* m = curl_multi_init();
  curl_multi_add_handle(m, h);
  {
    CancelHook hook(ctx, [m] { curl_multi_wakeup(m); });
    for (;;) {
      int running = 0;
      if (curl_multi_perform(m, &running) != CURLM_OK) {
        out.code = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &left))
          if (msg->msg == CURLMSG_DONE) out.code = msg->data.result;
        break;
      }
      if (ctx.cancelled()) {
        out.aborted = true;
        break;
      }
      curl_multi_poll(m, nullptr, 0, 1000, nullptr);
      if (ctx.cancelled()) {
        out.aborted = true;
        break;
      }
    }
  }
  curl_multi_remove_handle(m, h);
  curl_multi_cleanup(m);
  return out;
}

const char* const kAnswerTooLarge = "the server's answer is too large";

size_t collectCapped(char* data, size_t size, size_t n, void* out) {
  auto* sink = static_cast<CappedSink*>(out);
  size_t len = size * n;
  if (len > sink->limit - std::min(sink->seen, sink->limit)) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->seen += len;
  if (sink->out) sink->out->append(data, len);
  return len;
}

namespace {
// Where a reply's body goes: to onData as it arrives when the reply is a 200, else into the reply
// (capped by the status: a failure's text is short).
struct Sink {
  HttpReply* reply;
  CURL* h;
  const std::function<void(std::string_view)>* onData;
  CappedSink kept;
};

size_t collect(char* data, size_t size, size_t n, void* out) {
  auto* sink = static_cast<Sink*>(out);
  long status = 0;
  curl_easy_getinfo(sink->h, CURLINFO_RESPONSE_CODE, &status);
  if (sink->onData && *sink->onData && status == 200) {
    (*sink->onData)(std::string_view(data, size * n));
    return size * n;
  }
  sink->kept.limit = status == 200 ? kMaxLibraryAnswer : kMaxLibraryError;
  return collectCapped(data, size, n, &sink->kept);
}
}  // namespace

Result<HttpReply> postJson(const Context& ctx, const std::string& url, const std::string& user,
                           const std::string& pass, const std::string& body,
                           const std::function<void(std::string_view)>& onData) {
  if (ctx.cancelled()) return cancelledError();
  CURL* h = takeHandle();
  if (!h) return err("http: cannot create a handle");
  HttpReply reply;
  Sink sink{&reply, h, &onData, CappedSink{&reply.body, kMaxLibraryAnswer}};
  CappedSink headerBytes{nullptr, kMaxHeaders};
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, pass.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collectCapped);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &headerBytes);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  // A streamed reply (a listing of many megabytes) is read in large pieces: fewer reads and
  // fewer hand-overs to the reader than the default 16 KiB.
  if (onData) curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);

  Performed done = performAbortable(ctx, h);
  curl_slist_free_all(headers);
  if (done.aborted) {
    curl_easy_cleanup(h);  // its connection was cut mid-request: don't reuse it
    return cancelledError();
  }
  if (sink.kept.tooLarge || headerBytes.tooLarge) {
    curl_easy_cleanup(h);
    return err(std::string("storage library: ") + kAnswerTooLarge);
  }
  if (done.code != CURLE_OK) {
    curl_easy_cleanup(h);
    return err(std::string("storage library: ") + curl_easy_strerror(done.code));
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  giveHandle(h);
  return reply;
}

}  // namespace vfs::library
