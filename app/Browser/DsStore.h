// The file manager's ".DS_Store" files: a folder's view settings (view style, list sort, icon
// arrangement) and its subfolders' entries, kept in a buddy-allocated block file ("Bud1") with
// a B-tree of records. This reader only reads.
//
// The files come from other machines, so nothing in them is trusted: every offset is checked
// against the data, counts are bounded before anything is allocated for them (65,535 blocks,
// 4,095 table-of-contents entries, 65,535 records a node, 4,095 UTF-16 units a name), the tree
// is at most 32 levels deep, a block is visited once, and the nodes together may not read more
// bytes than the file holds (blocks never overlap in a real file; overlapping ones would let a
// small file make the reader walk the same records again and again). Any fault makes the whole
// file bad: no partial answer.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

#include "Browser/BrowserTypes.h"

namespace vfsapp::DsStore {

// The value of one record.
struct Value {
  enum class Type { Bool, Long, FourCC, Blob, Ustr, Comp };
  Type type = Type::Bool;
  bool flag = false;   // Bool
  quint64 number = 0;  // Long ("long", "shor"), Comp ("comp", "dutc")
  QString text;        // FourCC ("type"), Ustr ("ustr")
  QByteArray bytes;    // Blob ("blob")

  static Value boolean(bool b) {
    Value v;
    v.type = Type::Bool;
    v.flag = b;
    return v;
  }
  static Value longValue(quint32 n) {
    Value v;
    v.type = Type::Long;
    v.number = n;
    return v;
  }
  static Value fourCC(const QString& t) {
    Value v;
    v.type = Type::FourCC;
    v.text = t;
    return v;
  }
  static Value blob(const QByteArray& b) {
    Value v;
    v.type = Type::Blob;
    v.bytes = b;
    return v;
  }
  static Value ustr(const QString& t) {
    Value v;
    v.type = Type::Ustr;
    v.text = t;
    return v;
  }
  static Value comp(quint64 n) {
    Value v;
    v.type = Type::Comp;
    v.number = n;
    return v;
  }

  bool operator==(const Value& o) const {
    return type == o.type && flag == o.flag && number == o.number && text == o.text &&
           bytes == o.bytes;
  }
};

// Record code ("vstl", "lsvp", …) to value.
using Records = QMap<QString, Value>;

// Every record of the file name `name` (compared as Unicode text, canonically equivalent forms
// equal; a later record replaces an earlier one of the same code). None when the file is bad;
// an empty map when it is good but holds nothing for the name.
std::optional<Records> records(const QByteArray& data, const QString& name);

// The view settings the file keeps for `name` ("." for the folder itself, a subfolder's name
// for that subfolder's entry): the view mode from "vstl", the sort and direction from the list
// view's "lsvp" (else "lsvP") property list, the icon view's "icvp" arrangement. None when the
// file is bad or says nothing of the three.
std::optional<FinderView> folderView(const QByteArray& data, const QString& name);

// The sort key a file-manager sort column or arrangement names ("dateModified" → Modified,
// "grid" → None, …); none for names it doesn't know.
std::optional<SortKey> sortKeyFor(const QString& finderName);

}  // namespace vfsapp::DsStore
