// Remembered places of each connection, kept in the application's preferences: the start folder
// ("start.<connection id>") and the buckets recently opened ("buckets.<connection id>", most
// recent first, no two equal, at most 20). Nothing is cached; main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vfsapp::Places {

inline constexpr int kMaxBuckets = 20;

// The stored start folder; none when absent or empty.
std::optional<QString> start(const QString& connectionId);
// Stores the path trimmed of spaces and tabs, or removes the key when nothing is left.
void setStart(const QString& path, const QString& connectionId);
// The remembered bucket names, most recent first (empty when none).
QStringList buckets(const QString& connectionId);
// Puts the name at the front (an empty name changes nothing).
void remember(const QString& bucket, const QString& connectionId);
// Removes every occurrence of the name; the list is written back even when empty.
void forget(const QString& bucket, const QString& connectionId);

}  // namespace vfsapp::Places
