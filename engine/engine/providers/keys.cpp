#include "engine/providers/keys.h"

#include <algorithm>
#include <cctype>

#include "base/strings.h"
#include "engine/connections/resolve.h"
#include "engine/providers/admin.h"
#include "engine/providers/cloudflare.h"
#include "engine/providers/r2.h"
#include "engine/providers/r2tokens.h"
#include "rcfg/storage.h"
#include "s3admin/errors.h"

namespace vfs::engine {

namespace {

const char* kConsoleNote = "This service's access keys are managed in its own console.";
const char* kR2TokenNote =
    "Add a Cloudflare API token to this connection to manage R2 API tokens. It needs Account API "
    "Tokens Read and "
    "Edit (or User API Tokens for tokens you own).";

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The IAM client of an AWS connection. Any other provider gets its note and nothing is sent:
// its key id and signatures never go to AWS's IAM.
Result<s3admin::IamClient> iamClient(const Context& ctx, const std::string& connection) {
  auto info = AdminInfo(ctx, connection);
  if (!info) return info.error();
  if (info->keys == "r2")
    return err("R2 API tokens can't be switched off and on: delete the token instead");
  if (info->keys != "iam") return err(info->keysNote.empty() ? kConsoleNote : info->keysNote);
  auto get = sectionGetter(ctx, connection);
  if (!get) return get.error();
  auto cfg = s3admin::configFromSection(*get);
  if (!cfg) return cfg.error();
  return s3admin::IamClient::open(std::move(*cfg));
}

// Connections whose keys the engine doesn't manage get their note.
Status keysManaged(const StorageAdmin& info) {
  if (info.keys == "iam" || info.keys == "r2") return Status::Ok();
  return err(info.keysNote);
}

AccessKey fromIam(const s3admin::IamAccessKey& k) {
  AccessKey a;
  a.id = k.id;
  a.name = k.user;
  a.user = k.user;
  a.status = lower(k.status);
  a.created = k.created;
  return a;
}

}  // namespace

Result<StorageAdmin> AdminInfo(const Context& ctx, const std::string& connection) {
  auto name = section(ctx, connection);
  if (!name) return name.error();
  auto value = [&](const char* key) { return rcfg::GetValue(*name, key).value_or(""); };
  if (value("type") != "s3") return err("buckets and keys are for S3 connections");
  StorageAdmin a;
  a.provider = "s3";
  a.region = value("region");
  a.currentKey = value("access_key_id");
  std::string provider = lower(value("provider"));
  if (provider == "aws") {
    a.provider = "aws";
    a.keys = "iam";
    if (a.region.empty()) a.region = "us-east-1";
  } else if (provider == "cloudflare") {
    a.provider = "r2";
    if (!trimLine(tokenFor(connection)).empty())
      a.keys = "r2";
    else
      a.keysNote = kR2TokenNote;
  } else {
    a.keysNote = kConsoleNote;
  }
  return a;
}

Result<std::vector<std::string>> IAMUsers(const Context& ctx, const std::string& connection) {
  auto iam = iamClient(ctx, connection);
  if (!iam) return iam.error();
  std::string own;
  if (auto u = iam->getUser(ctx); u.ok()) own = *u;
  if (ctx.cancelled()) return cancelledError();
  std::vector<std::string> names;
  std::string marker;
  bool more = true;
  while (more && names.size() < 1000) {
    auto page = iam->listUsers(ctx, marker);
    if (!page.ok()) {
      if (!own.empty() && !page.error().cancelled) return std::vector<std::string>{own};
      return s3admin::readableError("IAM", page.error());
    }
    for (auto& n : page->names)
      if (n != own) names.push_back(std::move(n));
    more = page->truncated;
    marker = page->marker;
  }
  std::sort(names.begin(), names.end());
  if (!own.empty()) names.insert(names.begin(), own);
  return names;
}

Result<std::vector<AccessKey>> ListKeys(const Context& ctx, const std::string& connection,
                                        const std::string& user) {
  auto info = AdminInfo(ctx, connection);
  if (!info) return info.error();
  VFS_TRY(keysManaged(*info));
  if (info->keys == "r2") return r2Tokens(ctx, connection);
  auto iam = iamClient(ctx, connection);
  if (!iam) return iam.error();
  auto keys = iam->listAccessKeys(ctx, trimLine(user));
  if (!keys.ok()) return s3admin::readableError("IAM", keys.error());
  std::vector<AccessKey> out;
  for (const auto& k : *keys) {
    AccessKey a = fromIam(k);
    if (auto used = iam->accessKeyLastUsed(ctx, k.id); used.ok()) a.lastUsed = *used;
    out.push_back(std::move(a));
  }
  return out;
}

Result<NewKey> CreateKey(const Context& ctx, const KeyRequest& r) {
  auto info = AdminInfo(ctx, r.connection);
  if (!info) return info.error();
  VFS_TRY(keysManaged(*info));
  if (info->keys == "r2") return r2CreateToken(ctx, r.connection, r.name, r.access, r.buckets);
  auto iam = iamClient(ctx, r.connection);
  if (!iam) return iam.error();
  auto made = iam->createAccessKey(ctx, trimLine(r.user));
  if (!made.ok()) return s3admin::readableError("IAM", made.error());
  NewKey k;
  k.key = fromIam(made->key);
  k.secret = std::move(made->secret);
  return k;
}

Status SetKeyActive(const Context& ctx, const KeyRef& r, bool active) {
  auto iam = iamClient(ctx, r.connection);
  if (!iam) return iam.error();
  auto d = iam->updateAccessKey(ctx, r.id, active ? "Active" : "Inactive", trimLine(r.user));
  if (!d.ok()) return s3admin::readableError("IAM", d.error());
  return Status::Ok();
}

Status DeleteKey(const Context& ctx, const KeyRef& r) {
  auto info = AdminInfo(ctx, r.connection);
  if (!info) return info.error();
  VFS_TRY(keysManaged(*info));
  if (info->keys == "r2") return r2DeleteToken(ctx, r.connection, r.id, r.owner);
  auto iam = iamClient(ctx, r.connection);
  if (!iam) return iam.error();
  auto d = iam->deleteAccessKey(ctx, r.id, trimLine(r.user));
  if (!d.ok()) return s3admin::readableError("IAM", d.error());
  return Status::Ok();
}

}  // namespace vfs::engine
