#include "Admin/PolicyJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace vfsapp::PolicyJson {

namespace {

std::optional<QJsonDocument> parse(const QString& text) {
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray()))
    return std::nullopt;
  return doc;
}

QString quoted(const QString& s) {
  QString out;
  out.reserve(s.size() + 2);
  out += u'"';
  for (const QChar c : s) {
    switch (c.unicode()) {
      case '"':
        out += QLatin1String("\\\"");
        break;
      case '\\':
        out += QLatin1String("\\\\");
        break;
      case '\n':
        out += QLatin1String("\\n");
        break;
      case '\r':
        out += QLatin1String("\\r");
        break;
      case '\t':
        out += QLatin1String("\\t");
        break;
      case '\b':
        out += QLatin1String("\\b");
        break;
      case '\f':
        out += QLatin1String("\\f");
        break;
      default:
        if (c.unicode() < 0x20)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  out += u'"';
  return out;
}

QString number(const QJsonValue& value) {
  // An integer keeps all its digits (QJsonValue holds it as a 64-bit integer).
  const QVariant v = value.toVariant();
  if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
  if (v.typeId() == QMetaType::ULongLong) return QString::number(v.toULongLong());
  return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

void write(const QJsonValue& value, int depth, QString& out) {
  const QString inner(2 * (depth + 1), u' ');
  const QString outer(2 * depth, u' ');
  switch (value.type()) {
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      QStringList keys = object.keys();
      if (keys.isEmpty()) {
        out += QLatin1String("{}");
        return;
      }
      std::sort(keys.begin(), keys.end());
      out += QLatin1String("{\n");
      for (qsizetype i = 0; i < keys.size(); ++i) {
        out += inner + quoted(keys[i]) + QLatin1String(" : ");
        write(object.value(keys[i]), depth + 1, out);
        out += i + 1 < keys.size() ? QLatin1String(",\n") : QLatin1String("\n");
      }
      out += outer + u'}';
      return;
    }
    case QJsonValue::Array: {
      const QJsonArray array = value.toArray();
      if (array.isEmpty()) {
        out += QLatin1String("[]");
        return;
      }
      out += QLatin1String("[\n");
      for (qsizetype i = 0; i < array.size(); ++i) {
        out += inner;
        write(array.at(i), depth + 1, out);
        out += i + 1 < array.size() ? QLatin1String(",\n") : QLatin1String("\n");
      }
      out += outer + u']';
      return;
    }
    case QJsonValue::String:
      out += quoted(value.toString());
      return;
    case QJsonValue::Double:
      out += number(value);
      return;
    case QJsonValue::Bool:
      out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
      return;
    default:
      out += QLatin1String("null");
      return;
  }
}

}  // namespace

bool isValid(const QString& text) { return parse(text).has_value(); }

QString pretty(const QString& text) {
  const std::optional<QJsonDocument> doc = parse(text);
  if (!doc) return text;
  QString out;
  write(doc->isObject() ? QJsonValue(doc->object()) : QJsonValue(doc->array()), 0, out);
  return out;
}

QString publicReadTemplate(const QString& bucket) {
  return QStringList{
      QStringLiteral("{"),
      QStringLiteral("  \"Version\": \"2012-10-17\","),
      QStringLiteral("  \"Statement\": [{"),
      QStringLiteral("    \"Sid\": \"PublicRead\","),
      QStringLiteral("    \"Effect\": \"Allow\","),
      QStringLiteral("    \"Principal\": \"*\","),
      QStringLiteral("    \"Action\": \"s3:GetObject\","),
      QStringLiteral("    \"Resource\": \"arn:aws:s3:::") + bucket + QStringLiteral("/*\""),
      QStringLiteral("  }]"),
      QStringLiteral("}")}
      .join(u'\n');
}

}  // namespace vfsapp::PolicyJson
