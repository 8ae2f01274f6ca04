// Property lists, binary ("bplist00") and XML, decoded into QVariant values. The input comes from
// other machines (inside .DS_Store files of remote folders), so the decoder trusts nothing:
// every offset, count and length is checked against the data before it is used, an object
// that contains itself is refused, nesting is limited, and every object of a binary list is
// decoded once (an object referenced many times is shared, never copied again), so the work
// and the memory stay proportional to the input.
//
// Values:
//   dictionary with text keys  QVariantMap          array, set        QVariantList
//   text                       QString              data              QByteArray
//   integer                    qlonglong (quint64 when above the signed range)
//   real                       double               boolean           bool
//   date                       QDateTime (UTC)      null (binary)     an invalid QVariant
//   dictionary with other keys PropertyList::OtherDictionary (so it is never taken for one
//                              with text keys)
//   keyed-archive reference    PropertyList::Uid
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariant>
#include <optional>

namespace vfsapp::PropertyList {

struct OtherDictionary {
  QVariantList keys;
  QVariantList values;
  bool operator==(const OtherDictionary&) const = default;
};

struct Uid {
  quint64 value = 0;
  bool operator==(const Uid&) const = default;
};

// The deepest nesting of arrays and dictionaries accepted.
inline constexpr int kMaxDepth = 64;
// The most entries all arrays, sets and dictionaries of one list may hold together. A folder's
// view settings hold a few dozen; a list past this is refused, so a 1 MiB list of a million
// one-byte references can't make a million values.
inline constexpr quint64 kMaxEntries = 65536;

// The value a binary or XML property list holds; none when the data is neither or is malformed.
std::optional<QVariant> decode(const QByteArray& data);

std::optional<QVariant> decodeBinary(const QByteArray& data);
std::optional<QVariant> decodeXml(const QByteArray& data);

}  // namespace vfsapp::PropertyList

Q_DECLARE_METATYPE(vfsapp::PropertyList::OtherDictionary)
Q_DECLARE_METATYPE(vfsapp::PropertyList::Uid)
