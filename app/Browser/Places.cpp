/*
 * Reads and writes each connection's start folder and recent buckets directly in the preferences.
 * Changes to the bucket list read the stored list, edit it and write it back whole, so nothing has
 * to be kept in step between calls.
 */
#include "Browser/Places.h"

#include "Platform/Preferences.h"

namespace vfsapp::Places {

namespace {
// Spaces and tabs only: a line break is part of the path.
QString trimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}
}  // namespace

std::optional<QString> start(const QString& connectionId) {
  const QString value = Preferences::text(Preferences::startKey(connectionId));
  if (value.isEmpty()) return std::nullopt;
  return value;
}

void setStart(const QString& path, const QString& connectionId) {
  const QString trimmed = trimBlanks(path);
  if (trimmed.isEmpty()) {
    // Blank input clears the setting, after which start() returns none.
    Preferences::open()->remove(Preferences::startKey(connectionId));
    return;
  }
  Preferences::setText(Preferences::startKey(connectionId), trimmed);
}

QStringList buckets(const QString& connectionId) {
  return Preferences::textList(Preferences::bucketsKey(connectionId));
}

void remember(const QString& bucket, const QString& connectionId) {
  if (bucket.isEmpty()) return;
  QStringList list = buckets(connectionId);
  // Removing the name before putting it in front keeps the list free of duplicates: opening "b"
  // with "a", "b" stored gives "b", "a". A new name in a full list of 20 makes 21, and the oldest
  // is dropped.
  list.removeAll(bucket);
  list.prepend(bucket);
  while (list.size() > kMaxBuckets) list.removeLast();
  Preferences::setTextList(Preferences::bucketsKey(connectionId), list);
}

void forget(const QString& bucket, const QString& connectionId) {
  QStringList list = buckets(connectionId);
  list.removeAll(bucket);
  Preferences::setTextList(Preferences::bucketsKey(connectionId), list);
}

}  // namespace vfsapp::Places
