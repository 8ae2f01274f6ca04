// The drag text of browser items: "vantrelfs-move", the connection id, then one path per line,
// joined by line feeds with none after the last line. Also the paste command's title.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Records/Clipboard.h"

namespace vfsapp {

struct MovePayload {
  QString connection;
  QStringList paths;
  bool operator==(const MovePayload&) const = default;

  static inline const QString kPrefix = QStringLiteral("vantrelfs-move");

  static QString encode(const QString& connection, const QStringList& paths);
  // None unless the text starts with the prefix line and at least two lines follow (the
  // connection, then the paths; empty lines are kept as empty paths).
  static std::optional<MovePayload> decode(const QString& text);
};

// "Move “a.txt” into “Archive”", "Paste 2 Items": the paste command's title.
QString pasteTitle(const Clipboard& clipboard, const std::optional<QString>& into);

}  // namespace vfsapp
