/*
 * Picks a link apart as raw text and uses QUrl only to check validity and to decode percent
 * escapes. Parsing tests the scheme, the validity and the host in turn, and only then fills the
 * query map from which the other readers take their values. The same host reader serves the link
 * itself and endpoint addresses, so both follow one set of cutting rules.
 */
#include "App/DeepLink.h"

#include <QRegularExpression>
#include <QUrl>

namespace vfsapp {

namespace {

QString trimSlashes(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == u'/') ++b;
  while (e > b && s[e - 1] == u'/') --e;
  return s.mid(b, e - b);
}

// The host of an absolute address, as written: after "//", without user information and port.
std::optional<QString> rawHost(const QString& text) {
  const qsizetype scheme = text.indexOf(QLatin1String("://"));
  if (scheme <= 0) return std::nullopt;
  QString authority = text.mid(scheme + 3);
  const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
  if (end >= 0) authority.truncate(end);
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) authority.remove(0, at + 1);
  // Colons inside brackets belong to the address, not to a port: "[::1]:9000" gives "[::1]".
  if (authority.startsWith(u'[')) {
    const qsizetype close = authority.indexOf(u']');
    if (close < 0) return std::nullopt;
    authority.truncate(close + 1);
  } else if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
    authority.truncate(colon);
  }
  return QUrl::fromPercentEncoding(authority.toUtf8());
}

}  // namespace

std::optional<DeepLink> DeepLink::parse(const QString& text) {
  if (!text.startsWith(QLatin1String("vantrelfs:"))) return std::nullopt;
  if (!QUrl(text, QUrl::StrictMode).isValid()) return std::nullopt;
  if (rawHost(text) != QStringLiteral("open")) return std::nullopt;

  DeepLink link;
  const qsizetype question = text.indexOf(u'?');
  if (question < 0) return link;
  QString query = text.mid(question + 1);
  if (const qsizetype hash = query.indexOf(u'#'); hash >= 0) query.truncate(hash);
  // Splitting comes before decoding, so "name=a%26b" stays one item with the value "a&b".
  for (const QString& item : query.split(u'&')) {
    // The first "=" ends the key: "a=b=c" has the value "b=c".
    const qsizetype eq = item.indexOf(u'=');
    const QString key = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
    const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    link.query.insert(key, value);
  }
  return link;
}

std::optional<QString> DeepLink::item(const char* key) const {
  const auto it = query.find(QString::fromUtf8(key));
  if (it == query.end()) return std::nullopt;
  return it.value();
}

QString DeepLink::trimmedValue(const char* key) const { return trimSlashes(value(key)); }

QString DeepLink::place() const {
  const QString bucket = trimmedValue("bucket");
  const QString path = trimmedValue("path");
  if (bucket.isEmpty()) return path;
  if (path.isEmpty()) return bucket;
  return bucket + u'/' + path;
}

std::optional<QString> DeepLink::endpointHost(const QString& endpoint) {
  const QString address =
      endpoint.contains(QLatin1String("://")) ? endpoint : QStringLiteral("https://") + endpoint;
  if (!QUrl(address, QUrl::StrictMode).isValid()) return std::nullopt;
  auto host = rawHost(address);
  if (!host || host->isEmpty()) return std::nullopt;
  return host;
}

}  // namespace vfsapp
