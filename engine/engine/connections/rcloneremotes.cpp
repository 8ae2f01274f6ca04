/*
 * Turns sections of rclone.conf into connection items and carries edits, renames, deletions and
 * imports back. Listing, saving and importing read the remote's stored values, derive a preset
 * from them and use it to tell secret options from plain ones. The Cloudflare API token stays out
 * of rclone.conf: it is kept in the secret store under an id built from the remote's name, so
 * whatever renames or removes a remote also has to move or drop that entry. Changing rclone.conf
 * needs the editRcloneConf setting, while saving only a token does not.
 */
#include "engine/connections/rcloneremotes.h"

#include <algorithm>

#include "base/strings.h"
#include "engine/connections/presets.h"
#include "rcfg/edit.h"
#include "rcfg/library.h"
#include "rcfg/obscure.h"
#include "rcfg/storage.h"
#include "store/files.h"
#include "store/secrets.h"

namespace vfs::engine {

namespace {

const char* kToken = "cloudflare_api_token";

// The Cloudflare API token kept in the keyring for a connection ("" when none or unreadable).
std::string tokenFor(const std::string& id) {
  auto t = store::secret(id, kToken);
  return t ? *t : std::string();
}

std::set<std::string> secretKeysOf(const std::string& type, const std::string& preset) {
  auto lib = libraryBackends(Context::background());
  if (!lib) return {};
  return secretOptionKeys(*lib, type, preset);
}

Error unavailable(const std::string& type) {
  return err("backend " + store::quote(type) + " isn't available in VantrelFS");
}

std::string idOf(const std::string& name) { return kRclonePrefix + name; }

}  // namespace

void decode(Decoder& d, RcloneSaveRequest& r) {
  d.get("name", r.name).get("newName", r.newName).get("version", r.version);
  d.get("values", r.values).get("clearSecrets", r.clearSecrets);
}

std::string presetForRemote(const std::string& type,
                            const std::map<std::string, std::string>& values) {
  if (type == "s3") {
    auto p = values.find("provider");
    // The match is case-sensitive: a provider of "cloudflare" gives "s3".
    return p != values.end() && p->second == "Cloudflare" ? "r2" : "s3";
  }
  for (const char* same : {"b2", "ftp", "smb", "sftp", "webdav", "azureblob"})
    if (type == same) return type;
  if (type == "google cloud storage") return "gcs";
  return "custom";
}

void splitRemote(const std::string& type, const std::string& preset,
                 const std::map<std::string, std::string>& values,
                 std::map<std::string, std::string>& options, std::vector<std::string>& secrets) {
  auto keys = secretKeysOf(type, preset);
  for (const auto& [k, v] : values) {
    if (k == "type") continue;
    if (keys.count(k)) {
      // Only the key of a secret is reported, not its value. A secret with an empty value lands in
      // neither output.
      if (!v.empty()) secrets.push_back(k);
    } else {
      options[k] = v;
    }
  }
}

ConnectionItem rcloneItem(const std::string& name, const std::string& type,
                          const std::map<std::string, std::vector<std::string>>& usedBy) {
  ConnectionItem c;
  c.id = idOf(name);
  c.name = name;
  c.source = "rclone";
  c.backend = type;
  c.supported = supported(type);
  if (auto u = usedBy.find(name); u != usedBy.end()) c.usedBy = u->second;
  auto values = rcfg::remoteValues(name);
  // A remote that can't be read still gives an item with its id, name and backend; preset, options
  // and secrets stay unset.
  if (!values) return c;
  c.preset = presetForRemote(type, *values);
  splitRemote(type, c.preset, *values, c.options, c.secrets);
  // The token isn't among the remote's values, so splitRemote can't report it and it is added
  // here.
  if (c.preset == "r2" && !tokenFor(c.id).empty()) c.secrets.push_back(kToken);
  c.editable = c.supported && store::loadSettings().editRcloneConf;
  return c;
}

// Sorts the submitted values into changes and deletions against what is stored, hands both to one
// rcfg::update together with the rename, then settles the token. The returned item is read afresh,
// so it shows the result and not the request.
Result<ConnectionItem> saveRcloneRemote(const RcloneSaveRequest& req) {
  auto stored = rcfg::remoteValues(req.name);
  if (!stored) return stored.error();
  std::string type = stored->count("type") ? stored->at("type") : "";
  auto meta = rcfg::backend(Context::background(), type);
  if (!meta) return unavailable(type);
  std::string preset = presetForRemote(type, *stored);
  auto secretKeys = secretKeysOf(type, preset);

  std::map<std::string, std::string> changes;
  std::vector<std::string> deletions;
  for (const auto& [key, value] : req.values) {
    // The type of a remote can't be changed here, and the token is handled after the update, so
    // neither reaches rclone.conf.
    if (key == "type" || key == kToken || key == "keys_from_token") continue;
    auto old = stored->find(key);
    if (secretKeys.count(key)) {
      // An empty secret field means "keep what is stored", since the form is given only the names
      // of secrets. Removing one goes through clearSecrets.
      if (value.empty()) continue;
      bool password = meta->passwords.count(key) > 0;
      if (old != stored->end()) {  // the value rclone.conf already holds is no change
        // Passwords are stored obscured, so the comparison is made on the revealed text. If
        // revealing fails, the submitted value counts as a change and replaces the stored one.
        auto clear = password ? rcfg::reveal(old->second) : Result<std::string>(old->second);
        if (clear && *clear == value) continue;
      }
      if (password) {
        auto obscured = rcfg::obscure(value);
        if (!obscured) return obscured.error();
        changes[key] = *obscured;
      } else {
        changes[key] = value;
      }
      continue;
    }
    // Plain values are compared trimmed: " u " against a stored "u" is no change. An empty value
    // deletes a stored key and is ignored for a key the remote lacks.
    std::string v = trim(value);
    if (!v.empty()) {
      if (old == stored->end() || old->second != v) changes[key] = v;
    } else if (old != stored->end()) {
      deletions.push_back(key);
    }
  }
  for (const auto& key : req.clearSecrets)
    if (key != kToken) deletions.push_back(key);

  std::string newName = trim(req.newName);
  bool rename = !newName.empty() && newName != req.name;
  // The setting matters only when something would differ, so a save that just sets a token passes
  // with editing off.
  if ((!changes.empty() || !deletions.empty() || rename) && !store::loadSettings().editRcloneConf)
    return rcfg::editingOff();
  // Runs even with nothing to change, and before the token is touched: a refused update leaves the
  // secret store as it was.
  VFS_TRY(rcfg::update(req.version, req.name, newName, changes, deletions));

  std::string finalName = rename ? newName : req.name;
  std::string oldId = idOf(req.name), newId = idOf(finalName);
  bool cleared =
      std::find(req.clearSecrets.begin(), req.clearSecrets.end(), kToken) != req.clearSecrets.end();
  std::string token;
  if (auto t = req.values.find(kToken); t != req.values.end()) token = t->second;
  // A rename without a new token carries the old one along. It has to be read here, before the
  // entry under the old id is deleted below. For nas renamed to box, it moves from the id of nas
  // to that of box.
  if (token.empty() && !cleared && rename) token = tokenFor(oldId);
  if (cleared || rename) VFS_TRY(store::deleteSecret(oldId, kToken));
  if (!token.empty() && !cleared) VFS_TRY(store::setSecret(newId, kToken, trim(token)));
  return rcloneItem(finalName, type, rcfg::usedBy());
}

Result<std::vector<std::string>> deleteRcloneRemote(const std::string& name,
                                                    const std::string& version, bool cascade) {
  if (!store::loadSettings().editRcloneConf) return rcfg::editingOff();
  auto deleted = rcfg::deleteRemote(version, name, cascade);
  if (!deleted) return deleted.error();
  // A cascade can delete several remotes, so the token of each returned name is dropped.
  // rclone.conf has already changed by now, so a failure here doesn't fail the call.
  for (const auto& n : *deleted) (void)store::deleteSecret(idOf(n), kToken);
  return deleted;
}

Result<store::Connection> importRemote(const std::string& name, const std::string& version,
                                       bool remove) {
  auto values = rcfg::remoteValues(name);
  if (!values) return values.error();
  std::string type = values->count("type") ? values->at("type") : "";
  auto meta = rcfg::backend(Context::background(), type);
  if (!meta) return unavailable(type);
  // These checks come before the connection is saved, so a removal refused here leaves nothing
  // imported.
  if (remove) {
    if (!store::loadSettings().editRcloneConf) return rcfg::editingOff();
    auto used = rcfg::usedBy();
    if (auto u = used.find(name); u != used.end() && !u->second.empty())
      return rcfg::inUseError(name, u->second);
    if (!version.empty() && version != rcfg::version()) return err(rcfg::kChangedOutside);
  }

  store::Connection c;
  c.name = name;
  c.preset = presetForRemote(type, *values);
  c.backend = type;
  auto secretKeys = secretKeysOf(type, c.preset);
  std::map<std::string, std::string> secrets;
  for (const auto& [key, value] : *values) {
    if (key == "type") continue;
    if (!secretKeys.count(key)) {
      c.options[key] = value;
      continue;
    }
    if (value.empty()) continue;  // no secret to keep
    if (meta->passwords.count(key)) {
      auto clear = rcfg::reveal(value);
      // A password that can't be revealed stops the import, with the key's name added to the
      // error; rcloneTestValues skips such a password instead.
      if (!clear) return clear.error().wrap(key);
      secrets[key] = *clear;
    } else {
      secrets[key] = value;
    }
  }
  // The token becomes one more secret of the new connection, whatever its preset.
  if (std::string token = tokenFor(idOf(name)); !token.empty()) secrets[kToken] = token;
  auto saved = store::saveConnection(c, secrets);
  if (!saved) return saved.error();
  VFS_TRY(rcfg::reload());
  if (remove) {
    auto deleted = rcfg::deleteRemote(version, name, false);
    // The connection is already saved at this point, so the error says that the import itself
    // worked and the remote is still in rclone.conf.
    if (!deleted) return deleted.error().wrap("imported, but couldn't remove it from rclone.conf");
    (void)store::deleteSecret(idOf(name), kToken);
  }
  return saved;
}

Result<RemoteForTest> rcloneTestValues(const std::string& name) {
  auto values = rcfg::remoteValues(name);
  if (!values) return values.error();
  RemoteForTest out;
  out.type = values->count("type") ? values->at("type") : "";
  auto meta = rcfg::backend(Context::background(), out.type);
  if (!meta) return meta.error();
  for (const auto& [key, value] : *values) {
    if (key == "type") continue;
    if (meta->passwords.count(key)) {
      auto clear = rcfg::reveal(value);
      // A password that can't be revealed is left out, and the other values are still returned.
      if (clear) out.values[key] = *clear;
      continue;
    }
    out.values[key] = value;
  }
  return out;
}

}  // namespace vfs::engine
