#include "Platform/Preferences.h"

#include "Platform/AppIdentity.h"

namespace vfsapp::Preferences {

QString startKey(const QString& connectionId) { return QStringLiteral("start.") + connectionId; }
QString bucketsKey(const QString& connectionId) {
  return QStringLiteral("buckets.") + connectionId;
}

std::unique_ptr<QSettings> open() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     AppIdentity::appId());
}

std::optional<QByteArray> data(const char* key) {
  const QVariant v = open()->value(QString::fromLatin1(key));
  if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
  return v.toByteArray();
}

void setData(const char* key, const QByteArray& value) {
  open()->setValue(QString::fromLatin1(key), value);
}

bool boolean(const char* key, bool fallback) {
  const QVariant v = open()->value(QString::fromLatin1(key));
  return v.isValid() ? v.toBool() : fallback;
}

void setBoolean(const char* key, bool value) { open()->setValue(QString::fromLatin1(key), value); }

QString text(const QString& key, const QString& fallback) {
  const QVariant v = open()->value(key);
  return v.isValid() ? v.toString() : fallback;
}

void setText(const QString& key, const QString& value) { open()->setValue(key, value); }

QStringList textList(const QString& key) {
  const QVariant v = open()->value(key);
  if (!v.isValid()) return {};
  if (v.typeId() == QMetaType::QString) return {v.toString()};
  return v.toStringList();
}

void setTextList(const QString& key, const QStringList& value) { open()->setValue(key, value); }

QString appPresence() {
  const QString v = text(QString::fromLatin1(kAppPresence));
  if (v == QLatin1String("menuBar") || v == QLatin1String("dock")) return v;
  return QStringLiteral("both");
}

}  // namespace vfsapp::Preferences
