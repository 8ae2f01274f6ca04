/*
 * Converts the leaf values at which the codec's record, list and map templates end: texts,
 * booleans, numbers and times. Reading checks the JSON type first and assigns the target only once
 * the value has passed, so a failure leaves the target untouched. Failures leave as a DecodeError,
 * which unwinds through the templates and fails the whole value.
 */
#include "Client/Codec.h"

#include <cmath>
#include <limits>

#include "Client/Rfc3339.h"

namespace vfsapp::codec {

// A path "[2].id" with the reason "is missing" gives "[2].id is missing"; at the top level the
// path is empty and the reason stands alone.
void fail(const QString& path, const QString& reason) {
  throw DecodeError((path.isEmpty() ? reason : path + QLatin1Char(' ') + reason).toStdString());
}

QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string toStd(const QString& s) { return s.toStdString(); }

void read(const Json& j, QString& out, const QString& path) {
  if (!j.is_string()) fail(path, QStringLiteral("must be a text"));
  out = toQString(j.get_ref<const std::string&>());
}

void read(const Json& j, bool& out, const QString& path) {
  if (!j.is_boolean()) fail(path, QStringLiteral("must be true or false"));
  out = j.get<bool>();
}

namespace {

// A whole JSON number within [lo, hi].
qint64 wholeNumber(const Json& j, qint64 lo, qint64 hi, const QString& path) {
  // is_number_integer() is also true for unsigned numbers, which take the next branch.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    const qint64 v = j.get<qint64>();
    if (v >= lo && v <= hi) return v;
  } else if (j.is_number_unsigned()) {
    const quint64 v = j.get<quint64>();
    // Compared unsigned, so that a value above the signed maximum can't wrap to a negative one.
    // `lo` needs no check while callers pass a negative one.
    if (v <= quint64(hi)) return qint64(v);
  } else if (j.is_number_float()) {
    // A float passes when it has no fraction: 1e3 reads as 1000, 1.5 fails below.
    const double d = j.get<double>();
    // 2^63 itself is out of range, so compare against it as a double.
    if (std::isfinite(d) && std::trunc(d) == d && d >= double(lo) &&
        d < -double(std::numeric_limits<qint64>::min()) && qint64(d) <= hi)
      return qint64(d);
  } else {
    fail(path, QStringLiteral("must be a whole number"));
  }
  fail(path, QStringLiteral("is not a whole number in range"));
}

}  // namespace

void read(const Json& j, qint64& out, const QString& path) {
  out =
      wholeNumber(j, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), path);
}

void read(const Json& j, qint32& out, const QString& path) {
  out = qint32(
      wholeNumber(j, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), path));
}

void read(const Json& j, double& out, const QString& path) {
  if (!j.is_number()) fail(path, QStringLiteral("must be a number"));
  out = j.get<double>();
}

void read(const Json& j, Timestamp& out, const QString& path) {
  QString text;
  read(j, text, path);
  const auto t = Rfc3339::parse(text);
  // The text of a bad date is the whole description, as the engine client promises.
  if (!t) throw DecodeError(QStringLiteral("bad date %1").arg(text).toStdString());
  out = *t;
}

// The explicit <QString> picks the map template; a plain call would choose this overload again and
// recurse without end.
void read(const Json& j, StringMap& out, const QString& path) { read<QString>(j, out, path); }

void read(const Json& j, QStringList& out, const QString& path) {
  QList<QString> list;
  read<QString>(j, list, path);
  out = std::move(list);
}

Json write(const QString& v) { return Json(toStd(v)); }
Json write(bool v) { return Json(v); }
Json write(qint64 v) { return Json(std::int64_t(v)); }
Json write(qint32 v) { return Json(std::int32_t(v)); }
Json write(double v) { return Json(v); }
Json write(const Timestamp& v) { return Json(toStd(Rfc3339::formatUtc(v))); }
Json write(const StringMap& v) { return write<QString>(v); }

Json write(const QStringList& v) {
  Json a = Json::array();
  for (const QString& s : v) a.push_back(toStd(s));
  return a;
}

}  // namespace vfsapp::codec
