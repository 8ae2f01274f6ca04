// A stand-in for a Garage node's admin API (version 2, as Garage v2.0.0 answers it) for tests: an
// in-memory cluster of buckets, keys, aliases and permissions behind the admin endpoints, on a port
// of 127.0.0.1 and, when asked, on a unix socket too. No Garage can run here.
//
//   FakeGarage g;                       // token "admin-token"
//   std::string id = g.addBucket("photos");
//   ... engine calls g.endpoint() ...
//   EXPECT_EQ(g.count("AllowBucketKey"), 1);
//
// It refuses what Garage refuses, in Garage's words: an unknown endpoint or method (400), a body
// without a member Garage requires (400), an alias that names another bucket (400), removing a
// bucket's last alias (400), website access without an index document (400), a missing or wrong
// bearer token (403).
//
// Knobs: every answer replaced (an HTML page, an empty 200, errors with or without a message), an
// answer delayed, and CreateKey answering without the secret. A node that is down is an address
// nothing listens on (deadAddress).
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace vfs::test {

class FakeGarage {
 public:
  using Json = nlohmann::ordered_json;

  struct Seen {
    std::string method;
    std::string endpoint;  // the name after /v2/
    std::string path;      // the whole path
    std::map<std::string, std::string> query;
    std::string authorization;
    std::string contentType;
    std::string body;
  };
  // A canned answer that replaces the model's.
  struct Canned {
    int status = 200;
    std::string contentType;
    std::string body;
  };

  // unixSocket: also listen on that path.
  explicit FakeGarage(std::string token = "admin-token", std::string unixSocket = "");
  ~FakeGarage();
  FakeGarage(const FakeGarage&) = delete;
  FakeGarage& operator=(const FakeGarage&) = delete;

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
  const std::string& token() const { return m_token; }
  // "127.0.0.1:<port>" with nothing listening.
  static std::string deadAddress();

  // The model. addBucket gives a bucket with that global alias (none when empty) and returns its
  // id.
  std::string addBucket(const std::string& globalAlias);
  void addLocalAlias(const std::string& bucketId, const std::string& keyId,
                     const std::string& alias);
  std::string addKey(const std::string& name, const std::string& id = "",
                     const std::string& secret = "");
  void allow(const std::string& bucketId, const std::string& keyId, bool read, bool write,
             bool owner);
  // GetKeyInfo of a key (with its secret), or nothing.
  std::optional<Json> keyInfo(const std::string& keyId) const;
  std::vector<std::string> keyIdsNamed(const std::string& name) const;

  // Every request received, in order; how many reached one endpoint.
  std::vector<Seen> requests() const;
  int count(const std::string& endpoint) const;

  // Knobs.
  void answerAll(std::optional<Canned> canned);  // every endpoint gives this answer
  void answer(const std::string& endpoint, std::optional<Canned> canned);  // only this endpoint
  void delay(const std::string& endpoint, int milliseconds);
  void createKeyWithoutSecret(bool on);

 private:
  struct Bucket {
    std::string id, created;
    std::vector<std::string> globalAliases;
    std::vector<std::pair<std::string, std::string>> localAliases;  // key id, alias
    std::map<std::string, std::array<bool, 3>> perms;               // key id -> read, write, owner
    Json website = nullptr;  // {"indexDocument", "errorDocument"} while website access is on
    Json quotas = Json{{"maxSize", nullptr}, {"maxObjects", nullptr}};
  };
  struct Key {
    std::string id, secret, name, created;
    bool createBucket = false;
  };

  void serve();
  void handle(int fd);
  Canned route(const Seen& s);
  // What the router refuses before any handler runs: an unknown endpoint, a missing argument,
  // a body that doesn't parse; then the bearer token. Nothing when the request goes through.
  std::optional<Canned> refused(const Seen& s, Json& body) const;
  Canned aliasAdded(Bucket& b, const Json& body, const std::string& endpoint);
  Canned aliasRemoved(Bucket& b, const Json& body, const std::string& endpoint);
  Canned error(int status, const std::string& code, const std::string& message,
               const std::string& endpoint) const;
  Json bucketInfo(const Bucket& b) const;
  Json keyInfoOf(const Key& k, bool secret) const;
  Bucket* bucket(const std::string& id);
  Key* key(const std::string& id);

  std::string m_token, m_socketPath;
  int m_tcpFd = -1, m_unixFd = -1, m_wake[2] = {-1, -1}, m_port = 0;
  std::thread m_thread;

  mutable std::mutex m_mu;
  std::vector<Bucket> m_buckets;
  std::vector<Key> m_keys;
  std::vector<Seen> m_seen;
  std::optional<Canned> m_all;
  std::map<std::string, Canned> m_per;
  std::map<std::string, int> m_delays;
  bool m_noSecret = false;
  int m_serial = 0;
};

}  // namespace vfs::test
