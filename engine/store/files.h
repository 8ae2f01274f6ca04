// The store's files: the exclusive lock shared by every engine process, and atomic JSON files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace vfs::store {

// Runs action while holding the exclusive lock on the data folder's .lock file.
// The action must not call withLock again (it would wait for itself).
Status withLock(const std::function<Status()>& action);

// Reads the JSON file at path; a missing file leaves out untouched (null) and is no error.
Status readJSON(const std::string& path, Json& out);
// Replaces the file with the value, indented by two spaces and a final newline,
// through a uniquely named temporary file in the same folder (mode 0600).
Status writeJSON(const std::string& path, const Json& value);
// Writes bytes atomically to path through path + ".tmp" (mode 0600).
Status writeFileAtomic(const std::string& path, const std::string& bytes);

// A list file: a JSON object whose `key` holds the records in first-saved order. A missing file
// reads as no records; a file that isn't an object, or a record that doesn't decode, fails.
template <class T>
Status readList(const std::string& path, const char* key, std::vector<T>& out) {
  Json j;
  VFS_TRY(readJSON(path, j));
  std::string bad = requireObject(j);
  if (!bad.empty()) return err(bad);
  if (j.is_null()) return Status::success();
  Decoder d(j);
  d.array(key, out, [](Decoder& sub, T& item) { decode(sub, item); });
  if (!d.ok()) return err(d.error());
  return Status::success();
}

template <class T>
Status writeList(const std::string& path, const char* key, const std::vector<T>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(toJson(item));
  Json j = Json::object();
  j[key] = std::move(list);
  return writeJSON(path, j);
}

struct Settings {
  bool editRcloneConf = false;
  bool noFastList = false;
};
Json toJson(const Settings& s);
void decode(Decoder& d, Settings& s);

// Never fails: a missing or damaged file gives the defaults.
Settings loadSettings();
Status saveSettings(const Settings& s);

}  // namespace vfs::store
