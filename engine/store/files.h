// The store's files: the exclusive lock shared by every engine process, and atomic JSON files.
#pragma once

#include <functional>
#include <string>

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

struct Settings {
    bool editRcloneConf = false;
    bool noFastList = false;
};
Json toJson(const Settings& s);
void decode(Decoder& d, Settings& s);

// Never fails: a missing or damaged file gives the defaults.
Settings LoadSettings();
Status SaveSettings(const Settings& s);

}  // namespace vfs::store
