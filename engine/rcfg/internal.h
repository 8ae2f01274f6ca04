// Inside the configuration overlay: its state, shared by the overlay, the mirror into the library
// child and the editor of rclone.conf.
//
// Locks, always taken in this order: Storage::loadMu (a load), the library client's own lock (held
// while a child starts and its start hook runs), the mirror's lock, Storage::mu. Nothing holds
// Storage::mu while it calls the library, the store or the keyring; the store's file lock is never
// taken under Storage::mu; the start hook never takes loadMu.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "rcfg/conffile.h"
#include "store/connections.h"

namespace vfs::rcfg::detail {

using Values = std::map<std::string, std::string>;

struct Storage {
  std::shared_mutex mu;  // over every field below
  std::string configPath;
  ConfFileStore file;
  std::string fileState;  // "" (ok), "missing", "encrypted" or the load error
  std::map<std::string, store::Connection> conns;  // by id
  std::map<std::string, Values> values;            // "vnt@<id>" -> section values
  std::map<std::string, Values> extra;             // "vantrel@…" -> section values

  std::mutex loadMu;  // serialises loads; never taken by the child's start hook
  bool loaded = false;

  Status load();
  Status loadLocked();  // with loadMu held
};

// The installed overlay, loaded at least once; nullptr before Install.
std::shared_ptr<Storage> current();
// The installed overlay as it is, loaded or not (for the child's start hook and the mirror, which
// must never start a load).
std::shared_ptr<Storage> installedOnly();

// One section as the child should have it.
struct Desired {
  std::string name;  // the engine's name
  bool own = false;  // "vnt@…" or "vantrel@…"
  Values values;     // with "type"
};
std::vector<Desired> snapshot(Storage& s);

// Brings the child's configuration in line with the overlay (pushes only while a child runs;
// a child that starts later gets everything from the start hook).
void syncChild();
// Registers the start hook once.
void registerChildHook();

// The two halves of a write-back: the change of the overlay's own state (under its lock), and a
// function that stores it where the section came from (to run without any lock held).
std::function<void()> setInMemory(Storage& s, const std::string& name, const std::string& key,
                                  const std::string& value);
bool deleteKeyIn(Storage& s, const std::string& name, const std::string& key);

// The version token of the file at path: modification time in nanoseconds, "-", size.
std::string versionOf(const std::string& path);

}  // namespace vfs::rcfg::detail
