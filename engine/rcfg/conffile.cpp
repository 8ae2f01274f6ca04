/*
 * Reads, edits and writes rclone.conf, plain or encrypted. Loading takes the file's bytes through
 * isEncrypted and, where needed, decryptConf into ConfFile::parse; saving goes back through
 * serialise and encryptConf into a temporary file that is renamed over the old one. ConfFileStore
 * ties the two together: the password that opened the file stays in it and decides whether the
 * next save encrypts. Reading and writing share the same trimming and quoting rules, so a change
 * to one side has to be matched on the other.
 */
#include "rcfg/conffile.h"

#include "base/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sodium.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace vfs::rcfg {

namespace {

// Holds the keys that stand before any header; serialise writes them without a header line.
const char* kDefault = "DEFAULT";
const char* kEncryptLine = "RCLONE_ENCRYPT_V0:";

// The length of the white-space character at s[i] as the library's reader counts white space
// (ASCII and Unicode spaces in UTF-8); 0 when the character there isn't one.
size_t spaceAt(const std::string& s, size_t i) {
  // Past the end this gives 0, which matches none of the bytes tested below, so a sequence cut off
  // by the end of the string isn't taken for a space.
  auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b(1) == 0x80 &&
      ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Without the white space the library's reader trims from both ends of a line and a value.
std::string trimSpace(const std::string& s) {
  size_t begin = 0;
  while (size_t n = spaceAt(s, begin)) begin += n;
  // end moves only past characters that aren't white space, so inner spaces stay and trailing ones
  // fall away: for " a b  " begin is 1 and end is 4, which gives "a b".
  size_t end = begin;
  for (size_t i = begin; i < s.size();) {
    size_t n = spaceAt(s, i);
    if (n == 0) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      // The character's length from its first byte: 0xC3 starts two bytes, 0xE2 three; a stray
      // continuation byte counts as one. The next line keeps the length inside the string.
      n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      n = std::min(n, s.size() - i);
      // A broken sequence counts byte by byte, as the library's reader does.
      for (size_t k = 1; k < n; k++)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
      end = i + n;
    }
    i += n;
  }
  return s.substr(begin, end - begin);
}

// Splits at '\n' only. The '\r' of a Windows line end stays on the line, and parse loses it
// through trimSpace.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// A value in the file: `x` and """x""" lose their quotes (up to the last such quote of the
// line); a value that opens one of those quotes without closing it can't be read.
Result<std::string> unquote(const std::string& right, const std::string& line) {
  // The minimum sizes leave room for an opening and a closing quote, so a lone backquote is an
  // ordinary value, while "`a" opens a quote and fails below.
  std::string q;
  if (right.size() >= 2 && right[0] == '`')
    q = "`";
  else if (right.size() >= 6 && right.compare(0, 3, "\"\"\"") == 0)
    q = "\"\"\"";
  if (q.empty()) return right;
  // Searches after the opening quote, so that one can't match itself, and takes the last match:
  // `a`b` gives a`b, and text after the closing quote is dropped.
  size_t pos = right.substr(q.size()).rfind(q);
  if (pos == std::string::npos) return err("could not parse line: " + line);
  return right.substr(q.size(), pos);
}

// A value as written: as it is when it reads back as itself; else in backquotes, which read back
// as everything up to the last backquote of the line, whatever the value holds (line breaks
// aside, which callers refuse).
std::string quoteForFile(const std::string& v) {
  std::string right = trimSpace(v);
  if (right == v) {
    // Tries the value through the reader: abc comes back as itself and is written bare, while `x`
    // would come back as x and is written as ``x``, from which the reader strips just the outer
    // pair.
    auto read = unquote(right, v);
    if (read && *read == v) return v;
  }
  return "`" + v + "`";
}

std::string b64encode(const std::string& raw) {
  // Four characters for every three bytes begun, and one more for the NUL that EVP_EncodeBlock
  // adds: 40 bytes need 57, and the resize below cuts that to 56.
  std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()),
                          static_cast<int>(raw.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

Result<std::string> b64decode(const std::string& text) {
  std::string in;
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') in += c;
  if (in.size() % 4 != 0) return err("failed to load base64 encoded data: illegal base64 data");
  std::string out(in.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  if (n < 0) return err("failed to load base64 encoded data: illegal base64 data");
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are taken off by hand: "TQ=="
  // returns 3, pad is 2, and one byte remains.
  size_t pad = 0;
  if (!in.empty() && in.back() == '=') pad++;
  if (in.size() > 1 && in[in.size() - 2] == '=') pad++;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// Encryption and decryption both take their key from here. Any change to the material makes
// existing files unreadable and breaks exchange with rclone. The caller owns the 32 bytes and
// wipes them after use.
void configKey(const std::string& password, unsigned char key[32]) {
  std::string material = "[" + password + "][rclone-config]";
  SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key);
}

}  // namespace

// ------------------------------------------------------------------------------------------------

ConfFile::Section* ConfFile::find(const std::string& name) {
  // The result points into m_sections, so adding or erasing a section can leave it dangling; parse
  // and set fetch a new pointer after they insert.
  for (auto& s : m_sections)
    if (s.name == name) return &s;
  return nullptr;
}

const ConfFile::Section* ConfFile::find(const std::string& name) const {
  for (const auto& s : m_sections)
    if (s.name == name) return &s;
  return nullptr;
}

Result<ConfFile> ConfFile::parse(const std::string& input) {
  std::string text = input;
  // A byte order mark left in place would hide a '[' or '#' at the start of the first line, or
  // become part of its key.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text = text.substr(3);
  ConfFile f;
  std::string current = kDefault;
  // Comment lines wait here until the next header or key takes them.
  std::vector<std::string> comments;
  for (const std::string& raw : lines(text)) {
    std::string line = trimSpace(raw);
    if (line.empty()) continue;
    if (line[0] == '#' || line[0] == ';') {
      comments.push_back(line);
      continue;
    }
    if (line[0] == '[') {
      // A lone "[" fails here as well, so the substr below has both brackets to cut off.
      if (line.back() != ']') return err("could not parse line: " + line);
      std::string name = trimSpace(line.substr(1, line.size() - 2));
      if (name.empty()) return err("empty section name not allowed");
      current = name;
      // A header seen again goes on with the first section of that name, so its keys are merged
      // there rather than kept in a second copy.
      Section* s = f.find(name);
      if (!s) {
        f.m_sections.push_back(Section{name, {}, {}});
        s = &f.m_sections.back();
      }
      s->comments.insert(s->comments.end(), comments.begin(), comments.end());
      comments.clear();
      continue;
    }
    // Whichever of the two signs comes first splits the line, and later ones belong to the value:
    // "i = x = y" gives key i and value "x = y".
    size_t at = line.find_first_of("=:");
    if (at == std::string::npos || at == 0) return err("could not parse line: " + line);
    std::string key = trimSpace(line.substr(0, at));
    auto value = unquote(trimSpace(line.substr(at + 1)), line);
    if (!value) return value.error();
    Section* s = f.find(current);
    // Only DEFAULT can be missing at this point, because a header line creates its own section.
    if (!s) {
      f.m_sections.insert(f.m_sections.begin(), Section{current, {}, {}});  // DEFAULT comes first
      s = f.find(current);
    }
    bool replaced = false;
    // For a repeated key the last value wins but the first position stays, and the comments of
    // both lines are kept together.
    for (auto& e : s->entries) {
      if (e.key != key) continue;
      e.value = *value;
      e.comments.insert(e.comments.end(), comments.begin(), comments.end());
      replaced = true;
    }
    if (!replaced) s->entries.push_back(Entry{key, *value, comments});
    comments.clear();
  }
  return f;
}

std::string ConfFile::serialise() const {
  std::string out;
  for (const auto& s : m_sections) {
    if (s.name == kDefault && s.entries.empty() && s.comments.empty()) continue;
    for (const auto& c : s.comments) out += c + "\n";
    if (s.name != kDefault) out += "[" + s.name + "]\n";
    for (const auto& e : s.entries) {
      for (const auto& c : e.comments) out += c + "\n";
      out += e.key + " = " + quoteForFile(e.value) + "\n";
    }
    out += "\n";
  }
  return out;
}

std::vector<std::string> ConfFile::sections() const {
  std::vector<std::string> out;
  for (const auto& s : m_sections)
    if (!(s.name == kDefault && s.entries.empty())) out.push_back(s.name);
  return out;
}

bool ConfFile::has(const std::string& section) const { return find(section) != nullptr; }

std::vector<std::string> ConfFile::keys(const std::string& section) const {
  std::vector<std::string> out;
  if (const Section* s = find(section))
    for (const auto& e : s->entries) out.push_back(e.key);
  return out;
}

// No value means that the section or the key is missing; a key written with nothing after the sign
// gives an empty string instead.
std::optional<std::string> ConfFile::get(const std::string& section, const std::string& key) const {
  if (const Section* s = find(section))
    for (const auto& e : s->entries)
      if (e.key == key) return e.value;
  return std::nullopt;
}

std::map<std::string, std::string> ConfFile::values(const std::string& section) const {
  std::map<std::string, std::string> out;
  if (const Section* s = find(section))
    for (const auto& e : s->entries) out[e.key] = e.value;
  return out;
}

void ConfFile::set(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = find(section);
  if (!s) {
    m_sections.push_back(Section{section, {}, {}});
    s = &m_sections.back();
  }
  // An existing key keeps its place and its comments; only the value changes.
  for (auto& e : s->entries) {
    if (e.key == key) {
      e.value = value;
      return;
    }
  }
  s->entries.push_back(Entry{key, value, {}});
}

bool ConfFile::remove(const std::string& section, const std::string& key) {
  Section* s = find(section);
  if (!s) return false;
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
    if (it->key == key) {
      // The entry's comments go with it. Returning at once matters, since erase invalidates the
      // iterator.
      s->entries.erase(it);
      return true;
    }
  }
  return false;
}

void ConfFile::removeSection(const std::string& section) {
  for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
    if (it->name == section) {
      m_sections.erase(it);
      return;
    }
  }
}

bool ConfFile::renameSection(const std::string& from, const std::string& to) {
  Section* s = find(from);
  if (!s) return false;
  s->name = to;
  return true;
}

// ------------------------------------------------------------------------------------------------

bool hasEncryptedMarker(const std::string& text) {
  for (const std::string& raw : lines(text)) {
    std::string l = trim(raw);
    if (l.empty()) continue;
    return l == kEncryptedMarker;
  }
  return false;
}

bool isEncrypted(const std::string& text) {
  for (const std::string& raw : lines(text)) {
    std::string l = trim(raw);
    // Skipping comments is what gets past the marker line that encryptConf puts first. Text with
    // nothing but blanks and comments counts as plain.
    if (l.empty() || l[0] == '#' || l[0] == ';') continue;
    return l == kEncryptLine;
  }
  return false;
}

Result<std::string> decryptConf(const std::string& text, const std::string& password) {
  if (sodium_init() < 0) return err("couldn't start the decryption library");
  size_t at = text.find(kEncryptLine);
  if (at == std::string::npos) return err("unsupported configuration encryption");
  auto box = b64decode(text.substr(at + std::strlen(kEncryptLine)));
  if (!box) return box.error();
  // Keeps the subtractions below from wrapping around. The least is 24 bytes of nonce and 16 of
  // authentication tag; an encrypted empty text has exactly these 40.
  if (box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return err("configuration data too short");
  unsigned char key[32];
  configKey(password, key);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box->data());
  const auto* sealed = nonce + crypto_secretbox_NONCEBYTES;
  size_t sealedLen = box->size() - crypto_secretbox_NONCEBYTES;
  std::string plain(sealedLen - crypto_secretbox_MACBYTES, '\0');
  int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), sealed,
                                      sealedLen, nonce, key);
  sodium_memzero(key, sizeof key);
  // The secretbox checks its tag before giving out text, and a wrong password and damaged data
  // fail alike, hence "most likely".
  if (rc != 0)
    return err("couldn't decrypt rclone.conf, most likely a wrong password in RCLONE_CONFIG_PASS");
  return plain;
}

Result<std::string> encryptConf(const std::string& plain, const std::string& password) {
  if (sodium_init() < 0) return err("couldn't start the encryption library");
  unsigned char key[32];
  configKey(password, key);
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A new random nonce for each call, since secretbox must not use one twice with the same key. It
  // also makes two saves of the same text differ.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key);
  sodium_memzero(key, sizeof key);
  return std::string(kEncryptedMarker) + "\n\n" + kEncryptLine + "\n" + b64encode(box) + "\n";
}

// ------------------------------------------------------------------------------------------------

ConfFileStore::LoadResult ConfFileStore::load(const std::string& pass, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing file, or a missing folder on the way to it, has its own result and leaves *why
    // untouched.
    if (errno == ENOENT || errno == ENOTDIR) return LoadResult::NotFound;
    *why = "open " + path + ": " + std::strerror(errno);
    return LoadResult::Failed;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Cleared before the form is known, so that a file now in plain text isn't encrypted by the next
  // save because of an earlier load.
  password.clear();
  if (isEncrypted(text)) {
    if (pass.empty()) {
      *why = "rclone.conf is encrypted and RCLONE_CONFIG_PASS isn't set";
      return LoadResult::Failed;
    }
    auto plain = decryptConf(text, pass);
    if (!plain) {
      *why = plain.error().message;
      return LoadResult::Failed;
    }
    text = std::move(*plain);
    password = pass;
  }
  auto parsed = ConfFile::parse(text);
  if (!parsed) {
    *why = parsed.error().message;
    return LoadResult::Failed;
  }
  // Replaced only after everything has succeeded; on Failed or NotFound data still holds what it
  // held before.
  data = std::move(*parsed);
  return LoadResult::Ok;
}

Status ConfFileStore::save() const {
  std::string bytes = data.serialise();
  if (!password.empty()) {
    auto enc = encryptConf(bytes, password);
    if (!enc) return enc.error();
    bytes = std::move(*enc);
  }
  // A symbolic link stays one: the file it points to is replaced.
  std::string target = path;
  // realpath fails for a file that doesn't exist yet, and path is then used as given. The buffer
  // it returns has to be freed.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // The temporary file goes beside the target, because rename can't cross file systems:
  // "/a/rclone.conf" gives "/a", "/rclone.conf" gives "/", and a bare name gives ".".
  std::string dir = ".";
  if (auto slash = target.rfind('/'); slash != std::string::npos)
    dir = slash == 0 ? "/" : target.substr(0, slash);
  std::string tmpl = dir + "/.rclone.conf-XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return err("save rclone.conf: " + std::string(std::strerror(errno)));
  std::string tmp = name.data();
  auto fail = [&](const char* op) {
    // The message is built first, since close and unlink may change errno.
    std::string e = std::string("save rclone.conf: ") + op + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return err(e);
  };
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    off += static_cast<size_t>(n);
  }
  // mkostemp creates the file with mode 0600, so wider rights come only once the contents are
  // complete. fchmod isn't subject to the umask.
  if (::fchmod(fd, mode) != 0) return fail("chmod");
  // The data has to reach the disk before the rename; otherwise a crash could leave the name on an
  // empty or partial file.
  if (::fsync(fd) != 0) return fail("sync");
  // Doesn't go through fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return err("save rclone.conf: close: " + std::string(std::strerror(errno)));
  }
  // The rename swaps the file in one step: a reader sees the old contents or the new, not a
  // mixture.
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    std::string e = std::strerror(errno);
    ::unlink(tmp.c_str());
    return err("save rclone.conf: rename: " + e);
  }
  return Status::success();
}

}  // namespace vfs::rcfg
