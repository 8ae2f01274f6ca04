// Test fixtures: a small writer of .DS_Store files ("Bud1" block files with a record tree) and
// of binary property lists, flexible enough to write the damaged files the reader must refuse.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstring>
#include <optional>
#include <utility>

namespace vfsapp::dstest {

inline QByteArray u32(quint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
  return b;
}
inline QByteArray u16be(const QString& text) {
  QByteArray b;
  for (QChar c : text) b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  return b;
}

// A value as written in a record: its type and bytes.
struct Val {
  QByteArray type;
  QByteArray bytes;
};
inline Val boolV(bool b) { return {"bool", QByteArray(1, b ? '\1' : '\0')}; }
inline Val longV(quint32 n, QByteArray type = "long") { return {type, u32(n)}; }
inline Val typeV(const QByteArray& fourCC) { return {"type", fourCC}; }
inline Val blobV(const QByteArray& b) { return {"blob", u32(quint32(b.size())) + b}; }
inline Val ustrV(const QString& t) { return {"ustr", u32(quint32(t.size())) + u16be(t)}; }
inline Val compV(quint64 n, QByteArray type = "comp") {
  return {type, u32(quint32(n >> 32)) + u32(quint32(n))};
}

inline QByteArray record(const QString& name, const QByteArray& code, const Val& v) {
  return u32(quint32(name.size())) + u16be(name) + code + v.type + v.bytes;
}
inline QByteArray leaf(const QList<QByteArray>& records) {
  QByteArray b = u32(0) + u32(quint32(records.size()));
  for (const QByteArray& r : records) b += r;
  return b;
}
// An inner node: (child block, record) pairs, then the rightmost child.
inline QByteArray inner(const QList<std::pair<quint32, QByteArray>>& items, quint32 rightmost) {
  QByteArray b = u32(rightmost) + u32(quint32(items.size()));
  for (const auto& [child, rec] : items) b += u32(child) + rec;
  return b;
}
// The tree's header block: the root node's block number, then levels, records, nodes, page size.
inline QByteArray treeHeader(quint32 root) {
  return u32(root) + u32(1) + u32(1) + u32(1) + u32(0x1000);
}

// A whole file. Block i holds blocks[i]; the table of contents names the tree's header block.
struct Bud1 {
  QList<QByteArray> blocks;
  QList<std::pair<QByteArray, quint32>> toc{{"DSDB", 0}};
  quint32 first = 1;
  QByteArray magic = "Bud1";
  bool rootsDiffer = false;
  std::optional<quint32> blockCount;         // the count written, when not blocks.size()
  QList<std::pair<quint32, quint32>> alias;  // (block, other block): block gets the other's address
  std::optional<quint32> tocCount;           // the count written, when not toc.size()

  QByteArray build() const {
    QByteArray body;  // everything after the 4-byte prefix; stored offsets count from here
    body += "Bud1" + u32(0) + u32(0) + u32(0);  // patched below
    body += QByteArray(16, '\0');
    QList<quint32> addresses;
    for (const QByteArray& block : blocks) {
      while (body.size() % 32) body += '\0';
      addresses.append(quint32(body.size()) | 5u);
      body += block;
    }
    for (const auto& [block, other] : alias) addresses[block] = addresses[other];
    while (body.size() % 32) body += '\0';
    const quint32 root = quint32(body.size());
    const quint32 n = blockCount.value_or(quint32(addresses.size()));
    QByteArray allocator = u32(n) + u32(0);
    for (quint32 i = 0; i < n; ++i)
      allocator += u32(i < quint32(addresses.size()) ? addresses[i] : 0);
    allocator += QByteArray(4 * ((256 - n % 256) % 256), '\0');
    allocator += u32(tocCount.value_or(quint32(toc.size())));
    for (const auto& [name, number] : toc) allocator += char(name.size()) + name + u32(number);
    allocator += u32(0);  // free lists, not read
    body += allocator;
    const QByteArray header =
        magic + u32(root) + u32(quint32(allocator.size())) + u32(rootsDiffer ? root + 32 : root);
    body.replace(0, header.size(), header);
    return u32(first) + body;
  }
};

// The usual file: the tree header in block 0 and one leaf in block 1.
inline QByteArray simpleFile(const QList<QByteArray>& records) {
  Bud1 f;
  f.blocks = {treeHeader(1), leaf(records)};
  return f.build();
}

// Binary property lists: objects as raw bytes, the offset table and the trailer.
inline QByteArray bplistRaw(const QList<QByteArray>& objects, quint64 top = 0, int refSize = 2,
                            int offsetSize = 4, std::optional<quint64> count = std::nullopt,
                            std::optional<quint64> tableAt = std::nullopt) {
  QByteArray b = "bplist00";
  QList<quint64> offsets;
  for (const QByteArray& o : objects) {
    offsets.append(quint64(b.size()));
    b += o;
  }
  const quint64 table = quint64(b.size());
  for (quint64 off : offsets)
    for (int i = offsetSize - 1; i >= 0; --i) b += char((off >> (8 * i)) & 0xFF);
  auto u64 = [](quint64 v) {
    QByteArray out;
    for (int i = 7; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
    return out;
  };
  b += QByteArray(6, '\0') + char(offsetSize) + char(refSize) +
       u64(count.value_or(quint64(objects.size()))) + u64(top) + u64(tableAt.value_or(table));
  return b;
}
// A marker byte with a length: in its low nibble, or 0xF and an integer object.
inline QByteArray marker(int kind, quint64 n) {
  if (n < 15) return QByteArray(1, char((kind << 4) | int(n)));
  return QByteArray(1, char((kind << 4) | 0xF)) + char(0x12) + u32(quint32(n));
}
inline QByteArray refs(const QList<quint64>& list, int refSize = 2) {
  QByteArray b;
  for (quint64 r : list)
    for (int i = refSize - 1; i >= 0; --i) b += char((r >> (8 * i)) & 0xFF);
  return b;
}

// A binary property list of a value (maps, lists, texts, booleans, integers, reals, data).
class BplistWriter {
 public:
  QByteArray write(const QVariant& v) {
    m_objects.clear();
    add(v);
    return bplistRaw(m_objects);
  }

 private:
  quint64 add(const QVariant& v) {
    const quint64 index = quint64(m_objects.size());
    m_objects.append(QByteArray());
    QByteArray o;
    switch (v.typeId()) {
      case QMetaType::Bool:
        o = QByteArray(1, v.toBool() ? '\x09' : '\x08');
        break;
      case QMetaType::Int:
      case QMetaType::LongLong:
        o = QByteArray(1, '\x13') + u32(quint32(v.toLongLong() >> 32)) +
            u32(quint32(v.toLongLong()));
        break;
      case QMetaType::Double: {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        o = QByteArray(1, '\x23') + u32(quint32(bits >> 32)) + u32(quint32(bits));
        break;
      }
      case QMetaType::QByteArray:
        o = marker(0x4, quint64(v.toByteArray().size())) + v.toByteArray();
        break;
      case QMetaType::QString: {
        const QString s = v.toString();
        bool ascii = true;
        for (QChar c : s) ascii = ascii && c.unicode() < 128;
        o = ascii ? marker(0x5, quint64(s.size())) + s.toLatin1()
                  : marker(0x6, quint64(s.size())) + u16be(s);
        break;
      }
      case QMetaType::QVariantList: {
        QList<quint64> r;
        for (const QVariant& item : v.toList()) r.append(add(item));
        o = marker(0xA, quint64(r.size())) + refs(r);
        break;
      }
      case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        QList<quint64> k, r;
        for (auto it = map.begin(); it != map.end(); ++it) {
          k.append(add(it.key()));
          r.append(add(it.value()));
        }
        o = marker(0xD, quint64(k.size())) + refs(k) + refs(r);
        break;
      }
      default:
        o = QByteArray(1, '\0');
        break;
    }
    m_objects[qsizetype(index)] = o;
    return index;
  }

  QList<QByteArray> m_objects;
};

inline QByteArray bplist(const QVariant& v) { return BplistWriter().write(v); }

}  // namespace vfsapp::dstest
