#include "store/connections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/random.h>

#include <glib.h>
#include <openssl/rand.h>

#include "paths/paths.h"
#include "store/files.h"
#include "store/secrets.h"

namespace vfs::store {

namespace {

// Appends the UTF-8 encoding of a code point.
void appendRune(std::string& out, gunichar r) {
  char buf[6];
  int n = g_unichar_to_utf8(r, buf);
  out.append(buf, static_cast<size_t>(n));
}

// Walks s rune by rune; an invalid byte is reported as a rune of -1 and width 1.
template <class Fn>
void eachRune(const std::string& s, Fn&& fn) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    gunichar r = g_utf8_get_char_validated(p, end - p);
    if (r == static_cast<gunichar>(-1) || r == static_cast<gunichar>(-2)) {
      fn(static_cast<gunichar>(-1), p, 1);
      p++;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    fn(r, p, static_cast<size_t>(next - p));
    p = next;
  }
}

// Lower case rune by rune (simple case mapping); invalid bytes become U+FFFD.
std::string lower(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  eachRune(s, [&](gunichar r, const char*, size_t) {
    if (r == static_cast<gunichar>(-1)) r = 0xFFFD;
    if (r < 0x80) {
      out += static_cast<char>(r >= 'A' && r <= 'Z' ? r + ('a' - 'A') : r);
    } else {
      appendRune(out, g_unichar_tolower(r));
    }
  });
  return out;
}

bool isSpaceRune(gunichar r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      return r > 0xFF && g_unichar_isspace(r);
  }
}

// True when s is empty after trimming white space at both ends.
bool blank(const std::string& s) {
  bool onlySpace = true;
  eachRune(s, [&](gunichar r, const char*, size_t) {
    if (r == static_cast<gunichar>(-1) || !isSpaceRune(r)) onlySpace = false;
  });
  return onlySpace;
}

// Letters, marks, numbers, punctuation, symbols and the ASCII space print as they are.
bool printable(gunichar r) {
  if (r == ' ') return true;
  switch (g_unichar_type(r)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

Error noConnection(const std::string& id) { return err("no connection " + quote(id)); }

Json timeJson(SysTime t) { return formatUTC(t); }

}  // namespace

void decodeTime(Decoder& d, const char* key, SysTime& out) {
  std::string text;
  d.get(key, text);
  if (!d.ok() || text.empty()) return;
  auto t = parseRFC3339(text);
  if (!t) {
    d.reject(key, "parsing time " + quote(text) + ": not an RFC 3339 time");
    return;
  }
  out = *t;
}

namespace {

// The file: {"connections": [...]} in first-saved order.
struct File {
  std::vector<Connection> connections;
};

Status readFile(File& f) { return readList(paths::connections(), "connections", f.connections); }

Status writeFile(const File& f) {
  return writeList(paths::connections(), "connections", f.connections);
}

}  // namespace

Json toJson(const Connection& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["preset"] = c.preset;
  j["backend"] = c.backend;
  if (!c.options.empty()) {
    Json o = Json::object();
    for (const auto& [k, v] : c.options) o[k] = v;  // std::map: ascending byte order
    j["options"] = std::move(o);
  }
  if (c.secrets && !c.secrets->empty()) j["secrets"] = *c.secrets;
  if (!c.root.empty()) j["root"] = c.root;
  j["createdAt"] = timeJson(c.createdAt);
  j["updatedAt"] = timeJson(c.updatedAt);
  return j;
}

void decode(Decoder& d, Connection& c) {
  d.get("id", c.id).get("name", c.name).get("preset", c.preset).get("backend", c.backend);
  d.get("options", c.options);
  std::optional<Json> secrets;
  d.raw("secrets", secrets);
  if (secrets && !secrets->is_null()) {
    std::vector<std::string> keys;
    d.get("secrets", keys);
    if (d.ok()) c.secrets = std::move(keys);
  }
  d.get("root", c.root);
  decodeTime(d, "createdAt", c.createdAt);
  decodeTime(d, "updatedAt", c.updatedAt);
}

std::string newID() {
  unsigned char b[6];
  if (RAND_bytes(b, sizeof b) != 1) {
    // OpenSSL's generator is seeded from the kernel; ask the kernel directly when it fails.
    size_t got = 0;
    while (got < sizeof b) {
      ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
      if (n <= 0) std::abort();  // no random source at all: an id must never be guessable
      got += static_cast<size_t>(n);
    }
  }
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char x : b) {
    id += hex[x >> 4];
    id += hex[x & 0xF];
  }
  return id;
}

std::string quote(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  eachRune(s, [&](gunichar r, const char* p, size_t) {
    auto byteEscape = [&](unsigned char b) {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 0xF];
    };
    if (r == static_cast<gunichar>(-1)) return byteEscape(static_cast<unsigned char>(*p));
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
      return;
    }
    if (printable(r)) return appendRune(out, r);
    switch (r) {
      case '\a':
        out += "\\a";
        return;
      case '\b':
        out += "\\b";
        return;
      case '\f':
        out += "\\f";
        return;
      case '\n':
        out += "\\n";
        return;
      case '\r':
        out += "\\r";
        return;
      case '\t':
        out += "\\t";
        return;
      case '\v':
        out += "\\v";
        return;
      default:
        break;
    }
    if (r < ' ' || r == 0x7F) return byteEscape(static_cast<unsigned char>(r));
    int digits = r < 0x10000 ? 4 : 8;
    out += r < 0x10000 ? "\\u" : "\\U";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(r >> shift) & 0xF];
  });
  out += '"';
  return out;
}

std::string lowerName(const std::string& s) { return lower(s); }
bool blankName(const std::string& s) { return blank(s); }

namespace {

Result<std::vector<Connection>> readConnections() {
  File f;
  auto s = readFile(f);
  if (!s) return s.error().wrap("read connections");
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(f.connections.size());
  for (size_t i = 0; i < f.connections.size(); i++)
    keys.emplace_back(lower(f.connections[i].name), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Connection> out;
  out.reserve(keys.size());
  for (const auto& k : keys) out.push_back(std::move(f.connections[k.second]));
  return out;
}

// The reading of this thread's scope.
struct ScopedReading {
  int depth = 0;
  std::optional<std::vector<Connection>> list;
};
thread_local ScopedReading scoped;

// Ends with a change saved (or tried): the scope reads afresh.
struct Changing {
  ~Changing() { scoped.list.reset(); }
};

}  // namespace

ConnectionsScope::ConnectionsScope() { scoped.depth++; }

ConnectionsScope::~ConnectionsScope() {
  if (--scoped.depth == 0) scoped.list.reset();
}

Result<std::vector<Connection>> connections() {
  if (scoped.depth == 0) return readConnections();
  if (!scoped.list) {
    auto list = readConnections();
    if (!list) return list.error();
    scoped.list = std::move(*list);
  }
  return *scoped.list;
}

Result<Connection> getConnection(const std::string& id) {
  auto list = connections();
  if (!list) return list.error();
  for (auto& c : *list)
    if (c.id == id) return std::move(c);
  return noConnection(id);
}

Result<Connection> saveConnection(Connection c, const std::map<std::string, std::string>& secrets) {
  Changing changing;
  Status s = withLock([&]() -> Status {
    File f;
    VFS_TRY(readFile(f));
    SysTime now = std::chrono::system_clock::now();
    std::optional<size_t> at;
    if (!c.id.empty()) {
      for (size_t i = 0; i < f.connections.size() && !at; i++)
        if (f.connections[i].id == c.id) at = i;
      if (!at) return noConnection(c.id);
      const Connection& old = f.connections[*at];
      c.createdAt = old.createdAt;
      if (!c.secrets) c.secrets = old.secrets;
    } else {
      c.id = newID();
      c.createdAt = now;
    }
    c.updatedAt = now;
    if (blank(c.name)) return err("a connection needs a name");

    std::set<std::string> keys;
    if (c.secrets) keys.insert(c.secrets->begin(), c.secrets->end());
    for (const auto& [key, value] : secrets) {
      std::string account = secretAccount(c.id, key);
      if (!value.empty()) {
        VFS_TRY(keychainSet(account, "VantrelFS: " + c.name + " (" + key + ")", value));
        keys.insert(key);
      } else {
        VFS_TRY(keychainDelete(account));
        keys.erase(key);
      }
    }
    if (keys.empty()) {
      c.secrets.reset();
    } else {
      c.secrets = std::vector<std::string>(keys.begin(), keys.end());
    }
    for (const auto& key : keys) c.options.erase(key);

    if (at) {
      f.connections[*at] = c;
    } else {
      f.connections.push_back(c);
    }
    return writeFile(f);
  });
  if (!s) return s.error();
  return c;
}

Status deleteConnection(const std::string& id) {
  Changing changing;
  return withLock([&]() -> Status {
    File f;
    VFS_TRY(readFile(f));
    std::set<std::string> keys;
    File kept;
    for (auto& c : f.connections) {
      if (c.id != id) {
        kept.connections.push_back(std::move(c));
      } else if (c.secrets) {
        keys.insert(c.secrets->begin(), c.secrets->end());
      }
    }
    if (kept.connections.size() == f.connections.size()) return noConnection(id);
    // The items go only once the file no longer names them: a failed write keeps the
    // connection whole instead of leaving it without its secrets.
    VFS_TRY(writeFile(kept));
    for (const auto& key : keys) (void)keychainDelete(secretAccount(id, key));
    return Status::success();
  });
}

Status setOption(const std::string& id, const std::string& key, const std::string& value) {
  Changing changing;
  return withLock([&]() -> Status {
    File f;
    VFS_TRY(readFile(f));
    for (auto& c : f.connections) {
      if (c.id != id) continue;
      c.options[key] = value;
      return writeFile(f);
    }
    return noConnection(id);
  });
}

}  // namespace vfs::store
