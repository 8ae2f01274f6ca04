// One JSON POST to the library's remote-control server, abortable through a context.
#pragma once

#include <curl/curl.h>
#include <string>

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

// POSTs body to url with basic credentials; a cancelled context aborts the call at once.
Result<HttpReply> postJson(const Context& ctx, const std::string& url, const std::string& user,
                           const std::string& pass, const std::string& body);

}  // namespace vfs::library
