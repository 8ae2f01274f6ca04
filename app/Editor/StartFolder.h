// The start folder the application remembers for a connection, as the editor reads and writes it
// (remotes of rclone.conf keep theirs in the application, not in the file).
#pragma once

#include <QString>

namespace vfsapp::EditorStart {

// The remembered start folder; empty when there is none.
QString remembered(const QString& connectionId);
// Remembers the path trimmed of spaces and tabs; an empty one forgets it.
void remember(const QString& path, const QString& connectionId);

}  // namespace vfsapp::EditorStart
