#include "Browser/DsStore.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

#include "Browser/PropertyList.h"

namespace vfsapp::DsStore {

namespace {

constexpr quint32 kMaxBlocks = 65535;
constexpr quint32 kMaxTocEntries = 4095;
constexpr quint32 kMaxRecords = 65535;
constexpr quint32 kMaxNameUnits = 4095;
constexpr int kMaxDepth = 31;  // the root is depth 0: at most 32 levels

struct Bad {};

// A cursor over the file's bytes; every read checks what is left and throws Bad otherwise
// (caught at the top of records(); nothing escapes this file). Readers of tree nodes share a
// budget: together they may read at most as many bytes as the file holds.
class Reader {
 public:
  Reader(const QByteArray& data, qint64 position, qint64* budget = nullptr)
      : m_data(data), m_position(position), m_budget(budget) {}

  quint8 u8() { return quint8(*take(1)); }
  quint32 u32() {
    const auto* p = reinterpret_cast<const unsigned char*>(take(4));
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
  }
  QByteArray bytes(qint64 count) { return QByteArray(take(count), qsizetype(count)); }
  void skip(qint64 count) { take(count); }
  QString fourCC() { return QString::fromUtf8(take(4), 4); }
  void advance(qint64 count) { m_position += count; }  // moves on without reading

  // UTF-16 big-endian text of `units` code units; text that isn't valid UTF-16 (an unpaired
  // surrogate) becomes the empty text.
  QString utf16(qint64 units) {
    if (units < 0 || units > (std::numeric_limits<qint64>::max() / 2)) throw Bad{};
    const auto* p = reinterpret_cast<const unsigned char*>(take(units * 2));
    QString text(qsizetype(units), Qt::Uninitialized);
    for (qint64 i = 0; i < units; ++i)
      text[qsizetype(i)] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ++i;
        continue;
      }
      if (c.isSurrogate()) return QString();
    }
    return text;
  }

 private:
  const char* take(qint64 count) {
    if (count < 0 || m_position < 0 || m_position > m_data.size() ||
        count > m_data.size() - m_position)
      throw Bad{};
    if (m_budget) {
      if (count > *m_budget) throw Bad{};
      *m_budget -= count;
    }
    const char* p = m_data.constData() + m_position;
    m_position += count;
    return p;
  }

  const QByteArray& m_data;
  qint64 m_position;
  qint64* m_budget;
};

// The longest run of characters with a non-zero canonical combining class (marks that attach
// to what precedes them), stopping once it passes `limit`.
qsizetype longestMarkRun(const QString& text, qsizetype limit) {
  qsizetype longest = 0, run = 0;
  for (qsizetype i = 0; i < text.size() && longest <= limit; ++i) {
    char32_t c = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    run = QChar::combiningClass(c) != 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

class Tree {
 public:
  Tree(const QByteArray& data, const QString& name)
      : m_data(data),
        m_name(name.normalized(QString::NormalizationForm_C)),
        m_markRun(longestMarkRun(name.normalized(QString::NormalizationForm_D),
                                 std::numeric_limits<qsizetype>::max())) {}

  Records read() {
    Reader header(m_data, 0);
    if (header.u32() != 1) throw Bad{};
    if (header.fourCC() != QLatin1String("Bud1")) throw Bad{};
    const quint32 root = header.u32();
    header.u32();
    if (header.u32() != root) throw Bad{};

    Reader allocator(m_data, qint64(root) + 4);
    const quint32 count = allocator.u32();
    if (count > kMaxBlocks) throw Bad{};
    allocator.u32();
    m_addresses.reserve(count);
    for (quint32 i = 0; i < count; ++i) m_addresses.push_back(allocator.u32());
    allocator.advance(qint64(4) * ((256 - count % 256) % 256));
    const quint32 tocCount = allocator.u32();
    if (tocCount == 0 || tocCount > kMaxTocEntries) throw Bad{};
    QHash<QString, quint32> toc;
    for (quint32 i = 0; i < tocCount; ++i) {
      const quint8 length = allocator.u8();
      const QString key = QString::fromUtf8(allocator.bytes(length));
      toc.insert(key, allocator.u32());  // a later entry of the same name wins
    }
    const auto dsdb = toc.constFind(QStringLiteral("DSDB"));
    if (dsdb == toc.constEnd()) throw Bad{};
    Reader treeHeader(m_data, blockOffset(*dsdb));
    const quint32 rootNode = treeHeader.u32();

    m_visited.assign(count, false);
    m_budget = m_data.size();
    walk(rootNode, 0);
    return m_result;
  }

 private:
  qint64 blockOffset(quint32 block) const {
    if (block >= m_addresses.size()) throw Bad{};
    return qint64(m_addresses[block] & ~quint32(0x1F)) + 4;
  }

  void walk(quint32 block, int depth) {
    if (depth > kMaxDepth) throw Bad{};
    if (block < m_visited.size() && m_visited[block]) throw Bad{};
    const qint64 offset = blockOffset(block);
    m_visited[block] = true;
    Reader node(m_data, offset, &m_budget);
    const quint32 rightmost = node.u32();
    const quint32 records = node.u32();
    if (records > kMaxRecords) throw Bad{};
    if (rightmost == 0) {
      for (quint32 i = 0; i < records; ++i) record(node);
      return;
    }
    for (quint32 i = 0; i < records; ++i) {
      walk(node.u32(), depth + 1);
      record(node);
    }
    walk(rightmost, depth + 1);
  }

  void record(Reader& r) {
    const quint32 units = r.u32();
    if (units > kMaxNameUnits) throw Bad{};
    const QString name = r.utf16(units);
    const QString code = r.fourCC();
    const QString type = r.fourCC();
    const bool wanted = name == m_name || (mayBeEquivalent(name) &&
                                           name.normalized(QString::NormalizationForm_C) == m_name);
    Value value;
    if (type == QLatin1String("bool")) {
      value = Value::boolean(r.u8() != 0);
    } else if (type == QLatin1String("long") || type == QLatin1String("shor")) {
      value = Value::longValue(r.u32());
    } else if (type == QLatin1String("type")) {
      value = Value::fourCC(r.fourCC());
    } else if (type == QLatin1String("blob")) {
      const quint32 length = r.u32();
      if (!wanted) {
        r.skip(length);
        return;
      }
      value = Value::blob(r.bytes(length));
    } else if (type == QLatin1String("ustr")) {
      value = Value::ustr(r.utf16(r.u32()));
    } else if (type == QLatin1String("comp") || type == QLatin1String("dutc")) {
      const quint64 high = r.u32();
      value = Value::comp((high << 32) | r.u32());
    } else {
      throw Bad{};
    }
    if (wanted) m_result.insert(code, value);
  }

  // Whether a name that isn't the wanted one as it stands may still be canonically equivalent
  // to it, so that normalising it is worth it. Equivalent texts have the same decomposed form,
  // so the same runs of marks; decomposing never shortens a run, so a name with a longer run
  // than the wanted name's decomposed form can't be equivalent. This keeps hostile names (long
  // runs of marks, which take quadratic time to normalise) from being normalised at all.
  bool mayBeEquivalent(const QString& name) const {
    return !name.isEmpty() && longestMarkRun(name, m_markRun) <= m_markRun;
  }

  const QByteArray& m_data;
  const QString m_name;
  const qsizetype m_markRun;  // the longest run of marks in the wanted name's decomposed form
  std::vector<quint32> m_addresses;
  std::vector<bool> m_visited;
  qint64 m_budget = 0;
  Records m_result;
};

// The dictionary a blob holds as a property list; none when it isn't one with text keys.
std::optional<QVariantMap> dictionary(const Records& found, const char* code) {
  const auto it = found.constFind(QLatin1String(code));
  if (it == found.constEnd() || it->type != Value::Type::Blob) return std::nullopt;
  const auto decoded = PropertyList::decode(it->bytes);
  if (!decoded || decoded->typeId() != QMetaType::QVariantMap) return std::nullopt;
  return decoded->toMap();
}

std::optional<ViewMode> modeFor(const QString& style) {
  if (style == QLatin1String("icnv")) return ViewMode::Icons;
  if (style == QLatin1String("Nlsv")) return ViewMode::List;
  if (style == QLatin1String("clmv")) return ViewMode::Columns;
  if (style == QLatin1String("glyv") || style == QLatin1String("Flwv")) return ViewMode::Gallery;
  return std::nullopt;
}

// The Finder name in a property-list value; none when the value isn't text.
std::optional<QString> textOf(const QVariantMap& map, const char* key) {
  const auto it = map.constFind(QLatin1String(key));
  if (it == map.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

}  // namespace

std::optional<SortKey> sortKeyFor(const QString& name) {
  if (name == QLatin1String("name")) return SortKey::Name;
  if (name == QLatin1String("kind")) return SortKey::Kind;
  if (name == QLatin1String("dateModified") || name == QLatin1String("dateAdded") ||
      name == QLatin1String("dateCreated") || name == QLatin1String("dateLastOpened"))
    return SortKey::Modified;
  if (name == QLatin1String("size")) return SortKey::Size;
  if (name == QLatin1String("none") || name == QLatin1String("grid")) return SortKey::None;
  return std::nullopt;
}

std::optional<Records> records(const QByteArray& data, const QString& name) {
  try {
    return Tree(data, name).read();
  } catch (const Bad&) {
    return std::nullopt;
  }
}

std::optional<FinderView> folderView(const QByteArray& data, const QString& name) {
  const auto found = records(data, name);
  if (!found) return std::nullopt;
  FinderView view;

  if (const auto style = found->constFind(QStringLiteral("vstl"));
      style != found->constEnd() && style->type == Value::Type::FourCC)
    view.mode = modeFor(style->text);

  for (const char* code : {"lsvp", "lsvP"}) {
    const auto settings = dictionary(*found, code);
    if (!settings) continue;
    // The first readable list-view settings decide, whatever they hold.
    if (const auto column = textOf(*settings, "sortColumn")) {
      if ((view.sort = sortKeyFor(*column))) {
        const QVariant columns = settings->value(QStringLiteral("columns"));
        if (columns.typeId() == QMetaType::QVariantMap) {
          const QVariant entry = columns.toMap().value(*column);
          if (entry.typeId() == QMetaType::QVariantMap) {
            const QVariant ascending = entry.toMap().value(QStringLiteral("ascending"));
            if (ascending.typeId() == QMetaType::Bool) view.ascending = ascending.toBool();
          }
        }
      }
    }
    break;
  }

  if (!view.sort || view.mode == ViewMode::Icons) {
    if (const auto icons = dictionary(*found, "icvp"))
      if (const auto arrangement = textOf(*icons, "arrangeBy"))
        if (const auto key = sortKeyFor(*arrangement)) view.sort = key;
  }

  if (!view.mode && !view.sort && !view.ascending) return std::nullopt;
  return view;
}

}  // namespace vfsapp::DsStore
