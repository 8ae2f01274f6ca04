/*
 * Builds the JSON bodies and query parameters for Garage admin requests and trims typed names. The
 * functions keep no state and send nothing: a caller passes the result on with the request.
 */
#include "Garage/GarageAPI.h"

namespace vfsapp::garage {

namespace Body {

Json createBucket(const QString& globalAlias) {
  return {{"globalAlias", codec::toStd(globalAlias)}};
}

Json alias(const QString& bucketId, const QString& globalAlias) {
  return {{"bucketId", codec::toStd(bucketId)}, {"globalAlias", codec::toStd(globalAlias)}};
}

Json perms(const QString& bucketId, const QString& accessKeyId, const GPerms& flags) {
  return {{"bucketId", codec::toStd(bucketId)},
          {"accessKeyId", codec::toStd(accessKeyId)},
          {"permissions", codec::encode(flags)}};
}

Json quotas(std::optional<qint64> maxSize, std::optional<qint64> maxObjects) {
  Json q = Json::object();
  // Both keys are written each time, so saving one limit also restates the other.
  q["maxSize"] = maxSize ? Json(*maxSize) : Json(nullptr);
  q["maxObjects"] = maxObjects ? Json(*maxObjects) : Json(nullptr);
  return {{"quotas", q}};
}

Json website(bool enabled, const std::optional<QString>& index,
             const std::optional<QString>& errorDocument) {
  Json w = {{"enabled", enabled}};
  // Unlike the quotas, an absent document is left out and not sent as null.
  if (index) w["indexDocument"] = codec::toStd(*index);
  if (errorDocument) w["errorDocument"] = codec::toStd(*errorDocument);
  return {{"websiteAccess", w}};
}

Json cleanup(const QString& bucketId) {
  // 86400 seconds is one day, so the request covers uploads older than that.
  return {{"bucketId", codec::toStd(bucketId)}, {"olderThanSecs", 86400}};
}

Json name(const QString& name) { return {{"name", codec::toStd(name)}}; }

Json createBucketRight(bool allow) {
  return {{allow ? "allow" : "deny", {{"createBucket", true}}}};
}

}  // namespace Body

StringMap idQuery(const QString& id, bool showSecret) {
  StringMap q{{QStringLiteral("id"), id}};
  // Without a secret the parameter is left out, not sent as "false".
  if (showSecret) q.insert(QStringLiteral("showSecretKey"), QStringLiteral("true"));
  return q;
}

QString trimmedName(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  // For a text of blanks alone start has reached end, so this is empty, which callers test for.
  return text.mid(start, end - start);
}

}  // namespace vfsapp::garage
