/*
 * Connects R2 connections to the Cloudflare API. It derives S3 keys from an API token, collects
 * the account, token and jurisdiction for administrative calls, and lists buckets through the API.
 * Two registrations at static initialization hook this into the engine: one for listing a root,
 * one for saving and testing a connection form. The form hooks work on values that may not be
 * stored yet, whereas r2Admin and listR2Buckets read the stored connection.
 */
#include "engine/providers/r2.h"

#include <algorithm>

#include "base/strings.h"
#include "engine/browse/listhooks.h"
#include "engine/connections/presets.h"
#include "engine/connections/registry.h"
#include "engine/connections/resolve.h"
#include "engine/providers/cloudflare.h"
#include "rcfg/storage.h"
#include "store/connections.h"
#include "store/secrets.h"

namespace vfs::engine {

// Succeeds without a request when the token is blank or a key id is already there, so a caller
// that wants keys from a new token has to erase access_key_id first. The map is changed only after
// Cloudflare has accepted the token.
Status r2Credentials(const Context& ctx, std::map<std::string, std::string>& values,
                     const std::string& token) {
  auto key = values.find("access_key_id");
  if (trim(token).empty() || (key != values.end() && !trim(key->second).empty()))
    return Status::success();
  auto endpoint = values.find("endpoint");
  std::string account = r2Account(endpoint == values.end() ? "" : endpoint->second);
  auto id = cfTokenID(ctx, account, token);
  if (!id) return id.error();
  values["access_key_id"] = *id;
  values["secret_access_key"] = r2Secret(token);
  return Status::success();
}

std::string tokenFor(const std::string& connectionId) {
  auto t = store::secret(connectionId, "cloudflare_api_token");
  return t ? *t : std::string();
}

Result<R2Access> r2Admin(const Context& ctx, const std::string& connection) {
  R2Access a;
  a.token = tokenFor(connection);
  if (trim(a.token).empty()) return err("this connection has no Cloudflare API token");
  auto name = section(ctx, connection);
  if (!name) return name.error();
  std::string endpoint = rcfg::getValue(*name, "endpoint").value_or("");
  a.account = r2Account(endpoint);
  // Without an account no administrative call can be addressed, so this is an error. An empty
  // jurisdiction is valid and means the default one.
  if (a.account.empty())
    return err("can't tell the Cloudflare account from endpoint " + store::quote(endpoint));
  a.jurisdiction = r2Jurisdiction(endpoint);
  return a;
}

// Has three outcomes: tried false (no token), tried with an error, and tried with entries, which
// may be an empty list.
R2BucketList listR2Buckets(const Context& ctx, const std::string& connection) {
  R2BucketList out;
  // r2Admin would report a missing token as an error. Here it has to stay distinct, so that the
  // listing hook can step aside.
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
  // The match is broad and ignores case: "Authentication error" and "Unauthorized" both contain
  // "auth". The hint is added to the message, so the original text stays readable.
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
       // nullopt means this hook has no answer, which leaves the failure of the S3 listing to be
       // reported. Once a token exists, the API's result or error is used.
       if (!viaApi.tried) return std::nullopt;
       if (viaApi.error) return Result<std::vector<Entry>>(*viaApi.error);
       return Result<std::vector<Entry>>(std::move(viaApi.entries));
     }});

}  // namespace

namespace {

bool has(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// r2 keys: the S3 keys the user typed, or keys derived from a Cloudflare API token.
Status r2Keys(const SaveRequest& req, std::map<std::string, std::string>& options,
              std::map<std::string, std::string>& secrets) {
  if (req.preset != "r2") return Status::success();
  const std::string kToken = "cloudflare_api_token";
  std::string token;
  // A token in the form wins. The stored one is used only if the form has none and doesn't ask for
  // it to be cleared.
  if (auto t = secrets.find(kToken); t != secrets.end()) token = t->second;
  bool derived = false;
  if (!req.id.empty()) {
    if (auto stored = store::getConnection(req.id)) {
      auto flag = stored->options.find("keys_from_token");
      derived = flag != stored->options.end() && flag->second == "true";
      if (token.empty() && !has(req.clearSecrets, kToken)) {
        auto kept = store::secret(req.id, kToken);
        token = kept ? *kept : std::string();
      }
      auto typed = options.find("access_key_id");
      // A form may send back the key id it was shown. If "tok-1" is stored and "tok-1" arrives,
      // the keys still count as derived; if "my-key" arrives, the user typed their own and derived
      // becomes false.
      if (derived && typed != options.end() && !typed->second.empty()) {
        auto storedKey = stored->options.find("access_key_id");
        derived = storedKey != stored->options.end() && storedKey->second == typed->second;
      }
    }
  }
  // The count comes first because operator[] would insert an empty secret into the map.
  bool tokenNow = secrets.count(kToken) && !secrets[kToken].empty();
  // A new token makes the old derived keys stale. Erasing the id leads into the branch below,
  // which derives them again.
  if (derived && tokenNow) options.erase("access_key_id");
  if (trim(options.count("access_key_id") ? options["access_key_id"] : "").empty()) {
    if (token.empty()) return err("enter the S3 keys, or a Cloudflare API token to use instead");
    // Works on a copy, so a refused token leaves the form untouched, and the derived secret goes
    // into secrets and never into options.
    std::map<std::string, std::string> values = options;
    values.erase("access_key_id");
    VFS_TRY(r2Credentials(Context::background(), values, token));
    options["access_key_id"] = values["access_key_id"];
    secrets["secret_access_key"] = values["secret_access_key"];
    options["keys_from_token"] = "true";
  } else if (!derived) {
    // Typed keys drop the flag, so a token saved later doesn't replace them.
    options.erase("keys_from_token");
  }
  return Status::success();
}

// A form with a Cloudflare API token is tried with the keys derived from it; the token and the
// flag that the keys came from it aren't the library's values.
std::optional<Status> r2TestValues(const Context& ctx, const TestRequest& req,
                                   std::map<std::string, std::string>& values) {
  auto token = values.find("cloudflare_api_token");
  if (token != values.end() && !token->second.empty()) {
    auto flag = values.find("keys_from_token");
    auto given = req.values.find("cloudflare_api_token");
    // Looks for the token in the request itself: only one sent with this form makes derived keys
    // stale. The id has to go, since r2Credentials does nothing while one is set.
    if (flag != values.end() && flag->second == "true" && given != req.values.end() &&
        !given->second.empty())
      values.erase("access_key_id");
    std::string t = token->second;
    if (Status derived = r2Credentials(ctx, values, t); !derived) return derived;
  }
  values.erase("cloudflare_api_token");
  values.erase("keys_from_token");
  // A status is returned only on failure; otherwise the test's outcome is left open and values are
  // ready for use.
  return std::nullopt;
}

// Initializing this constant does the registration; nothing needs to read it afterwards.
[[maybe_unused]] const bool kFormHooks = addFormHooks({10, r2Keys, r2TestValues});

}  // namespace

}  // namespace vfs::engine
