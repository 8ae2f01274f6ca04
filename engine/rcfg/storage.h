// The configuration overlay: the one place where the engine keeps every named section the
// storage library may open.
//
// It holds three kinds of section side by side:
// - "vnt@<id>": one per saved connection, built from connections.json and the keyring (password
//   options obscured the way rclone.conf keeps them, every other secret in clear);
// - "vantrel@…": sections of the sibling applications' services and instances, set at run time
//   with setExtra, kept in memory only;
// - every remote of the user's rclone.conf, which the engine reads and writes itself.
//
// The library runs as a child with an in-memory configuration of its own. The overlay mirrors its
// sections into it (config/create, config/delete) whenever it loads or a section changes, and
// again after every start of the child. The child refuses "@" in names, so the engine's own
// sections reach it under derived names ("vnt@3f9a…" -> "vnt_3f9a…_<n>"), and a changed section
// gets a new <n>: the child's cache of opened remotes never hands out one with old values. A
// user's remote keeps its own name (so that alias, crypt or union remotes that name it keep
// working); when one changes, the child's whole cache of opened remotes is dropped.
//
// Values that the library writes back (a refreshed OAuth token) are found by comparing the
// child's configuration with what was pushed (collectWriteBacks) and go where the section came
// from: the keyring, the saved connection's options, or rclone.conf.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"

namespace vfs::rcfg {

// One remote of rclone.conf.
struct Remote {
  std::string name;
  std::string type;  // empty when the section has no type
};

// Option keys whose values name other remotes ("other:path"): remote, remotes, upstreams.
bool isReferenceKey(const std::string& key);
// Keys a saved connection keeps that the library never sees: cloudflare_api_token,
// keys_from_token, garage_admin_url, garage_admin_token.
bool isEngineOnlyKey(const std::string& key);
// Sections the overlay answers itself: "vnt@…" and "vantrel@…".
bool isConn(const std::string& name);

// Makes a fresh overlay the installed one. configPath is rclone.conf's path; empty means the
// library's own default (`rclone config file`, else $XDG_CONFIG_HOME/rclone/rclone.conf). The
// first load happens at the first use, so commands that never touch a connection stay fast.
void install(const std::string& configPath);
// Loads the installed overlay again; success when none is installed. Fails only when
// connections.json can't be read ("read connections: …"); rclone.conf's problems become its state.
Status reload();
// Sets a sibling section (memory only); an unchanged section stays as it is in the library.
void setExtra(const std::string& name, const std::map<std::string, std::string>& values);

// "ok", "missing", "encrypted" or the text of the load error; "missing" before Install.
std::string rcloneConfState();
// rclone.conf's path in use ("" only when no path can be found at all).
std::string configPath();
// Every section of rclone.conf by name in byte order; empty unless the state is ok.
std::vector<Remote> rcloneRemotes();

// The configuration as the library sees it.
std::vector<std::string> sectionList();
bool hasSection(const std::string& name);
std::vector<std::string> sectionKeys(const std::string& name);
std::optional<std::string> getValue(const std::string& name, const std::string& key);
// Write-back of a value: "vantrel@" sections in memory; "vnt@" sections in memory and then into
// the keyring (a secret; a password is revealed first) or the connection's options; other names
// into rclone.conf (saved at the next Save). Failures are logged, never returned.
void setValue(const std::string& name, const std::string& key, const std::string& value);
bool deleteKey(const std::string& name, const std::string& key);
// Deleting a section through the library does nothing, for every kind of section.
void deleteSection(const std::string& name);
// Writes rclone.conf when its state is ok; otherwise nothing, and success.
Status save();
// rclone.conf's text when its state is ok; otherwise "".
Result<std::string> serialise();

// The name under which the library child knows a section; "" when the overlay has no such
// section (the library then fails to find it, in its own words).
std::string childName(const std::string& section);
// Counts the times the child's cache of opened remotes was dropped; whoever caches what it
// learned about opened remotes drops that too when the count moves.
uint64_t cacheEpoch();
// Finds the values the library changed in its sections since they were pushed and stores them
// where the sections came from (see setValue).
Status collectWriteBacks(const Context& ctx);

}  // namespace vfs::rcfg
