/*
 * Answers questions about the storage library's backends from one cached reply. providers fetches
 * and keeps that reply, backend picks a single entry out of it, and isPasswordOption reads the
 * result; checkRemoteName needs no library call.
 */
#include "rcfg/library.h"

#include <mutex>

#include "base/jsonread.h"
#include "library/rclone.h"

namespace vfs::rcfg {

namespace {
std::mutex cacheMu;
std::optional<Json> cached;

}  // namespace

Result<Json> providers(const Context& ctx) {
  {
    // The lock is not held during the library call, so early callers may each ask, and the last
    // reply is kept. A failure is not stored, so the next call asks again.
    std::lock_guard<std::mutex> lk(cacheMu);
    if (cached) return *cached;
  }
  auto reply = library::Rclone::shared().providers(ctx);
  if (!reply) return reply.error();
  auto list = reply->find("providers");
  if (list == reply->end() || !list->is_array())
    return err("the storage library sent no list of backends");
  std::lock_guard<std::mutex> lk(cacheMu);
  cached = *reply;
  return *cached;
}

Result<BackendMeta> backend(const Context& ctx, const std::string& name) {
  auto reply = providers(ctx);
  if (!reply) return reply.error();
  for (const Json& b : (*reply)["providers"]) {
    if (!b.is_object() || jsonText(b, "Name") != name) continue;
    BackendMeta m;
    m.name = name;
    m.prefix = jsonText(b, "Prefix");
    // A backend that reports no prefix is addressed by its own name.
    if (m.prefix.empty()) m.prefix = name;
    auto opts = b.find("Options");
    if (opts != b.end() && opts->is_array()) {
      for (const Json& o : *opts) {
        if (!o.is_object()) continue;
        std::string key = jsonText(o, "Name");
        m.options.insert(key);
        auto pw = o.find("IsPassword");
        // The type is checked first because get<bool> throws on a value that isn't a boolean.
        if (pw != o.end() && pw->is_boolean() && pw->get<bool>()) m.passwords.insert(key);
      }
    }
    return m;
  }
  return err("didn't find backend called \"" + name + "\"");
}

bool isPasswordOption(const std::string& backend, const std::string& key) {
  auto m = rcfg::backend(Context::background(), backend);
  return m && m->passwords.count(key) > 0;
}

Status checkRemoteName(const std::string& name) {
  const char* invalid =
      "config name contains invalid characters - may only contain `0-9`, `A-Z`, `a-z`, `_`, `-`, "
      "`.` and space";
  if (name.empty()) return err(invalid);
  for (char c : name) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '_' || c == '-' || c == '.' || c == ' ';
    if (!ok) return err(invalid);
  }
  if (name[0] == '-') return err("config name starts with `-`");
  return Status::success();
}

}  // namespace vfs::rcfg
