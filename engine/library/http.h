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

// POSTs body to url with basic credentials; a cancelled context aborts the call at once. With
// onData, the body of a 200 reply goes to it piece by piece as it arrives (the reply's body stays
// empty); other replies keep their body.
Result<HttpReply> postJson(const Context& ctx, const std::string& url, const std::string& user,
                           const std::string& pass, const std::string& body,
                           const std::function<void(std::string_view)>& onData = {});

}  // namespace vfs::library
