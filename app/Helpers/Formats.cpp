#include "Helpers/Formats.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <cmath>

namespace vfsapp {

QLocale displayLocale() {
  const QLocale locale;
  if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

namespace Fmt {

QString bytes(qint64 count, const QLocale& locale) {
  if (count < 0) return QString(kNone);
  if (count == 1) return QStringLiteral("1 byte");
  if (count < 1000) return QStringLiteral("%1 bytes").arg(count);
  static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // Pick the unit from the value rounded to one decimal in tenths, so 999,999 bytes reads
  // "1.0 MB", never "1,000.0 kB". Integer arithmetic keeps the rounding exact.
  int unit = 0;
  qint64 divisor = 1000;
  auto tenths = [&](qint64 d) {
    const quint64 c = quint64(count), u = quint64(d);
    return (c / u) * 10 + ((c % u) * 10 + u / 2) / u;
  };
  while (unit < 5 && tenths(divisor) >= 10000) {
    divisor *= 1000;
    ++unit;
  }
  const quint64 t = tenths(divisor);
  const QString number = locale.toString(double(t) / 10.0, 'f', 1);
  return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

namespace {

// The locale's long date without the weekday and with the month as a short word:
// "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
QString abbreviatedDateFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::LongFormat);
  const qsizetype day = format.indexOf(QLatin1String("dddd"));
  if (day >= 0) {
    qsizetype from = day, to = day + 4;
    // The separator after the weekday (", " or " "), else the one before it.
    while (to < format.size() && (format[to] == QLatin1Char(',') || format[to].isSpace())) ++to;
    if (to == day + 4)
      while (from > 0 && (format[from - 1] == QLatin1Char(',') || format[from - 1].isSpace()))
        --from;
    format.remove(from, to - from);
  }
  format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
  return format.trimmed();
}

}  // namespace

QString date(const std::optional<Timestamp>& when, const QLocale& locale, const QTimeZone& zone) {
  // No date, or one no calendar can show (the distant past of sortDate()).
  constexpr qint64 limit = 9'000'000'000'000'000;
  if (!when || when->seconds < -limit / 1000 || when->seconds > limit / 1000) return QString(kNone);
  const QDateTime local = when->toDateTime().toTimeZone(zone);
  const QString separator =
      locale.language() == QLocale::English ? QStringLiteral(", ") : QStringLiteral(" ");
  return locale.toString(local.date(), abbreviatedDateFormat(locale)) + separator +
         locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
}

QString speed(double bytesPerSecond, const QLocale& locale) {
  // 2^63 as a double: anything at or beyond it doesn't fit a signed 64-bit count.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(bytesPerSecond) || bytesPerSecond >= limit || bytesPerSecond < -limit)
    return QString(kNone) + QStringLiteral("/s");
  return bytes(qint64(std::trunc(bytesPerSecond)), locale) + QStringLiteral("/s");
}

QString count(qint64 n, const QLocale& locale) { return locale.toString(n); }

QString counted(qint64 n, const QString& one, const QString& many, const QLocale& locale) {
  return locale.toString(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString relative(const QDateTime& when, const QDateTime& now) {
  const qint64 seconds = when.secsTo(now);
  auto ago = [](qint64 n, const char* unit) {
    return QStringLiteral("%1 %2%3 ago")
        .arg(n)
        .arg(QLatin1String(unit))
        .arg(n == 1 ? QString() : QStringLiteral("s"));
  };
  if (seconds < 1) return QStringLiteral("now");
  if (seconds < 60) return ago(seconds, "second");
  if (seconds < 3600) return ago(seconds / 60, "minute");
  const qint64 days = when.toLocalTime().date().daysTo(now.toLocalTime().date());
  if (days < 1) return ago(seconds / 3600, "hour");
  if (days == 1) return QStringLiteral("yesterday");
  if (days < 7) return ago(days, "day");
  if (days < 30) return days < 14 ? QStringLiteral("last week") : ago(days / 7, "week");
  if (days < 365) return days < 60 ? QStringLiteral("last month") : ago(days / 30, "month");
  return days < 730 ? QStringLiteral("last year") : ago(days / 365, "year");
}

}  // namespace Fmt

namespace {

// The description of the file type an extension names, or empty when no type claims it.
QString describeExtension(const QString& extension) {
  static QMutex mutex;
  static QHash<QString, QString> known;
  const QString key = extension.toLower();
  QMutexLocker lock(&mutex);
  auto found = known.constFind(key);
  if (found != known.constEnd()) return *found;
  static const QMimeDatabase database;
  const QMimeType type =
      database.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
  QString description;
  // Plain data only: never a folder or another special item.
  if (type.isValid() && !type.isDefault() && !type.name().startsWith(QLatin1String("inode/")))
    description = type.comment();
  known.insert(key, description);
  return description;
}

}  // namespace

QString kindName(const Entry& entry) {
  if (entry.isBucket.value_or(false)) return QStringLiteral("Bucket");
  if (entry.isDir) return QStringLiteral("Folder");
  const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : entry.name.mid(dot + 1);
  if (extension.isEmpty()) return QStringLiteral("Document");
  const QString description = describeExtension(extension);
  if (!description.isEmpty()) return description;
  return extension.toUpper() + QStringLiteral(" file");
}

QList<Entry> visible(const QList<Entry>& entries, bool showHidden) {
  if (showHidden) return entries;
  QList<Entry> out;
  out.reserve(entries.size());
  for (const Entry& e : entries)
    if (!isHiddenName(e.name)) out.append(e);
  return out;
}

}  // namespace vfsapp
