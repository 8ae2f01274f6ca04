/*
 * Turns RFC 3339 text into a Timestamp and back by plain integer arithmetic, with no shared state.
 * Every parse goes through parseWith, which checks the fixed 19-character date and time first,
 * then walks the optional fraction and the zone, and turns the date into a day count only once
 * each field is in range. Formatting runs the other way, splitting seconds into days and a
 * remainder and the days into a civil date.
 */
#include "Client/Rfc3339.h"

namespace vfsapp {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the end of its year: 1970-01-01 becomes
  // year 1969, day 306, and the result is 0.
  y -= m <= 2;
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + qint64(doe) - 719468;
}

struct CivilDate {
  qint64 year;
  unsigned month, day;
};

CivilDate civilFromDays(qint64 z) {
  z += 719468;
  // Rounds the era down for negative z, which keeps doe within 0 to 146096 for the unsigned steps
  // below.
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 y = qint64(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp + (mp < 10 ? 3 : -9);
  return {y + (m <= 2), m, d};
}

bool isLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(qint64 y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly n ASCII digits at pos.
bool digits(QStringView s, qsizetype pos, int n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const QChar c = s[pos + i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c.unicode() - u'0');
  }
  out = v;
  return true;
}

enum class Fraction { Required, Forbidden };

std::optional<Timestamp> parseWith(QStringView s, Fraction fraction) {
  // YYYY-MM-DDTHH:MM:SS
  int year, month, day, hour, minute, second;
  // Nineteen characters plus at least a zone letter; this also keeps the fixed indexes below in
  // bounds.
  if (s.size() < 20) return std::nullopt;
  if (!digits(s, 0, 4, year) || s[4] != u'-' || !digits(s, 5, 2, month) || s[7] != u'-' ||
      !digits(s, 8, 2, day) || s[10] != u'T' || !digits(s, 11, 2, hour) || s[13] != u':' ||
      !digits(s, 14, 2, minute) || s[16] != u':' || !digits(s, 17, 2, second))
    return std::nullopt;
  // The month is checked before daysInMonth uses it as an array index.
  if (month < 1 || month > 12 || day < 1 || unsigned(day) > daysInMonth(year, unsigned(month)) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;

  qsizetype pos = 19;
  qint32 nanos = 0;
  if (pos < s.size() && s[pos] == u'.') {
    if (fraction == Fraction::Forbidden) return std::nullopt;
    ++pos;
    int count = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
      // Digits past the ninth are consumed but not added, so nanos can't overflow.
      if (count < 9) nanos = nanos * 10 + (s[pos].unicode() - u'0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".5" gives 5, then eight multiplications make
    // 500,000,000.
    for (int i = count; i < 9; ++i) nanos *= 10;
  } else if (fraction == Fraction::Required) {
    return std::nullopt;
  }

  qint32 offset = 0;
  if (pos >= s.size()) return std::nullopt;
  if (s[pos] == u'Z') {
    ++pos;
  } else if (s[pos] == u'+' || s[pos] == u'-') {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != u':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = (oh * 3600 + om * 60) * (s[pos] == u'-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone rejects the whole text.
  if (pos != s.size()) return std::nullopt;

  Timestamp t;
  // Local time minus its offset gives UTC: 14:05:09+01:00 is stored as 13:05:09 with offset 3600.
  t.seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 +
              minute * 60 + second - offset;
  t.nanos = nanos;
  t.offsetSeconds = offset;
  return t;
}

}  // namespace

namespace Rfc3339 {

std::optional<Timestamp> parseFractional(QStringView text) {
  return parseWith(text, Fraction::Required);
}
std::optional<Timestamp> parseWhole(QStringView text) {
  return parseWith(text, Fraction::Forbidden);
}

std::optional<Timestamp> parse(QStringView text) {
  if (auto t = parseFractional(text)) return t;
  return parseWhole(text);
}

QString formatUtc(const Timestamp& t) {
  // Rounds down before 1970 so that rest stays within a day: second -1 is day -1 with rest 86399,
  // 23:59:59.
  const qint64 days = t.seconds >= 0 ? t.seconds / 86400 : -((-t.seconds + 86399) / 86400);
  const qint64 rest = t.seconds - days * 86400;
  const CivilDate d = civilFromDays(days);
  return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
      .arg(d.year, 4, 10, QLatin1Char('0'))
      .arg(d.month, 2, 10, QLatin1Char('0'))
      .arg(d.day, 2, 10, QLatin1Char('0'))
      .arg(rest / 3600, 2, 10, QLatin1Char('0'))
      .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace Rfc3339
}  // namespace vfsapp
