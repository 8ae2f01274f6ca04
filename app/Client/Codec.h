// Decoding and encoding of the engine's records, strictly:
// - a member's JSON key is its name, matched with case;
// - a required member must be present and not null; a std::optional member may be missing or
//   null (both give none) but, when present, must hold a valid value;
// - keys a record doesn't declare are ignored; the first failure fails the whole value;
// - integers must be whole numbers within their width; times are RFC 3339 (Rfc3339::parse);
// - encoding writes keys in declaration order, required members always, optional ones only
//   when present (never as null); times as UTC whole seconds with "Z".
//
// A record declares its members once, for every direction:
//
//   struct Location {
//     QString connection, path;
//     static void members(auto& self, auto& v) { v("connection", self.connection); v("path",
//     self.path); }
//   };
//
// JSON is nlohmann::ordered_json: it keeps key order and 64-bit integers exactly.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "Client/Timestamp.h"

namespace vfsapp {

using Json = nlohmann::ordered_json;
using StringMap = QMap<QString, QString>;

// A value that doesn't fit its record. what() is the description shown to the user.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace codec {

// A type with a static member template members(self, visitor) listing its members.
template <class T>
concept Record = requires(T& t, int& visitor) {
  T::members(t, visitor);
};

[[noreturn]] void fail(const QString& path, const QString& reason);

QString toQString(const std::string& s);
std::string toStd(const QString& s);

// ---- decoding -------------------------------------------------------------------------------

void read(const Json& j, QString& out, const QString& path);
void read(const Json& j, bool& out, const QString& path);
void read(const Json& j, qint64& out, const QString& path);
void read(const Json& j, qint32& out, const QString& path);
void read(const Json& j, double& out, const QString& path);
void read(const Json& j, Timestamp& out, const QString& path);
void read(const Json& j, StringMap& out, const QString& path);
void read(const Json& j, QStringList& out, const QString& path);

template <class T>
void read(const Json& j, QList<T>& out, const QString& path);
template <class T>
void read(const Json& j, QMap<QString, T>& out, const QString& path);
template <class T>
void read(const Json& j, std::optional<T>& out, const QString& path);
template <Record T>
void read(const Json& j, T& out, const QString& path);

// Visits the members of a record while reading one JSON object.
class Reader {
 public:
  Reader(const Json& object, const QString& path) : m_object(object), m_path(path) {}

  template <class T>
  void operator()(const char* key, T& member) {
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null()) fail(sub(key), QStringLiteral("is missing"));
    read(*it, member, sub(key));
  }
  template <class T>
  void operator()(const char* key, std::optional<T>& member) {
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null()) {
      member.reset();
      return;
    }
    T value{};
    read(*it, value, sub(key));
    member = std::move(value);
  }

 private:
  QString sub(const char* key) const {
    return m_path.isEmpty() ? QString::fromUtf8(key)
                            : m_path + QLatin1Char('.') + QString::fromUtf8(key);
  }
  const Json& m_object;
  QString m_path;
};

template <class T>
void read(const Json& j, QList<T>& out, const QString& path) {
  if (!j.is_array()) fail(path, QStringLiteral("must be a list"));
  QList<T> list;
  list.reserve(qsizetype(j.size()));
  for (size_t i = 0; i < j.size(); ++i) {
    T value{};
    read(j[i], value, path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    list.append(std::move(value));
  }
  out = std::move(list);
}

template <class T>
void read(const Json& j, QMap<QString, T>& out, const QString& path) {
  if (!j.is_object()) fail(path, QStringLiteral("must be an object"));
  QMap<QString, T> map;
  for (auto it = j.begin(); it != j.end(); ++it) {
    T value{};
    read(it.value(), value, path + QLatin1Char('.') + toQString(it.key()));
    map.insert(toQString(it.key()), std::move(value));
  }
  out = std::move(map);
}

template <class T>
void read(const Json& j, std::optional<T>& out, const QString& path) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  T value{};
  read(j, value, path);
  out = std::move(value);
}

template <Record T>
void read(const Json& j, T& out, const QString& path) {
  if (!j.is_object()) fail(path, QStringLiteral("must be an object"));
  T value{};
  Reader reader(j, path);
  T::members(value, reader);
  // A record may tidy itself once read whole (a listing shares the texts its entries repeat).
  if constexpr (requires { value.decoded(); }) value.decoded();
  out = std::move(value);
}

// Decodes a whole value (a record, a list, an optional record: null gives none).
template <class T>
T decode(const Json& j, const QString& path = {}) {
  T value{};
  read(j, value, path);
  return value;
}

// ---- encoding -------------------------------------------------------------------------------

Json write(const QString& v);
Json write(bool v);
Json write(qint64 v);
Json write(qint32 v);
Json write(double v);
Json write(const Timestamp& v);
Json write(const StringMap& v);
Json write(const QStringList& v);

template <class T>
Json write(const QList<T>& v);
template <class T>
Json write(const QMap<QString, T>& v);
template <class T>
Json write(const std::optional<T>& v);
template <Record T>
Json write(const T& v);

// Visits the members of a record while writing one JSON object.
class Writer {
 public:
  explicit Writer(Json& object) : m_object(object) {}
  template <class T>
  void operator()(const char* key, const T& member) {
    m_object[key] = write(member);
  }
  template <class T>
  void operator()(const char* key, const std::optional<T>& member) {
    if (member) m_object[key] = write(*member);
  }

 private:
  Json& m_object;
};

template <class T>
Json write(const QList<T>& v) {
  Json a = Json::array();
  for (const T& e : v) a.push_back(write(e));
  return a;
}

template <class T>
Json write(const QMap<QString, T>& v) {
  Json o = Json::object();
  for (auto it = v.begin(); it != v.end(); ++it) o[toStd(it.key())] = write(it.value());
  return o;
}

template <class T>
Json write(const std::optional<T>& v) {
  return v ? write(*v) : Json(nullptr);
}

template <Record T>
Json write(const T& v) {
  Json o = Json::object();
  Writer writer(o);
  T::members(v, writer);
  return o;
}

template <class T>
Json encode(const T& v) {
  return write(v);
}

// ---- hashing --------------------------------------------------------------------------------

// Hashes every member in declaration order; an optional adds a presence flag, a list its count.
class Hasher {
 public:
  explicit Hasher(size_t seed) : m_seed(seed) {}
  template <class T>
  void operator()(const char*, const T& member) {
    add(member);
  }
  size_t result() const { return m_seed; }

  template <class T>
  void add(const T& v) {
    if constexpr (Record<T>) {
      T::members(v, *this);
    } else {
      m_seed = qHashMulti(m_seed, v);
    }
  }
  template <class T>
  void add(const std::optional<T>& v) {
    m_seed = qHashMulti(m_seed, v.has_value());
    if (v) add(*v);
  }
  template <class T>
  void add(const QList<T>& v) {
    m_seed = qHashMulti(m_seed, v.size());
    for (const T& e : v) add(e);
  }
  template <class T>
  void add(const QMap<QString, T>& v) {
    m_seed = qHashMulti(m_seed, v.size());
    for (auto it = v.begin(); it != v.end(); ++it) {
      m_seed = qHashMulti(m_seed, it.key());
      add(it.value());
    }
  }

 private:
  size_t m_seed;
};

template <class T>
size_t hashRecord(const T& v, size_t seed) {
  Hasher h(seed);
  h.add(v);
  return h.result();
}

}  // namespace codec
}  // namespace vfsapp
