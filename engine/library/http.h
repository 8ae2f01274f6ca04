// One JSON POST to the library's remote-control server, abortable through a context.
#pragma once

#include <string>

#include "base/context.h"
#include "base/result.h"

namespace vfs::library {

struct HttpReply {
    long status = 0;
    std::string body;
};

// POSTs body to url with basic credentials; a cancelled context aborts the call at once.
Result<HttpReply> postJson(const Context& ctx, const std::string& url, const std::string& user,
                           const std::string& pass, const std::string& body);

}  // namespace vfs::library
