/*
 * Routes key management calls to the implementation that fits a connection. Each public function
 * goes through adminOf, which reads the connection's section and picks IAM keys for AWS, API
 * tokens for R2 with a stored Cloudflare token, or none. keyAdmin turns "none" into an error that
 * carries the note on where the keys are managed. The choice is made anew for each call and not
 * kept here, so an edited provider or token counts from the next call on.
 */
#include "engine/providers/keys.h"

#include <algorithm>
#include <cctype>

#include "base/strings.h"
#include "engine/connections/resolve.h"
#include "engine/connections/s3access.h"
#include "engine/providers/cloudflare.h"
#include "engine/providers/r2.h"
#include "engine/providers/r2tokens.h"
#include "rcfg/storage.h"
#include "s3admin/errors.h"
#include "s3admin/iam.h"

namespace vfs::engine {

namespace {

const char* kConsoleNote = "This service's access keys are managed in its own console.";
const char* kR2TokenNote =
    "Add a Cloudflare API token to this connection to manage R2 API tokens. It needs Account API "
    "Tokens Read and "
    "Edit (or User API Tokens for tokens you own).";

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which a
// plain char outside ASCII can have.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An IAM key has no name of its own, so its user's name fills both name and user. The status is
// lowered ("Active" becomes "active"), and lastUsed stays unset because IAM reports it through a
// separate call.
AccessKey fromIam(const s3admin::IamAccessKey& k) {
  AccessKey a;
  a.id = k.id;
  a.name = k.user;
  a.user = k.user;
  a.status = lower(k.status);
  a.created = k.created;
  return a;
}

// Keys of an AWS connection: its IAM users' access keys. The client is opened for each call
// from the connection's values as they are then.
class IamKeys : public KeyAdmin {
 public:
  explicit IamKeys(std::string connection) : m_connection(std::move(connection)) {}

  Result<std::vector<AccessKey>> list(const Context& ctx, const std::string& user) override {
    auto iam = open(ctx);
    if (!iam) return iam.error();
    auto keys = iam->listAccessKeys(ctx, trimLine(user));
    if (!keys.ok()) return s3admin::readableError("IAM", keys.error());
    std::vector<AccessKey> out;
    for (const auto& k : *keys) {
      AccessKey a = fromIam(k);
      // Last use costs one more request per key and is optional: when it fails, the key is still
      // listed, with lastUsed unset.
      if (auto used = iam->accessKeyLastUsed(ctx, k.id); used.ok()) a.lastUsed = *used;
      out.push_back(std::move(a));
    }
    return out;
  }

  // Of the request, only the user matters after the connection is resolved; name, access and
  // buckets are for R2 tokens. IAM hands out a secret only when the key is created, so this result
  // is the one chance to pass it on.
  Result<NewKey> create(const Context& ctx, const KeyRequest& r) override {
    auto iam = open(ctx);
    if (!iam) return iam.error();
    auto made = iam->createAccessKey(ctx, trimLine(r.user));
    if (!made.ok()) return s3admin::readableError("IAM", made.error());
    NewKey k;
    k.key = fromIam(made->key);
    k.secret = std::move(made->secret);
    return k;
  }

  Status remove(const Context& ctx, const KeyRef& r) override {
    auto iam = open(ctx);
    if (!iam) return iam.error();
    auto d = iam->deleteAccessKey(ctx, r.id, trimLine(r.user));
    if (!d.ok()) return s3admin::readableError("IAM", d.error());
    return Status::success();
  }

  Status setActive(const Context& ctx, const KeyRef& r, bool active) override {
    auto iam = open(ctx);
    if (!iam) return iam.error();
    // IAM takes exactly these capitalized words, while list reports the same states in lower case.
    auto d = iam->updateAccessKey(ctx, r.id, active ? "Active" : "Inactive", trimLine(r.user));
    if (!d.ok()) return s3admin::readableError("IAM", d.error());
    return Status::success();
  }

  // Lists the account's users by name with the connection's own user moved to the front. The own
  // user is looked up first because it is also the fallback when listing fails.
  Result<std::vector<std::string>> users(const Context& ctx) override {
    auto iam = open(ctx);
    if (!iam) return iam.error();
    std::string own;
    if (auto u = iam->getUser(ctx); u.ok()) own = *u;
    // A failed getUser is ignored, so a cancellation during it has to be caught here, or the
    // listing would start anyway.
    if (ctx.cancelled()) return cancelledError();
    std::vector<std::string> names;
    std::string marker;
    bool more = true;
    // The limit is tested between pages, not within one: with 950 names so far, a further page of
    // 100 is still taken whole and gives 1050.
    while (more && names.size() < 1000) {
      auto page = iam->listUsers(ctx, marker);
      if (!page.ok()) {
        // A key that may look up its own user but not list the others still gets an answer: that
        // one user. This holds for a failure on a later page too, where the names gathered so far
        // are dropped. A cancellation is reported as an error instead.
        if (!own.empty() && !page.error().cancelled) return std::vector<std::string>{own};
        return s3admin::readableError("IAM", page.error());
      }
      // The own user is skipped here because it is put in front below; otherwise it would appear
      // twice.
      for (auto& n : page->names)
        if (n != own) names.push_back(std::move(n));
      more = page->truncated;
      marker = page->marker;
    }
    // Sorting has to come before the insertion, or the own user would lose its first place.
    std::sort(names.begin(), names.end());
    if (!own.empty()) names.insert(names.begin(), own);
    return names;
  }

 private:
  // The connection's key id and signatures go to AWS's IAM only from here.
  Result<s3admin::IamClient> open(const Context& ctx) const {
    auto get = sectionGetter(ctx, m_connection);
    if (!get) return get.error();
    auto cfg = s3admin::configFromSection(*get);
    if (!cfg) return cfg.error();
    return s3admin::IamClient::open(std::move(*cfg));
  }

  std::string m_connection;
};

// Keys of an R2 connection with a Cloudflare API token: the account's and the user's R2 API
// tokens.
class R2TokenKeys : public KeyAdmin {
 public:
  explicit R2TokenKeys(std::string connection) : m_connection(std::move(connection)) {}

  Result<std::vector<AccessKey>> list(const Context& ctx, const std::string&) override {
    return r2Tokens(ctx, m_connection);
  }
  // The counterpart of the IAM version: name, access and buckets describe the new token, and the
  // request's user isn't read.
  Result<NewKey> create(const Context& ctx, const KeyRequest& r) override {
    return r2CreateToken(ctx, m_connection, r.name, r.access, r.buckets);
  }
  // Passes the token's owner along with its id, so a caller has to send back both; the IAM version
  // reads id and user instead.
  Status remove(const Context& ctx, const KeyRef& r) override {
    return r2DeleteToken(ctx, m_connection, r.id, r.owner);
  }
  Status setActive(const Context&, const KeyRef&, bool) override {
    return err("R2 API tokens can't be switched off and on: delete the token instead");
  }
  Result<std::vector<std::string>> users(const Context&) override {
    return err("R2 API tokens can't be switched off and on: delete the token instead");
  }

 private:
  std::string m_connection;
};

// A connection's admin information with its key management (null when the engine doesn't manage
// its keys: the information's note says where they are managed).
struct ConnectionAdmin {
  // info.keys and the keys pointer go together: info.keys is "iam" or "r2" exactly when the
  // pointer is set, and otherwise info.keysNote holds the reason. A new provider branch in adminOf
  // has to keep this.
  StorageAdmin info;
  std::unique_ptr<KeyAdmin> keys;
};

Result<ConnectionAdmin> adminOf(const Context& ctx, const std::string& connection) {
  auto name = section(ctx, connection);
  if (!name) return name.error();
  // A missing option reads as an empty string, so the checks below needn't tell the two apart.
  auto value = [&](const char* key) { return rcfg::getValue(*name, key).value_or(""); };
  if (value("type") != "s3") return err("buckets and keys are for S3 connections");
  ConnectionAdmin admin;
  StorageAdmin& a = admin.info;
  a.provider = "s3";
  a.region = value("region");
  a.currentKey = value("access_key_id");
  // The comparison ignores case, so "AWS" and "aws" both select IAM. Other providers keep the "s3"
  // set above.
  std::string provider = lower(value("provider"));
  if (provider == "aws") {
    a.provider = "aws";
    a.keys = "iam";
    // Fills in only the reported region; the connection's section isn't changed, and IamKeys reads
    // its configuration from there itself.
    if (a.region.empty()) a.region = "us-east-1";
    admin.keys = std::make_unique<IamKeys>(connection);
  } else if (provider == "cloudflare") {
    a.provider = "r2";
    // tokenFor gives an empty string both for no token and for one that can't be read, so in both
    // cases the user is asked to add one.
    if (!trimLine(tokenFor(connection)).empty()) {
      a.keys = "r2";
      admin.keys = std::make_unique<R2TokenKeys>(connection);
    } else {
      a.keysNote = kR2TokenNote;
    }
  } else {
    a.keysNote = kConsoleNote;
  }
  return admin;
}

// The connection's key management; a connection whose keys the engine doesn't manage fails with
// its note.
Result<std::unique_ptr<KeyAdmin>> keyAdmin(const Context& ctx, const std::string& connection) {
  auto admin = adminOf(ctx, connection);
  if (!admin) return admin.error();
  // adminOf sets a note on each path without keys; the fallback keeps the error from being blank
  // should a new path leave it out.
  if (!admin->keys) return err(admin->info.keysNote.empty() ? kConsoleNote : admin->info.keysNote);
  // The pointer is a member reached through the result, so it needs an explicit move: a unique_ptr
  // can't be copied.
  return std::move(admin->keys);
}

}  // namespace

Result<StorageAdmin> adminInfo(const Context& ctx, const std::string& connection) {
  auto admin = adminOf(ctx, connection);
  if (!admin) return admin.error();
  return std::move(admin->info);
}

Result<std::vector<std::string>> iamUsers(const Context& ctx, const std::string& connection) {
  auto keys = keyAdmin(ctx, connection);
  if (!keys) return keys.error();
  return (*keys)->users(ctx);
}

Result<std::vector<AccessKey>> listKeys(const Context& ctx, const std::string& connection,
                                        const std::string& user) {
  auto keys = keyAdmin(ctx, connection);
  if (!keys) return keys.error();
  return (*keys)->list(ctx, user);
}

Result<NewKey> createKey(const Context& ctx, const KeyRequest& r) {
  auto keys = keyAdmin(ctx, r.connection);
  if (!keys) return keys.error();
  return (*keys)->create(ctx, r);
}

// The active argument decides; r.active isn't read on this path, so a caller has to pass the
// wanted state separately.
Status setKeyActive(const Context& ctx, const KeyRef& r, bool active) {
  auto keys = keyAdmin(ctx, r.connection);
  if (!keys) return keys.error();
  return (*keys)->setActive(ctx, r, active);
}

Status deleteKey(const Context& ctx, const KeyRef& r) {
  auto keys = keyAdmin(ctx, r.connection);
  if (!keys) return keys.error();
  return (*keys)->remove(ctx, r);
}

}  // namespace vfs::engine
