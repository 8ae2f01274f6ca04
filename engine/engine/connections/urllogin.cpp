#include "engine/connections/urllogin.h"

#include "base/strings.h"

namespace vfs::engine {

namespace {

std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::optional<UrlLogin> urlLogin(const std::string& url) {
  auto sep = url.find("://");
  if (sep == std::string::npos) return std::nullopt;
  size_t start = sep + 3;
  // The authority ends where browsers end it; a backslash counts as a slash.
  size_t end = url.find_first_of("/\\?#", start);
  if (end == std::string::npos) end = url.size();
  auto at = url.rfind('@', end - 1);
  if (at == std::string::npos || at < start || end == start) return std::nullopt;
  std::string info = url.substr(start, at - start);
  UrlLogin l;
  l.url = url.substr(0, start) + url.substr(at + 1);
  auto colon = info.find(':');
  l.user = percentDecode(info.substr(0, colon));
  if (colon != std::string::npos) l.pass = percentDecode(info.substr(colon + 1));
  return l;
}

Status moveUrlPassword(std::map<std::string, std::string>& options,
                       std::map<std::string, std::string>& secrets,
                       const std::optional<std::string>& storedPass) {
  auto url = options.find("url");
  if (url == options.end()) return Status::success();
  auto login = urlLogin(url->second);
  if (!login || login->pass.empty()) return Status::success();
  auto user = options.find("user");
  if (user != options.end() && !user->second.empty() && user->second != login->user)
    return err("the URL names the user " + login->user + " and the User field " + user->second +
               "; keep one of them");
  std::string pass = secrets.count("pass") ? secrets["pass"] : storedPass.value_or("");
  if (!pass.empty() && pass != login->pass)
    return err("the URL holds a password and the Password field another one; keep one of them");
  url->second = login->url;
  if (!login->user.empty()) options["user"] = login->user;
  secrets["pass"] = login->pass;
  return Status::success();
}

}  // namespace vfs::engine
