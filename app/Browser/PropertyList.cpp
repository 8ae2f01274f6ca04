/*
 * Decodes property lists, binary or XML, into QVariant values. decode() picks the form from the
 * first bytes; each form has a reader that is made for one run and descends recursively through
 * containers. Both readers limit nesting by kMaxDepth and container entries by kMaxEntries, and a
 * failure at any level gives none for the whole document, never a partial value. Binary objects
 * refer to each other by index, so that reader also remembers what it has decoded.
 */
#include "Browser/PropertyList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vfsapp::PropertyList {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr double kEpoch2001 = 978307200.0;

// Shifts to the 1970 epoch and rounds to the nearest millisecond: 0 becomes 978307200000 ms, the
// start of 2001 in UTC. The range test comes before the cast because converting NaN or an
// oversized double to an integer is undefined.
std::optional<QDateTime> dateFrom2001(double seconds) {
  // QDateTime holds milliseconds in 64 bits; keep well inside that (about ±292,000 years).
  if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e12) return std::nullopt;
  const double ms = std::floor((seconds + kEpoch2001) * 1000.0 + 0.5);
  return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
}

// The binary form: header "bplist00", objects, an offset table and a 32-byte trailer.
class Binary {
 public:
  // Borrows the bytes without copying, so the array must outlive the reader.
  explicit Binary(const QByteArray& data)
      : m_data(reinterpret_cast<const unsigned char*>(data.constData())),
        m_size(quint64(data.size())) {}

  // Checks the trailer's figures before anything is decoded; the later reads rely on these limits.
  std::optional<QVariant> run() {
    if (m_size < 8 + 32 || std::memcmp(m_data, "bplist00", 8) != 0) return std::nullopt;
    const unsigned char* trailer = m_data + m_size - 32;
    m_offsetSize = trailer[6];
    m_refSize = trailer[7];
    const quint64 count = be(trailer + 8, 8), top = be(trailer + 16, 8),
                  table = be(trailer + 24, 8);
    // Widths above 8 would not fit the 64-bit result of be(), and a zero reference size would
    // break the division in refs().
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8) return std::nullopt;
    const quint64 tableEnd = m_size - 32;
    // The table lies between the header and the trailer; objects lie before the table.
    if (count == 0 || top >= count || table < 8 || table > tableEnd) return std::nullopt;
    // Dividing avoids the overflow that count * m_offsetSize could have. With 10 bytes of table
    // and 2-byte offsets, at most 5 objects are accepted, so an index below the count has its
    // table entry inside the data.
    if (count > (tableEnd - table) / m_offsetSize) return std::nullopt;
    m_objectsEnd = table;
    m_table = table;
    m_count = count;
    return object(top, 0);
  }

 private:
  // Reads big-endian whatever the machine's byte order: 01 02 gives 258. The caller checks that
  // the bytes exist.
  static quint64 be(const unsigned char* p, int width) {
    quint64 v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
  }

  // The object's offset; none when it lies outside the objects' area.
  std::optional<quint64> offsetOf(quint64 index) const {
    // Needs an index below m_count, which object() checks first.
    const quint64 at = be(m_data + m_table + index * m_offsetSize, m_offsetSize);
    if (at < 8 || at >= m_objectsEnd) return std::nullopt;
    return at;
  }

  // Whether `width` bytes can be read at `at` (inside the objects' area).
  bool fits(quint64 at, quint64 width) const {
    // The first test keeps the subtraction from wrapping; adding at and width instead could
    // overflow.
    return at <= m_objectsEnd && width <= m_objectsEnd - at;
  }

  // The length in the marker's low nibble, or the integer object that follows it (0xF).
  std::optional<quint64> length(quint64& at, unsigned nibble) const {
    // Lengths 0 to 14 sit in the marker itself. In 5F 10 14 the nibble is 0xF, 10 announces a
    // one-byte integer and 14 gives length 20; `at` then moves past that integer to the contents.
    if (nibble != 0xF) return nibble;
    if (!fits(at, 1)) return std::nullopt;
    const unsigned marker = m_data[at];
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return std::nullopt;
    const quint64 width = quint64(1) << (marker & 0x0F);
    if (!fits(at + 1, width)) return std::nullopt;
    const quint64 n = be(m_data + at + 1, int(width));
    at += 1 + width;
    return n;
  }

  // Counts n more container entries; false past kMaxEntries.
  bool count(quint64 n) {
    // m_entries never exceeds the limit, so the subtraction can't wrap as a sum with a huge n
    // might.
    if (n > kMaxEntries - m_entries) return false;
    m_entries += n;
    return true;
  }

  // Decodes an object once and returns the stored value when it is referred to again, so heavy
  // sharing doesn't multiply the work. Leaves the object's height in m_lastHeight for the
  // container that asked for it.
  std::optional<QVariant> object(quint64 index, int depth) {
    if (index >= m_count) return std::nullopt;
    if (const auto met = m_met.constFind(index); met != m_met.constEnd()) {
      if (!met->done) return std::nullopt;  // contains itself
      // A shared object: its nesting counts again where it is met again.
      if (depth + met->height > kMaxDepth) return std::nullopt;
      m_lastHeight = met->height;
      return met->value;
    }
    // The unfinished mark goes in before parsing, so a reference back to this index from inside it
    // is recognised as a cycle.
    m_met.insert(index, Met{});
    // Scalars leave this at 0; containers overwrite it at the end of parse().
    m_lastHeight = 0;
    auto value = parse(index, depth);
    if (!value) return std::nullopt;
    m_met.insert(index, Met{*value, m_lastHeight, true});
    return value;
  }

  // Where n object references start (read one by one with ref(), never copied out); none when
  // they don't fit.
  std::optional<quint64> refs(quint64& at, quint64 n) const {
    // The division rules out an n whose product with the reference size would overflow.
    if (n > m_objectsEnd / m_refSize || !fits(at, n * m_refSize)) return std::nullopt;
    const quint64 start = at;
    at += n * m_refSize;
    return start;
  }
  quint64 ref(quint64 start, quint64 i) const {
    return be(m_data + start + i * m_refSize, m_refSize);
  }

  std::optional<QVariant> parse(quint64 index, int depth) {
    const auto start = offsetOf(index);
    if (!start) return std::nullopt;
    quint64 at = *start;
    const unsigned marker = m_data[at++];
    // The high half gives the type, the low half a size or count: 0xD2 is a dictionary of two
    // pairs.
    const unsigned kind = marker >> 4, nibble = marker & 0x0F;
    switch (kind) {
      case 0x0:
        if (marker == 0x08) return QVariant(false);
        if (marker == 0x09) return QVariant(true);
        // Null and fill bytes decode successfully to an invalid QVariant, which differs from the
        // empty optional of a failure.
        if (marker == 0x00 || marker == 0x0F) return QVariant();
        return std::nullopt;
      case 0x1: {
        if (nibble > 4) return std::nullopt;
        const quint64 width = quint64(1) << nibble;
        if (!fits(at, width)) return std::nullopt;
        if (width == 16) {
          // 128-bit: the value must fit 64 bits (the high half all zero, or all ones when
          // negative).
          const quint64 high = be(m_data + at, 8), low = be(m_data + at + 8, 8);
          if (high == 0)
            return low > quint64(std::numeric_limits<qint64>::max()) ? QVariant(low)
                                                                     : QVariant(qlonglong(low));
          if (high == ~quint64(0) && (low >> 63)) return QVariant(qlonglong(low));
          return std::nullopt;
        }
        // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
        return QVariant(qlonglong(be(m_data + at, int(width))));
      }
      case 0x2: {
        if (nibble == 2 && fits(at, 4)) {
          // The bits are assembled as an integer first and then copied, which settles byte order
          // and avoids reading a float through a mismatched pointer.
          const quint32 bits = quint32(be(m_data + at, 4));
          float f;
          std::memcpy(&f, &bits, 4);
          return QVariant(double(f));
        }
        if (nibble == 3 && fits(at, 8)) {
          const quint64 bits = be(m_data + at, 8);
          double d;
          std::memcpy(&d, &bits, 8);
          return QVariant(d);
        }
        return std::nullopt;
      }
      case 0x3: {
        if (marker != 0x33 || !fits(at, 8)) return std::nullopt;
        const quint64 bits = be(m_data + at, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        if (auto date = dateFrom2001(d)) return QVariant(*date);
        return std::nullopt;
      }
      case 0x4:
      case 0x5:
      case 0x6: {
        const auto n = length(at, nibble);
        if (!n) return std::nullopt;
        // For UTF-16 the length counts 16-bit units, so three units take six bytes. The test below
        // compares n itself as well, since the doubled value may have wrapped.
        const quint64 width = kind == 0x6 ? *n * 2 : *n;
        if ((kind == 0x6 && *n > m_objectsEnd) || !fits(at, width)) return std::nullopt;
        const char* p = reinterpret_cast<const char*>(m_data + at);
        if (kind == 0x4) return QVariant(QByteArray(p, qsizetype(width)));
        if (kind == 0x5) return QVariant(QString::fromLatin1(p, qsizetype(width)));
        QString text(qsizetype(*n), Qt::Uninitialized);
        for (quint64 i = 0; i < *n; ++i)
          text[qsizetype(i)] = QChar(char16_t(be(m_data + at + 2 * i, 2)));
        return QVariant(text);
      }
      case 0x8: {
        // Here the nibble is the width less one, not a power of two: 0x83 holds four bytes.
        const quint64 width = quint64(nibble) + 1;
        if (width > 8 || !fits(at, width)) return std::nullopt;
        return QVariant::fromValue(Uid{be(m_data + at, int(width))});
      }
      case 0xA:
      case 0xC:
      case 0xD: {
        if (depth >= kMaxDepth) return std::nullopt;
        const auto n = length(at, nibble);
        if (!n) return std::nullopt;
        // The entry count and the references are checked before reserve(), so a huge declared
        // length can't cause a huge allocation. A dictionary pair counts as one entry.
        if (!count(*n)) return std::nullopt;
        const auto keys = refs(at, *n);
        if (!keys) return std::nullopt;
        // Arrays and sets both become lists in stored order.
        if (kind != 0xD) {
          QVariantList list;
          list.reserve(qsizetype(*n));
          int height = 0;
          for (quint64 i = 0; i < *n; ++i) {
            auto v = object(ref(*keys, i), depth + 1);
            if (!v) return std::nullopt;
            // Must be read right after the child is decoded, because the next object() call
            // overwrites it.
            height = std::max(height, m_lastHeight);
            list.append(*v);
          }
          // An empty container has height 1, one holding only empty containers 2.
          m_lastHeight = height + 1;
          return QVariant(list);
        }
        // A dictionary stores its key references first, then its value references in the same
        // order.
        const auto values = refs(at, *n);
        if (!values) return std::nullopt;
        OtherDictionary pairs;
        bool textKeys = true;
        int height = 0;
        for (quint64 i = 0; i < *n; ++i) {
          auto k = object(ref(*keys, i), depth + 1);
          if (!k) return std::nullopt;
          height = std::max(height, m_lastHeight);
          auto v = object(ref(*values, i), depth + 1);
          if (!v) return std::nullopt;
          height = std::max(height, m_lastHeight);
          textKeys = textKeys && k->typeId() == QMetaType::QString;
          pairs.keys.append(*k);
          pairs.values.append(*v);
        }
        m_lastHeight = height + 1;
        // One key that isn't a string is enough to return the pairs as OtherDictionary, in stored
        // order. Otherwise the result is a map sorted by key, where a repeated key keeps its last
        // value; an empty dictionary gives an empty map.
        if (!textKeys) return QVariant::fromValue(pairs);
        QVariantMap map;
        for (qsizetype i = 0; i < pairs.keys.size(); ++i)
          map.insert(pairs.keys[i].toString(), pairs.values[i]);
        return QVariant(map);
      }
      default:
        return std::nullopt;
    }
  }

  const unsigned char* m_data;
  quint64 m_size;
  int m_offsetSize = 0, m_refSize = 0;
  quint64 m_objectsEnd = 0, m_table = 0, m_count = 0;
  // The objects met so far, by index: kept for what is decoded, never for the declared count
  // (a small list may declare a million objects and use one).
  struct Met {
    QVariant value;
    int height = 0;     // nesting of containers inside the object (0 for a scalar)
    bool done = false;  // false while it is being decoded
  };
  QHash<quint64, Met> m_met;
  int m_lastHeight = 0;   // the height of the object decoded last
  quint64 m_entries = 0;  // container entries decoded so far
};

// The XML form: <plist version="1.0"> holding one value.
class Xml {
 public:
  explicit Xml(const QByteArray& data) : m_xml(data) {}

  std::optional<QVariant> run() {
    if (!next() || m_xml.name() != QLatin1String("plist")) return std::nullopt;
    // An empty plist element has no value and is refused.
    if (!next()) return std::nullopt;
    auto value = parse(0);
    if (!value) return std::nullopt;
    // Only the closing </plist> may follow.
    while (!m_xml.atEnd()) {
      const auto token = m_xml.readNext();
      if (token == QXmlStreamReader::StartElement) return std::nullopt;
      if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) return std::nullopt;
    }
    // The loop also ends on a parse error, so truncated or malformed XML is told from a proper end
    // only here.
    if (m_xml.hasError()) return std::nullopt;
    return value;
  }

 private:
  // Moves to the next start element; false at an end element, the end or an error.
  bool next() {
    while (!m_xml.atEnd()) {
      const auto token = m_xml.readNext();
      if (token == QXmlStreamReader::StartElement) return true;
      if (token == QXmlStreamReader::EndElement) return false;
      // White space, comments and the document type are skipped, but other text between elements
      // stops the search.
      if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) return false;
    }
    return false;
  }

  std::optional<QString> text() {
    const QString t = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (m_xml.hasError()) return std::nullopt;
    return t;
  }

  // Expects the reader on a value's start element and leaves it on the matching end element, so
  // the next call of next() finds the following sibling or the container's end.
  std::optional<QVariant> parse(int depth) {
    const auto name = m_xml.name();
    if (name == QLatin1String("dict") || name == QLatin1String("array")) {
      if (depth >= kMaxDepth) return std::nullopt;
      const bool dict = name == QLatin1String("dict");
      QVariantMap map;
      QVariantList list;
      while (next()) {
        QString key;
        if (dict) {
          if (m_xml.name() != QLatin1String("key")) return std::nullopt;
          const auto k = text();
          // A key with no element after it is refused.
          if (!k || !next()) return std::nullopt;
          key = *k;
        }
        if (++m_entries > kMaxEntries) return std::nullopt;
        auto v = parse(depth + 1);
        if (!v) return std::nullopt;
        if (dict)
          map.insert(key, *v);
        else
          list.append(*v);
      }
      // next() also returns false on stray text or an error; only the container's own end tag
      // counts as a proper finish.
      if (m_xml.hasError() || !m_xml.isEndElement()) return std::nullopt;
      return dict ? QVariant(map) : QVariant(list);
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
      const bool value = name == QLatin1String("true");
      const auto t = text();
      if (!t || !t->trimmed().isEmpty()) return std::nullopt;
      return QVariant(value);
    }
    // Copied because name() is a view into the reader, which text() moves on.
    const QString kind = name.toString();
    const auto t = text();
    if (!t) return std::nullopt;
    if (kind == QLatin1String("string")) return QVariant(*t);
    if (kind == QLatin1String("integer")) {
      bool ok = false;
      const qlonglong v = t->trimmed().toLongLong(&ok);
      if (ok) return QVariant(v);
      // Reached for values above the signed range, such as 18446744073709551615, which then come
      // back unsigned.
      const qulonglong u = t->trimmed().toULongLong(&ok);
      if (ok) return QVariant(u);
      return std::nullopt;
    }
    if (kind == QLatin1String("real")) {
      bool ok = false;
      const double v = t->trimmed().toDouble(&ok);
      return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    if (kind == QLatin1String("date")) {
      const QDateTime d = QDateTime::fromString(t->trimmed(), Qt::ISODate);
      return d.isValid() ? std::optional<QVariant>(QVariant(d.toUTC())) : std::nullopt;
    }
    if (kind == QLatin1String("data")) {
      QByteArray compact;
      // Drops the line breaks and indentation that strict decoding would reject. Characters beyond
      // ASCII become '!', which isn't in the base64 alphabet and makes decoding fail; a plain cast
      // could turn U+0141 into a valid 'A'.
      for (QChar c : *t)
        if (!c.isSpace()) compact.append(char(c.unicode() < 128 ? c.unicode() : '!'));
      auto decoded =
          QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return std::nullopt;
      return QVariant(*decoded);
    }
    return std::nullopt;
  }

  QXmlStreamReader m_xml;
  quint64 m_entries = 0;  // container entries read so far
};

}  // namespace

std::optional<QVariant> decodeBinary(const QByteArray& data) { return Binary(data).run(); }

std::optional<QVariant> decodeXml(const QByteArray& data) { return Xml(data).run(); }

std::optional<QVariant> decode(const QByteArray& data) {
  // Data with this prefix is never tried as XML, even when the binary reader refuses it.
  if (data.startsWith("bplist")) return decodeBinary(data);
  // XML, possibly after a byte-order mark and white space.
  qsizetype at = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (at < data.size() &&
         (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n'))
    ++at;
  // Only peeks past the mark and white space; the XML reader gets the data whole. Empty or blank
  // input yields no character here and so gives none.
  if (data.mid(at, 1) == "<") return decodeXml(data);
  return std::nullopt;
}

}  // namespace vfsapp::PropertyList
