#include "engine/connections/onthefly.h"

#include "paths/paths.h"
#include "rcfg/library.h"
#include "rcfg/obscure.h"
#include "rcfg/storage.h"
#include "store/connections.h"

namespace vfs::engine {

Result<std::string> onTheFly(const Context& ctx, const std::string& backend,
                             const std::map<std::string, std::string>& values) {
  auto meta = rcfg::backend(ctx, backend);
  if (!meta) return meta.error();
  std::string out = ":" + meta->prefix;
  for (const auto& [key, raw] : values) {  // std::map: byte order
    // A name with anything else would change what the string says to the library.
    bool plain = !key.empty();
    for (char c : key)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
        plain = false;
    if (!plain) return err("option name " + store::quote(key) + " isn't valid");
    std::string value = raw;
    if (meta->passwords.count(key)) {
      auto obscured = rcfg::obscure(value);
      if (!obscured) return obscured.error();
      value = *obscured;
    }
    std::string quoted;
    for (char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    out += "," + key + "='" + quoted + "'";
  }
  return out + ":";
}

std::string userHome(const std::string& fallback) {
  std::string home = paths::home();
  return home.empty() ? fallback : paths::cleanFilePath(home);
}

std::string rcloneConfPath() { return rcfg::configPath(); }

}  // namespace vfs::engine
