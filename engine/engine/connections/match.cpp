#include "engine/connections/match.h"

#include <algorithm>
#include <cctype>

#include "base/strings.h"
#include "engine/connections/presets.h"
#include "engine/connections/registry.h"
#include "engine/connections/resolve.h"
#include "rcfg/storage.h"

namespace vfs::engine {

namespace {

std::string trimSlashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Percent-decoding; nullopt on a malformed escape.
std::optional<std::string> unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

struct Url {
  std::string scheme, host, port, path;
};

// A small URL parser for endpoints: scheme "://" [user "@"] host [":" port] [path] ["?" …] ["#" …].
std::optional<Url> parseUrl(const std::string& text) {
  auto sep = text.find("://");
  if (sep == std::string::npos || sep == 0) return std::nullopt;
  Url u;
  u.scheme = toLower(text.substr(0, sep));
  for (char c : u.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  std::string rest = text.substr(sep + 3);
  // As browsers read them: in the addresses of the special schemes a backslash is a slash, so
  // it ends the authority ("https://evil.example\\@host" names evil.example).
  bool special = u.scheme == "http" || u.scheme == "https" || u.scheme == "ws" ||
                 u.scheme == "wss" || u.scheme == "ftp" || u.scheme == "file";
  if (special) std::replace(rest.begin(), rest.end(), '\\', '/');
  auto end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  std::string path = end == std::string::npos || rest[end] != '/' ? "" : rest.substr(end);
  path = path.substr(0, path.find_first_of("?#"));
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host = authority;
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      u.port = after.substr(1);
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    u.port = authority.substr(colon + 1);
  }
  for (char c : u.port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '%' || c == '\\' || c == '"' || c == '<' ||
        c == '>')
      return std::nullopt;
  auto decoded = unescape(path);
  if (!decoded) return std::nullopt;
  u.host = toLower(host);
  u.path = *decoded;
  return u;
}

}  // namespace

void decode(Decoder& d, MatchRequest& r) {
  d.get("kind", r.kind).get("endpoint", r.endpoint).get("account", r.account);
}

std::string normEndpoint(const std::string& endpoint) {
  std::string s = trim(endpoint);
  if (s.empty()) return "";
  if (s.find("://") == std::string::npos) s = "https://" + s;
  auto u = parseUrl(s);
  if (!u) return trimSlashes(toLower(s));
  std::string host = u->host;
  bool defaultPort =
      (u->port == "443" && u->scheme == "https") || (u->port == "80" && u->scheme == "http");
  if (!u->port.empty() && !defaultPort) host += ":" + u->port;
  return host + trimSlashes(u->path);
}

bool isAWSEndpoint(const std::string& normalised) {
  std::string host = normalised.substr(0, normalised.find('/'));
  const std::string domain = ".amazonaws.com";
  return host.size() > domain.size() &&
         host.compare(host.size() - domain.size(), domain.size(), domain) == 0;
}

Result<std::optional<std::vector<std::string>>> matchConnections(const std::string& kind,
                                                                 const std::string& endpoint,
                                                                 const std::string& account) {
  auto list = connections();
  if (!list) return list.error();
  std::string wantAccount = toLower(trim(account));
  if (wantAccount.empty()) wantAccount = r2Account(endpoint);
  // An R2 bucket lives in one jurisdiction, reached only through that jurisdiction's endpoint:
  // a link's endpoint names it ("" is the default one, also when the link gives an account alone).
  std::string wantJurisdiction = r2Jurisdiction(endpoint);
  std::string wantEndpoint = normEndpoint(endpoint);
  bool aws = kind == "s3" && (wantEndpoint.empty() || isAWSEndpoint(wantEndpoint));

  std::vector<std::string> saved, remotes;
  for (const auto& c : list->connections) {
    if (c.backend != "s3" || !c.supported || (c.source != "vantrelfs" && c.source != "rclone"))
      continue;
    auto sec = section(Context::background(), c.id);
    if (!sec) continue;
    std::string ep = rcfg::getValue(*sec, "endpoint").value_or("");
    std::string provider = rcfg::getValue(*sec, "provider").value_or("");
    bool match;
    if (kind == "r2" || !wantAccount.empty()) {
      std::string acc = r2Account(ep);
      match = !acc.empty() && acc == wantAccount && r2Jurisdiction(ep) == wantJurisdiction;
    } else if (aws) {
      std::string norm = normEndpoint(ep);
      match = toLower(provider) == "aws" && (norm.empty() || isAWSEndpoint(norm));
    } else {
      match = !wantEndpoint.empty() && wantEndpoint == normEndpoint(ep);
    }
    if (match) (c.source == "vantrelfs" ? saved : remotes).push_back(c.id);
  }
  if (saved.empty() && remotes.empty()) return std::optional<std::vector<std::string>>();
  saved.insert(saved.end(), remotes.begin(), remotes.end());
  return std::optional<std::vector<std::string>>(saved);
}

}  // namespace vfs::engine
