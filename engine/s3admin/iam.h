// A small IAM client: users and access keys through IAM's query API (form bodies POSTed to the
// IAM endpoint, signed for us-east-1 and the service "iam" by the S3 client's one request path).
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "base/timefmt.h"
#include "s3admin/client.h"
#include "s3admin/failure.h"

namespace vfs::s3admin {

// The endpoint IAM is reached at: VANTRELFS_IAM_ENDPOINT when set (tests, IAM-compatible
// services), else AWS's global IAM endpoint.
std::string iamEndpoint();

struct IamAccessKey {
  std::string id;
  std::string user;
  std::string status;  // as IAM says it: "Active" or "Inactive"
  SysTime created{};   // zero when IAM gives none
};

struct IamNewKey {
  IamAccessKey key;
  std::string secret;
};

struct IamUsersPage {
  std::vector<std::string> names;
  bool truncated = false;
  std::string marker;  // where the next page starts
};

class IamClient {
 public:
  // The section's S3 configuration re-aimed at IAM: the IAM endpoint, region us-east-1, the
  // same credentials. Only ever call this for AWS connections: the credentials go to iamEndpoint().
  static Result<IamClient> open(Config cfg);

  // One IAM action with its parameters (Version is added); the answer's body.
  Outcome<std::string> call(const Context& ctx, const std::string& action,
                            const Pairs& params) const;

  // The caller's own user name.
  Outcome<std::string> getUser(const Context& ctx) const;
  // One page of users, starting at marker (empty: the first page).
  Outcome<IamUsersPage> listUsers(const Context& ctx, const std::string& marker) const;
  // The access keys of user (empty: the caller's own), one request.
  Outcome<std::vector<IamAccessKey>> listAccessKeys(const Context& ctx,
                                                    const std::string& user) const;
  Outcome<IamNewKey> createAccessKey(const Context& ctx, const std::string& user) const;
  // status "Active" or "Inactive"; user empty: the caller's own.
  Done updateAccessKey(const Context& ctx, const std::string& id, const std::string& status,
                       const std::string& user) const;
  Done deleteAccessKey(const Context& ctx, const std::string& id, const std::string& user) const;
  // When the key was last used; zero when IAM doesn't know.
  Outcome<SysTime> accessKeyLastUsed(const Context& ctx, const std::string& id) const;

 private:
  explicit IamClient(Client c) : m_client(std::move(c)) {}
  Client m_client;
};

}  // namespace vfs::s3admin
