// A small stand-in for the Cloudflare API v4 on 127.0.0.1, for tests: bearer tokens, the
// {success, errors, messages, result, result_info} envelope, cursor paging of R2 buckets, token
// verification (user and account), API tokens paged by number and their permission groups (with
// the ids and scopes Cloudflare documents; a policy whose resources don't fit a group's scope is
// refused), R2 buckets and their managed and custom domains kept per jurisdiction (the
// "cf-r2-jurisdiction" header, default when absent), and zones. Knobs make one route refuse
// authentication, answer a non-JSON 502 or answer late; every request is logged.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/s3peers.h"

namespace vfs::test {

class FakeCloudflare {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr const char* kAccount = "0123456789abcdef0123456789abcdef";

  explicit FakeCloudflare(std::string account = kAccount);
  ~FakeCloudflare();
  FakeCloudflare(const FakeCloudflare&) = delete;
  FakeCloudflare& operator=(const FakeCloudflare&) = delete;

  // The API's base address (what VANTRELFS_CLOUDFLARE_API names).
  std::string base() const;
  const std::string& account() const { return m_account; }
  // An R2 S3 endpoint of this account (its host doesn't resolve here); "eu" gives the EU one.
  std::string r2Endpoint(const std::string& jurisdiction = "") const {
    return "https://" + m_account + (jurisdiction.empty() ? "" : "." + jurisdiction) +
           ".r2.cloudflarestorage.com";
  }
  // The documented ids of the R2 permission groups.
  static constexpr const char* kStorageRead = "b4992e1108244f5d8bfbd5744320c2e1";
  static constexpr const char* kStorageWrite = "bf7481a1826f439697cb59a20b22293e";
  static constexpr const char* kItemRead = "6a018a9f2fc74eb6b293b0c548f38b39";
  static constexpr const char* kItemWrite = "2efd5506f9c8494dacb1fa10a3e7d5b6";

  // A token that authenticates as a bearer. owner is "account" or "user" (where it verifies
  // and is listed); record holds id, name, status, times and policies (value is added).
  void addToken(const std::string& value, Json record, const std::string& owner);
  // A listed token that no request can use (its value is unknown).
  void addListedToken(Json record, const std::string& owner);
  // jurisdiction: "" (the default one), "eu" or "fedramp".
  void addBucket(const std::string& name, const std::string& created = "2024-05-01T10:00:00.000Z",
                 const std::string& jurisdiction = "");
  void addZone(const std::string& id, const std::string& name, const std::string& account = "");
  void addCustomDomain(const std::string& bucket, Json record,
                       const std::string& jurisdiction = "");
  // A permission group besides the four R2 groups and "Zone Read" every fake starts with.
  void addPermissionGroup(const std::string& id, const std::string& name,
                          const std::string& scope = "com.cloudflare.api.account");
  // Gives a group another name (Cloudflare may rename them; ids stay).
  void renamePermissionGroup(const std::string& id, const std::string& name);

  // Knobs. A route is a method and a path prefix below the base ("GET /user/tokens").
  void refuse(const std::string& route);      // 403, success false, "Authentication error"
  void badGateway(const std::string& route);  // 502 with an HTML body
  void delay(const std::string& route, int seconds);

  // "METHOD /path?query" of every request, in arrival order (path below the base).
  std::vector<std::string> log() const;
  std::vector<FakeRequest> requests() const;  // with headers and bodies

  // State as the API keeps it.
  Json tokens(const std::string& owner) const;
  Json buckets(const std::string& jurisdiction = "") const;
  Json managed(const std::string& bucket, const std::string& jurisdiction = "") const;
  Json customDomains(const std::string& bucket, const std::string& jurisdiction = "") const;

 private:
  FakeReply handle(const FakeRequest& r);
  FakeReply route(const std::string& method, const std::vector<std::string>& path,
                  const std::map<std::string, std::string>& query, const Json& body,
                  const std::string& bearer, const std::string& jurisdiction);
  FakeReply tokensRoute(const std::string& owner, const std::string& method,
                        const std::vector<std::string>& rest,
                        const std::map<std::string, std::string>& query, const Json& body);
  FakeReply bucketsRoute(const std::string& method, const std::vector<std::string>& p,
                         const std::map<std::string, std::string>& query, const Json& body,
                         const std::string& jurisdiction);
  // Why Cloudflare would refuse these policies ("" when it takes them).
  std::string policyFault(const Json& policies) const;
  const std::string* knob(const std::map<std::string, std::string>& knobs,
                          const std::string& method, const std::string& path) const;

  struct Token {
    std::string value, owner;
    Json record;
  };
  std::string m_account;
  mutable std::mutex m_mu;
  std::condition_variable m_stopCv;
  bool m_stopping = false;
  std::vector<Token> m_tokens;
  struct Group {
    std::string id, name, scope;
  };
  std::vector<Group> m_groups;
  Json m_buckets = Json::array();
  Json m_zones = Json::array();
  std::map<std::string, Json> m_managed;
  std::map<std::string, Json> m_custom;
  std::map<std::string, std::string> m_refuse, m_badGateway, m_delay;
  std::vector<std::string> m_log;
  std::vector<FakeRequest> m_requests;
  int m_nextId = 1;
  std::unique_ptr<FakeHttp> m_http;
};

}  // namespace vfs::test
