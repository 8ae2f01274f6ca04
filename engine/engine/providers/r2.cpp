#include "engine/providers/r2.h"

#include "base/strings.h"
#include "engine/browse/listhooks.h"
#include "engine/connections/presets.h"
#include "engine/connections/resolve.h"
#include "engine/providers/cloudflare.h"
#include "rcfg/storage.h"
#include "store/connections.h"
#include "store/secrets.h"

namespace vfs::engine {

Status r2Credentials(const Context& ctx, std::map<std::string, std::string>& values,
                     const std::string& token) {
  auto key = values.find("access_key_id");
  if (trim(token).empty() || (key != values.end() && !trim(key->second).empty()))
    return Status::Ok();
  auto endpoint = values.find("endpoint");
  std::string account = r2Account(endpoint == values.end() ? "" : endpoint->second);
  auto id = cfTokenID(ctx, account, token);
  if (!id) return id.error();
  values["access_key_id"] = *id;
  values["secret_access_key"] = r2Secret(token);
  return Status::Ok();
}

std::string tokenFor(const std::string& connectionId) {
  auto t = store::Secret(connectionId, "cloudflare_api_token");
  return t ? *t : std::string();
}

Result<R2Access> r2Admin(const Context& ctx, const std::string& connection) {
  R2Access a;
  a.token = tokenFor(connection);
  if (trim(a.token).empty()) return err("this connection has no Cloudflare API token");
  auto name = section(ctx, connection);
  if (!name) return name.error();
  std::string endpoint = rcfg::GetValue(*name, "endpoint").value_or("");
  a.account = r2Account(endpoint);
  if (a.account.empty())
    return err("can't tell the Cloudflare account from endpoint " + store::quote(endpoint));
  a.jurisdiction = r2Jurisdiction(endpoint);
  return a;
}

R2BucketList listR2Buckets(const Context& ctx, const std::string& connection) {
  R2BucketList out;
  if (trim(tokenFor(connection)).empty()) return out;
  out.tried = true;
  auto admin = r2Admin(ctx, connection);
  if (!admin) {
    out.error = admin.error();
    return out;
  }
  auto buckets = cfBuckets(ctx, admin->account, admin->token, admin->jurisdiction);
  if (!buckets)
    out.error = buckets.error();
  else
    out.entries = std::move(*buckets);
  return out;
}

Error r2TokenHint(const Error& e) {
  if (e.cancelled) return e;
  std::string text = toLower(e.message);
  if (text.find("auth") == std::string::npos && text.find("permission") == std::string::npos)
    return e;
  Error hinted = e;
  hinted.message +=
      ". Public access needs Workers R2 Storage Write (Admin Read & Write) on the Cloudflare API "
      "token";
  return hinted;
}

Status r2TokenHint(const Status& s) {
  if (s) return s;
  return r2TokenHint(s.error());
}

namespace {

// Keys limited to some buckets can't list the account's buckets; its API token still can.
[[maybe_unused]] const bool kListingHooks = addRootListingHooks(
    {nullptr,
     [](const Context& ctx,
        const std::string& connection) -> std::optional<Result<std::vector<Entry>>> {
       auto viaApi = listR2Buckets(ctx, connection);
       if (!viaApi.tried) return std::nullopt;
       if (viaApi.error) return Result<std::vector<Entry>>(*viaApi.error);
       return Result<std::vector<Entry>>(std::move(viaApi.entries));
     }});

}  // namespace

}  // namespace vfs::engine
