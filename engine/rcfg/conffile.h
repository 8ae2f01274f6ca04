// rclone.conf as the storage library reads and writes it: an INI file of named sections, each a
// list of "key = value" lines, optionally encrypted as a whole with a password.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vfs::rcfg {

// The parsed text. Sections and keys keep their order; comment lines stay attached to the
// section or key they precede. Keys that come before any section live in "DEFAULT".
class ConfFile {
 public:
  // Errors as the library words them: "could not parse line: <line>", "empty section name not
  // allowed".
  static Result<ConfFile> parse(const std::string& text);
  // "[name]", "key = value" lines and a blank line after every section.
  std::string serialise() const;

  std::vector<std::string> sections() const;  // without an empty DEFAULT
  bool has(const std::string& section) const;
  std::vector<std::string> keys(const std::string& section) const;
  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  std::map<std::string, std::string> values(const std::string& section) const;
  // Creates the section (at the end) when missing.
  void set(const std::string& section, const std::string& key, const std::string& value);
  bool remove(const std::string& section, const std::string& key);
  void removeSection(const std::string& section);
  // Renames a section in place (its keys, order and comments stay); false when it is missing.
  bool renameSection(const std::string& from, const std::string& to);

 private:
  struct Entry {
    std::string key, value;
    std::vector<std::string> comments;
  };
  struct Section {
    std::string name;
    std::vector<std::string> comments;
    std::vector<Entry> entries;
  };
  Section* find(const std::string& name);
  const Section* find(const std::string& name) const;

  std::vector<Section> m_sections;
};

// The encrypted form: a comment line, "RCLONE_ENCRYPT_V0:" and base64 of a 24-byte nonce followed
// by a NaCl secretbox of the plain text, keyed by SHA-256("[" + password + "][rclone-config]").
inline constexpr const char* kEncryptedMarker = "# Encrypted rclone configuration File";
// Whether the first line that isn't blank is the marker.
bool hasEncryptedMarker(const std::string& text);
// Whether the text is in the encrypted form (its first line that is neither blank nor a comment
// is "RCLONE_ENCRYPT_V0:").
bool isEncrypted(const std::string& text);
Result<std::string> decryptConf(const std::string& text, const std::string& password);
Result<std::string> encryptConf(const std::string& plain, const std::string& password);

// The file itself.
struct ConfFileStore {
  std::string path;
  ConfFile data;
  std::string password;  // set when the file was encrypted: saves encrypt again

  enum class LoadResult { Ok, NotFound, Failed };
  // Reads and parses path; the error text is in *why for Failed.
  LoadResult load(const std::string& password, std::string* why);
  // Writes the file through a temporary file in its folder, keeping the old file's mode (0600
  // for a new file).
  Status save() const;
  std::string text() const { return data.serialise(); }
};

}  // namespace vfs::rcfg
