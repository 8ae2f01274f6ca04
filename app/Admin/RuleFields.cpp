/*
 * Turns the text of rule editor fields into stored values and back, and builds the rules a new
 * entry starts from. Numbers are read through one shared helper that trims the text and uses the
 * locale; day counts then pass an extra filter that drops values below 1. An unset value is an
 * empty optional and shows as empty text.
 */
#include "Admin/RuleFields.h"

#include <QSet>

namespace vfsapp::RuleFields {

namespace {

bool blank(QChar c) { return c == u' ' || c == u'\t'; }

std::optional<qint32> readInt(const QString& text, const QLocale& locale) {
  const QString t = trimBlanks(text);
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  // In an English locale "3,600" reads as 3600. A number too large for 32 bits clears ok and so
  // counts as no value.
  const qint32 n = locale.toInt(t, &ok);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace

QString trimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

QString joinList(const QStringList& list) { return list.join(QLatin1String(", ")); }

QStringList parseList(const QString& text) {
  QStringList out;
  for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
    // Pieces of only blanks pass SkipEmptyParts and are dropped here: "a, ,b," gives a and b. An
    // entry that itself contains a comma doesn't survive joinList() and back.
    const QString t = trimBlanks(piece);
    if (!t.isEmpty()) out.append(t);
  }
  return out;
}

QString maxAgeText(const std::optional<qint32>& seconds, const QLocale& locale) {
  return seconds ? locale.toString(*seconds) : QString();
}

std::optional<qint32> readMaxAge(const QString& text, const QLocale& locale) {
  return readInt(text, locale);
}

QString daysText(const std::optional<qint32>& days, const QLocale& locale) {
  return days ? locale.toString(*days) : QString();
}

std::optional<qint32> readDays(const QString& text, const QLocale& locale) {
  // Unlike readMaxAge(), where "0" is stored as 0, a "0" here becomes unset.
  return keptDays(readInt(text, locale));
}

std::optional<qint32> keptDays(std::optional<qint32> days) {
  if (!days || *days < 1) return std::nullopt;
  return days;
}

std::optional<QString> readStorageClass(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

CORSRule newCorsRule() {
  CORSRule r;
  r.allowedOrigins = {QStringLiteral("*")};
  r.allowedMethods = {QStringLiteral("GET"), QStringLiteral("HEAD")};
  r.allowedHeaders = QStringList{QStringLiteral("*")};
  r.exposeHeaders = QStringList{QStringLiteral("ETag")};
  r.maxAgeSeconds = 3600;
  return r;
}

LifecycleRule newLifecycleRule(const QList<LifecycleRule>& rules) {
  QSet<QString> taken;
  for (const LifecycleRule& rule : rules) taken.insert(rule.id);
  LifecycleRule r;
  // With rules named rule-1 and rule-3 the search starts at 3, finds it taken and settles on
  // rule-4; the gap at 2 isn't filled. The loop ends once r.id is set.
  for (qsizetype n = rules.size() + 1; r.id.isEmpty(); ++n)
    if (!taken.contains(QStringLiteral("rule-%1").arg(n))) r.id = QStringLiteral("rule-%1").arg(n);
  r.enabled = true;
  r.abortIncompleteDays = 7;
  return r;
}

bool isMarked(const LifecycleRule& rule) { return rule.notShown && !rule.notShown->isEmpty(); }

QString markText(const LifecycleRule& rule) {
  if (!isMarked(rule)) return QString();
  const QStringList& words = *rule.notShown;
  QString list;
  for (qsizetype i = 0; i < words.size(); ++i) {
    // Three words come out as "a, b and c", two as "a and b".
    if (i > 0) list += i + 1 == words.size() ? QLatin1String(" and ") : QLatin1String(", ");
    list += words[i];
  }
  return QStringLiteral("Also uses ") + list +
         QStringLiteral(
             ", which this editor can't show. Only its name and Enabled can change; "
             "the rest stays as it is on the bucket.");
}

QString shownText(const QString& text) {
  if (!isCut(text)) return text;
  // The result is one character longer than the limit and lacks the tail, so it must not be stored
  // back as the value.
  return text.left(kShownChars) + QChar(0x2026);
}

bool isCut(const QString& text) { return text.size() > kShownChars; }

}  // namespace vfsapp::RuleFields
