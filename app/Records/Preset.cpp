/*
 * Decides whether a provider filter admits a provider, working on views into the filter so no text
 * is copied.
 */
#include "Records/Preset.h"

namespace vfsapp {

namespace {

QStringView trimBlanks(QStringView s) {
  auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (!s.isEmpty() && blank(s.front())) s = s.mid(1);
  while (!s.isEmpty() && blank(s.back())) s.chop(1);
  return s;
}

}  // namespace

bool matchProvider(const std::optional<QString>& filter, const QString& provider) {
  if (!filter || filter->isEmpty()) return true;
  QStringView rest(*filter);
  const bool negate = rest.startsWith(u'!');
  if (negate) rest = rest.mid(1);
  bool found = false;
  for (QStringView piece : rest.split(u',', Qt::SkipEmptyParts)) {
    if (trimBlanks(piece) == provider) {
      found = true;
      break;
    }
  }
  // With "!AWS" and "AWS" found is true, so the filter doesn't apply.
  return negate ? !found : found;
}

}  // namespace vfsapp
