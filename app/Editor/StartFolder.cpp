/*
 * Keeps one start folder per connection id in the preferences, trimming spaces and tabs on writing
 * but not on reading.
 */
#include "Editor/StartFolder.h"

#include "Platform/Preferences.h"

namespace vfsapp::EditorStart {

namespace {
QString trimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}
}  // namespace

QString remembered(const QString& connectionId) {
  return Preferences::text(Preferences::startKey(connectionId));
}

void remember(const QString& path, const QString& connectionId) {
  const QString trimmed = trimBlanks(path);
  // A path of blanks alone, such as " \t", trims to empty and removes the key, so an earlier
  // folder doesn't stay remembered.
  if (trimmed.isEmpty())
    Preferences::open()->remove(Preferences::startKey(connectionId));
  else
    Preferences::setText(Preferences::startKey(connectionId), trimmed);
}

}  // namespace vfsapp::EditorStart
