// One JSON POST to the library's remote-control server, abortable through a context.
#pragma once

#include <curl/curl.h>
#include <functional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"

namespace vfs::library {

struct HttpReply {
  long status = 0;
  std::string body;
};

// Easy handles kept for reuse, so calls share kept-alive connections. A handle given back must
// have finished its transfer cleanly; one cut short is cleaned up instead.
CURL* takeHandle();
void giveHandle(CURL* h);

// Runs one prepared transfer on h; a cancelled context aborts it at once (aborted is then true).
struct Performed {
  bool aborted = false;
  CURLcode code = CURLE_OK;
};
Performed performAbortable(const Context& ctx, CURL* h);

// The one text for an answer larger than its reader's cap.
extern const char* const kAnswerTooLarge;  // "the server's answer is too large"

// A write (or header) callback target that keeps at most `limit` bytes: the piece that would
// pass it ends the transfer (curl then reports a write error) and sets tooLarge. Every client
// of a server caps what it reads this way, so an endless or huge answer costs bounded memory.
struct CappedSink {
  std::string* out = nullptr;  // the collected bytes; null: only counted
  size_t limit = 0;
  size_t seen = 0;
  bool tooLarge = false;
};
size_t collectCapped(char* data, size_t size, size_t n, void* sink);

// Caps of the engine's own readers.
constexpr size_t kMaxLibraryAnswer = 256u << 20;  // a reply of the storage library's server
constexpr size_t kMaxLibraryError = 1u << 20;     // the body of a failed reply
constexpr size_t kMaxHeaders = 256u << 10;        // all header lines of one answer

// POSTs body to url with basic credentials; a cancelled context aborts the call at once. With
// onData, the body of a 200 reply goes to it piece by piece as it arrives (the reply's body stays
// empty); other replies keep their body, at most kMaxLibraryAnswer bytes of a 200 reply and
// kMaxLibraryError of another (a larger one fails with kAnswerTooLarge).
Result<HttpReply> postJson(const Context& ctx, const std::string& url, const std::string& user,
                           const std::string& pass, const std::string& body,
                           const std::function<void(std::string_view)>& onData = {});

}  // namespace vfs::library
