// The engine's client of a Garage cluster's admin API (version 2).
//
// Only a fixed list of admin endpoints goes out, each with its own HTTP method; answers come back
// as JSON, unchanged, so whoever asked reads what it needs. One admin address is a Client; several
// addresses of one cluster are Nodes, tried in order until one answers. Both, and the proxy through
// DodezazAV's tool, are a Caller.
//
//   auto caller = garage::dial("http://10.0.0.5:3903, http://10.0.0.6:3903", token);
//   auto buckets = (*caller)->call(ctx, "ListBuckets", {}, Json());
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json.h"
#include "base/result.h"

namespace vfs::garage {

// Query members of one call; each value list gives the key once per value.
using Query = std::map<std::string, std::vector<std::string>>;

// The failure of one admin call. An error answer of the admin API itself (the node was reached and
// refused) carries its HTTP status and Garage's error code; every other failure has status 0.
struct Failure {
  std::string message;
  bool cancelled = false;
  int status = 0;
  std::string code;

  bool answered() const { return status > 0; }
  Error error() const { return Error{message, cancelled}; }
  Error wrap(const std::string& prefix) const { return error().wrap(prefix); }
};
using Answer = BasicResult<Json, Failure>;
// An answer as the admin API wrote it: JSON text on one line ("null" for an empty answer).
using RawAnswer = BasicResult<std::string, Failure>;

// "GET" or "POST" for an allowed endpoint; nothing for any other name.
std::optional<std::string> methodOf(const std::string& endpoint);
// The allowed endpoint names, in byte order.
std::vector<std::string> allowedEndpoints();

class Caller {
 public:
  virtual ~Caller() = default;
  // One call. A null body is no body. The answer is the admin API's JSON text, byte for byte but
  // for the blanks between tokens (so that it fits on one line), "null" for an empty answer.
  virtual RawAnswer callRaw(const Context& ctx, const std::string& endpoint, const Query& query,
                            const Json& body) = 0;
  // The same answer as a document.
  Answer call(const Context& ctx, const std::string& endpoint, const Query& query,
              const Json& body);
};

// Valid JSON text without the blanks between its tokens; nothing when it isn't valid JSON.
std::optional<std::string> compactJson(const std::string& text);

// One admin address: "host:port" (http:// is put in front), a URL, or an absolute path of a unix
// socket (reached with the base URL "http://garage").
class Client : public Caller {
 public:
  RawAnswer callRaw(const Context& ctx, const std::string& endpoint, const Query& query,
                    const Json& body) override;
  const std::string& base() const { return m_base; }
  const std::string& socketPath() const { return m_socket; }

 private:
  friend Result<std::unique_ptr<Client>> create(const std::string& address,
                                                const std::string& token);
  std::string m_base, m_socket, m_token;
};

// Errors: "no Garage admin address", "no Garage admin token".
Result<std::unique_ptr<Client>> create(const std::string& address, const std::string& token);

// Several admin addresses of one cluster: the first node that answers (with success or with an
// error of the admin API) gives the answer; unreachable nodes are skipped.
class Nodes : public Caller {
 public:
  explicit Nodes(std::vector<std::unique_ptr<Client>> nodes) : m_nodes(std::move(nodes)) {}
  RawAnswer callRaw(const Context& ctx, const std::string& endpoint, const Query& query,
                    const Json& body) override;
  size_t size() const { return m_nodes.size(); }

 private:
  std::vector<std::unique_ptr<Client>> m_nodes;
};

// The addresses split at commas and white space: one gives a Client, several give Nodes.
Result<std::unique_ptr<Caller>> dial(const std::string& addresses, const std::string& token);

// Time limit of one HTTP request (30 s); tests lower it.
void setRequestTimeout(std::chrono::milliseconds limit);
// Largest answer read (32 MiB); a larger one fails.
constexpr size_t kMaxAnswer = 32u << 20;

}  // namespace vfs::garage
