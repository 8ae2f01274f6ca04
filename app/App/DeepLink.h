// A link of the application's scheme, "vantrelfs://open?key=value&…", read from its raw text:
// scheme and host must be exactly "vantrelfs" and "open" (a parsed QUrl would have lower-cased
// them). Query items are percent-decoded ("+" stays "+"); an item without "=" has the empty
// value; a later item with the same key replaces an earlier one.
#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace vfsapp {

struct DeepLink {
  QMap<QString, QString> query;

  // None when the text isn't a link of ours.
  static std::optional<DeepLink> parse(const QString& text);

  std::optional<QString> item(const char* key) const;
  QString value(const char* key) const { return item(key).value_or(QString()); }
  // The value without leading and trailing "/".
  QString trimmedValue(const char* key) const;
  // `bucket` and `path`, each without leading and trailing "/", joined by "/" when both are
  // non-empty: the root of a prefill, the path of a browser request.
  QString place() const;

  // The host of an endpoint read as an address ("https://" put in front without "://"); none
  // when it has none.
  static std::optional<QString> endpointHost(const QString& endpoint);
};

}  // namespace vfsapp
