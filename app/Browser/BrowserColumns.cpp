/*
 * Turns one entry of a folder into what the file list shows in each column and answers for each
 * role. browserColumns() pairs every heading with a function of an entry and a role; that function
 * answers the roles special to its column and passes the rest to common(), so a row's symbol and
 * flags read the same from any column. Nothing here keeps state besides a constant symbol table.
 */
#include "Browser/BrowserColumns.h"

#include <QFont>

#include "Browser/BrowserArrangement.h"
#include "Helpers/Formats.h"

namespace vfsapp {

namespace {

QVariant common(const Entry& e, int role) {
  switch (role) {
    case BrowserArrangement::EntryRole:
      return QVariant::fromValue(e);
    case BrowserArrangement::IsDirRole:
      return e.isDir;
    case BrowserArrangement::IsBucketRole:
      return e.isBucket.value_or(false);
    case BrowserArrangement::IsHiddenRole:
      return isHiddenName(e.name);
    case BrowserArrangement::SymbolRole:
      return entrySymbol(e);
    // An invalid QVariant leaves the role unset, so a view falls back to its default.
    default:
      return {};
  }
}

}  // namespace

QString entrySymbol(const Entry& e) {
  // Tested before isDir: a bucket that is also a directory would otherwise get the folder symbol.
  if (e.isBucket.value_or(false)) return QStringLiteral("shippingbox");
  if (e.isDir) return QStringLiteral("folder");
  // Only the last suffix counts, in lower case like the table's keys: "Photos.TAR.GZ" gives "gz",
  // hence "doc.zipper". Without a dot, lastIndexOf() is -1 and the whole name is looked up:
  // "README" ends as "doc".
  const QString ext = e.name.mid(e.name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
  static const QHash<QString, QString> symbols = {
      {QStringLiteral("jpg"), QStringLiteral("photo")},
      {QStringLiteral("jpeg"), QStringLiteral("photo")},
      {QStringLiteral("png"), QStringLiteral("photo")},
      {QStringLiteral("gif"), QStringLiteral("photo")},
      {QStringLiteral("heic"), QStringLiteral("photo")},
      {QStringLiteral("webp"), QStringLiteral("photo")},
      {QStringLiteral("mp4"), QStringLiteral("film")},
      {QStringLiteral("mov"), QStringLiteral("film")},
      {QStringLiteral("mkv"), QStringLiteral("film")},
      {QStringLiteral("mp3"), QStringLiteral("music.note")},
      {QStringLiteral("wav"), QStringLiteral("music.note")},
      {QStringLiteral("flac"), QStringLiteral("music.note")},
      {QStringLiteral("zip"), QStringLiteral("doc.zipper")},
      {QStringLiteral("gz"), QStringLiteral("doc.zipper")},
      {QStringLiteral("tar"), QStringLiteral("doc.zipper")},
      {QStringLiteral("pdf"), QStringLiteral("doc.richtext")},
      {QStringLiteral("txt"), QStringLiteral("doc.text")},
      {QStringLiteral("md"), QStringLiteral("doc.text")},
  };
  return symbols.value(ext, QStringLiteral("doc"));
}

// The order must match BrowserArrangement::Column, whose values index these columns and whose
// ColumnCount bounds the row selection.
QList<ListModel<Entry>::Column> browserColumns() {
  using Column = ListModel<Entry>::Column;
  return {
      Column{QStringLiteral("Name"),
             [](const Entry& e, int role) -> QVariant {
               if (role == Qt::DisplayRole || role == Qt::EditRole ||
                   role == Qt::AccessibleTextRole)
                 return e.name;
               return common(e, role);
             }},
      Column{QStringLiteral("Size"),
             [](const Entry& e, int role) -> QVariant {
               // Directories and negative sizes show the placeholder; an empty file, size 0, still
               // goes through Fmt::bytes().
               if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                 return e.isDir || e.size < 0 ? QString(Fmt::kNone) : Fmt::bytes(e.size);
               if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
               return common(e, role);
             }},
      Column{QStringLiteral("Modified"),
             [](const Entry& e, int role) -> QVariant {
               if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                 return Fmt::date(e.modTime);
               return common(e, role);
             }},
      Column{QStringLiteral("Kind"),
             [](const Entry& e, int role) -> QVariant {
               if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return kindName(e);
               return common(e, role);
             }},
  };
}

}  // namespace vfsapp
