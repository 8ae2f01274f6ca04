#include "Client/ListDecoder.h"

// simdjson.h calls these without declaring them; the system's <strings.h> is hidden here behind
// the engine's own strings.h on the include path.
extern "C" {
int strcasecmp(const char* a, const char* b) noexcept;
int strncasecmp(const char* a, const char* b, size_t n) noexcept;
}
// clang-format off
#include <simdjson.h>
// clang-format on

#include <QHash>
#include <algorithm>
#include <string_view>

#include "Client/Rfc3339.h"

namespace vfsapp {

static_assert(ListDecoder::kPadding >= qsizetype(simdjson::SIMDJSON_PADDING));

namespace {

namespace od = simdjson::ondemand;
using simdjson::SUCCESS;

// Anything that isn't the plain road ends the read: the line goes the general way.
struct NotPlain {};

template <class T>
T take(simdjson::simdjson_result<T>&& result) {
  T value{};
  if (std::move(result).get(value) != SUCCESS) throw NotPlain{};
  return value;
}

QString text(od::value value) {
  const std::string_view s = take(value.get_string());
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isNull(od::value& value) { return take(value.is_null()); }

// The general codec reads every value of a line, also those no record wants: a value that isn't
// valid JSON fails the line there. So a value skipped here is still read through to its end.
void walk(od::value value, int depth) {
  if (depth > 256) throw NotPlain{};
  switch (take(value.type())) {
    case od::json_type::object:
      for (auto member : take(value.get_object())) {
        od::field field = take(std::move(member));
        (void)take(field.unescaped_key());
        walk(field.value(), depth + 1);
      }
      return;
    case od::json_type::array:
      for (auto element : take(value.get_array())) walk(take(std::move(element)), depth + 1);
      return;
    case od::json_type::string:
      (void)take(value.get_string());
      return;
    case od::json_type::number:
      (void)take(value.get_number());
      return;
    case od::json_type::boolean:
      (void)take(value.get_bool());
      return;
    case od::json_type::null:
      if (!isNull(value)) throw NotPlain{};
      return;
  }
  throw NotPlain{};
}

// Each known key once: a repeated key goes the general way.
void once(unsigned& seen, unsigned bit) {
  if (seen & bit) throw NotPlain{};
  seen |= bit;
}

// One text per type of a listing: a folder of 100,000 files has a handful of types.
class SharedTexts {
 public:
  QString get(std::string_view s) {
    const QByteArray key = QByteArray::fromRawData(s.data(), qsizetype(s.size()));
    const auto it = m_texts.constFind(key);
    if (it != m_texts.constEnd()) return *it;
    const QString value = QString::fromUtf8(key);
    m_texts.insert(QByteArray(s.data(), qsizetype(s.size())), value);
    return value;
  }

 private:
  QHash<QByteArray, QString> m_texts;
};

Timestamp time(od::value value) {
  const std::string_view s = take(value.get_string());
  // RFC 3339 texts are short and ASCII; anything else goes the general way (which says why).
  char16_t wide[64];
  if (s.size() > std::size(wide)) throw NotPlain{};
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) throw NotPlain{};
    wide[i] = char16_t(s[i]);
  }
  const auto t = Rfc3339::parse(QStringView(wide, qsizetype(s.size())));
  if (!t) throw NotPlain{};
  return *t;
}

Entry entry(od::value value, SharedTexts& types) {
  enum : unsigned {
    kName = 1,
    kPath = 2,
    kIsDir = 4,
    kIsBucket = 8,
    kSize = 16,
    kModTime = 32,
    kMimeType = 64,
    kRequired = kName | kPath | kIsDir | kSize
  };
  Entry e;
  unsigned seen = 0;
  for (auto member : take(value.get_object())) {
    od::field field = take(std::move(member));
    const std::string_view key = take(field.unescaped_key());
    od::value v = field.value();
    if (key == "name") {
      once(seen, kName);
      e.name = text(v);
    } else if (key == "path") {
      once(seen, kPath);
      e.path = text(v);
    } else if (key == "isDir") {
      once(seen, kIsDir);
      e.isDir = take(v.get_bool());
    } else if (key == "size") {
      once(seen, kSize);
      e.size = take(v.get_int64());
    } else if (key == "isBucket") {
      once(seen, kIsBucket);
      if (!isNull(v)) e.isBucket = take(v.get_bool());
    } else if (key == "modTime") {
      once(seen, kModTime);
      if (!isNull(v)) e.modTime = time(v);
    } else if (key == "mimeType") {
      once(seen, kMimeType);
      if (!isNull(v)) e.mimeType = types.get(take(v.get_string()));
    } else {
      walk(v, 1);
    }
  }
  if ((seen & kRequired) != kRequired) throw NotPlain{};
  return e;
}

Features features(od::value value) {
  static constexpr std::string_view kKeys[] = {
      "publicLink", "serverSideCopy", "serverSideMove", "bucketBased", "s3", "about"};
  Features f;
  bool* const targets[] = {&f.publicLink, &f.serverSideCopy, &f.serverSideMove, &f.bucketBased,
                           &f.s3,         &f.about};
  unsigned seen = 0;
  for (auto member : take(value.get_object())) {
    od::field field = take(std::move(member));
    const std::string_view key = take(field.unescaped_key());
    od::value v = field.value();
    const auto known = std::find(std::begin(kKeys), std::end(kKeys), key);
    if (known == std::end(kKeys)) {
      walk(v, 1);
      continue;
    }
    const auto index = known - std::begin(kKeys);
    once(seen, 1u << index);
    *targets[index] = take(v.get_bool());
  }
  if (seen != 0x3f) throw NotPlain{};
  return f;
}

Listing listing(od::value value) {
  enum : unsigned { kConnection = 1, kPath = 2, kEntries = 4, kFeatures = 8 };
  Listing l;
  unsigned seen = 0;
  SharedTexts types;
  for (auto member : take(value.get_object())) {
    od::field field = take(std::move(member));
    const std::string_view key = take(field.unescaped_key());
    od::value v = field.value();
    if (key == "connection") {
      once(seen, kConnection);
      l.connection = text(v);
    } else if (key == "path") {
      once(seen, kPath);
      l.path = text(v);
    } else if (key == "entries") {
      once(seen, kEntries);
      od::array entries = take(v.get_array());
      for (auto element : entries) l.entries.append(entry(take(std::move(element)), types));
    } else if (key == "features") {
      once(seen, kFeatures);
      l.features = features(v);
    } else {
      walk(v, 1);
    }
  }
  if (seen != 0xf) throw NotPlain{};
  return l;
}

ListDecoder::Outcome reply(od::document& doc, qint64 id, Listing& out) {
  enum : unsigned { kId = 1, kResult = 2, kError = 4, kEvent = 8 };
  unsigned seen = 0;
  bool null = false;
  std::optional<Listing> decoded;
  od::object top = take(doc.get_object());
  for (auto member : top) {
    od::field field = take(std::move(member));
    const std::string_view key = take(field.unescaped_key());
    od::value v = field.value();
    if (key == "id") {
      once(seen, kId);
      if (take(v.get_int64()) != id) throw NotPlain{};
    } else if (key == "result") {
      once(seen, kResult);
      if (isNull(v))
        null = true;
      else
        decoded = listing(v);
    } else if (key == "error" || key == "event") {
      // Only as null: an error or an event is read the general way.
      once(seen, key == "error" ? kError : kEvent);
      if (!isNull(v)) throw NotPlain{};
    } else {
      walk(v, 1);
    }
  }
  if (!(seen & kId) || !(seen & kResult)) throw NotPlain{};
  // Nothing may follow the reply on its line: past the end, there is no location.
  const char* rest = nullptr;
  if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) throw NotPlain{};
  if (null) return ListDecoder::Outcome::Null;
  out = std::move(*decoded);
  return ListDecoder::Outcome::Decoded;
}

}  // namespace

ListDecoder::Outcome ListDecoder::decodeReply(const QByteArray& line, qint64 id, Listing& out) {
  if (line.capacity() - line.size() < kPadding) return decodeReplyCopy(line, id, out);
  // One parser per decode: its buffers are as large as the line and go with it.
  od::parser parser;
  try {
    od::document doc = take(parser.iterate(simdjson::padded_string_view(
        line.constData(), size_t(line.size()), size_t(line.capacity()))));
    return reply(doc, id, out);
  } catch (const NotPlain&) {
    return Outcome::Other;
  }
}

ListDecoder::Outcome ListDecoder::decodeReplyCopy(const QByteArray& line, qint64 id, Listing& out) {
  QByteArray padded;
  padded.reserve(line.size() + kPadding);
  padded.append(line);
  return decodeReply(padded, id, out);
}

}  // namespace vfsapp
