/*
 * Policy text passes two readers before it counts as JSON: a strict hand-written checker that
 * supplies the wording of an error, then Qt's parser, which builds the tree. The validity test and
 * the formatter share that pair, so whatever gets reformatted is also text the validity test
 * accepts. The writer walks Qt's tree recursively and appends to one string. Nothing is kept
 * between calls: the checker's position and first problem live for a single run.
 */
#include "Admin/PolicyJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cctype>

namespace vfsapp::PolicyJson {

namespace {

// A strict reader of JSON text that only checks it (RFC 8259, no key twice in one object).
class Checker {
 public:
  explicit Checker(const QString& text) : m_text(text) {}

  // Works once per object, since m_at and m_problem are not reset. Only blanks may follow the
  // top-level value, so `{} x` fails at the size test.
  std::optional<QString> run() {
    skipBlanks();
    if (m_at >= m_text.size() || (m_text[m_at] != u'{' && m_text[m_at] != u'[')) return fail();
    if (!value(0)) return m_problem;
    skipBlanks();
    if (m_at != m_text.size()) return fail();
    return std::nullopt;
  }

 private:
  // Bounds the recursion of value(), object() and array(), so deeply nested input fails instead of
  // using up the stack. The top value has depth 0 and depth 512 still passes: 513 nested arrays
  // are accepted, 514 are not.
  static constexpr int kMaxDepth = 512;

  // The first problem wins, so a specific reason set deep inside survives the plain failed() calls
  // made while the recursion unwinds.
  std::optional<QString> fail(const QString& why = QString()) {
    if (!m_problem)
      m_problem = why.isEmpty() ? QStringLiteral("Not valid JSON")
                                : QStringLiteral("Not valid JSON: ") + why;
    return m_problem;
  }
  bool failed(const QString& why = QString()) {
    fail(why);
    return false;
  }
  // Gives a null character at the end of the text. It matches no token, so callers need no bounds
  // check of their own.
  QChar peek() const { return m_at < m_text.size() ? m_text[m_at] : QChar(); }
  void skipBlanks() {
    while (m_at < m_text.size()) {
      const char16_t c = m_text[m_at].unicode();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
      ++m_at;
    }
  }
  bool literal(QLatin1String word) {
    // mid() stops at the end of the text, so a truncated `tru` compares unequal. What follows the
    // word is left to the caller: `truex` fails there at the x.
    if (QStringView(m_text).mid(m_at, word.size()) != word) return failed();
    m_at += word.size();
    return true;
  }
  bool value(int depth) {
    if (depth > kMaxDepth) return failed();
    skipBlanks();
    switch (peek().unicode()) {
      case u'{':
        return object(depth);
      case u'[':
        return array(depth);
      case u'"': {
        QString ignored;
        return string(ignored);
      }
      case u't':
        return literal(QLatin1String("true"));
      case u'f':
        return literal(QLatin1String("false"));
      case u'n':
        return literal(QLatin1String("null"));
      // Everything else, the null character at the end included, lands here and fails for want of
      // a digit.
      default:
        return number();
    }
  }
  bool object(int depth) {
    ++m_at;
    QSet<QString> keys;
    skipBlanks();
    if (peek() == u'}') {
      ++m_at;
      return true;
    }
    for (;;) {
      skipBlanks();
      QString key;
      // This also refuses a trailing comma: after `{"a":1,` the loop comes back here and finds the
      // closing brace instead of a quote.
      if (peek() != u'"' || !string(key)) return failed();
      if (keys.contains(key))
        return failed(QStringLiteral("the key \"%1\" appears twice in one object").arg(key));
      keys.insert(key);
      skipBlanks();
      if (peek() != u':') return failed();
      ++m_at;
      if (!value(depth + 1)) return false;
      skipBlanks();
      if (peek() == u',') {
        ++m_at;
        continue;
      }
      if (peek() != u'}') return failed();
      ++m_at;
      return true;
    }
  }
  bool array(int depth) {
    ++m_at;
    skipBlanks();
    if (peek() == u']') {
      ++m_at;
      return true;
    }
    for (;;) {
      // A value must follow each comma, so `[1,]` reaches number() at the bracket and fails.
      if (!value(depth + 1)) return false;
      skipBlanks();
      if (peek() == u',') {
        ++m_at;
        continue;
      }
      if (peek() != u']') return failed();
      ++m_at;
      return true;
    }
  }
  // Starts on the opening quote and, on success, stops just past the closing one, with the decoded
  // text in out. Running out of text first is a failure.
  bool string(QString& out) {
    ++m_at;
    while (m_at < m_text.size()) {
      const char16_t c = m_text[m_at++].unicode();
      if (c == u'"') return true;
      if (c < 0x20)
        return failed(QStringLiteral("a control character (U+%1) inside a string must be escaped")
                          .arg(QString::number(int(c), 16).toUpper().rightJustified(4, u'0')));
      if (c != u'\\') {
        out += QChar(c);
        continue;
      }
      if (m_at >= m_text.size()) return failed();
      const char16_t e = m_text[m_at++].unicode();
      switch (e) {
        case u'"':
        case u'\\':
        case u'/':
          out += QChar(e);
          break;
        case u'b':
          out += u'\b';
          break;
        case u'f':
          out += u'\f';
          break;
        case u'n':
          out += u'\n';
          break;
        case u'r':
          out += u'\r';
          break;
        case u't':
          out += u'\t';
          break;
        case u'u': {
          bool ok = false;
          const uint code = QStringView(m_text).mid(m_at, 4).toUInt(&ok, 16);
          if (!ok || m_at + 4 > m_text.size()) return failed();
          for (qsizetype i = 0; i < 4; ++i)
            if (!isxdigit(m_text[m_at + i].unicode())) return failed();
          m_at += 4;
          out += QChar(char16_t(code));
          break;
        }
        default:
          return failed();
      }
    }
    return failed();
  }
  bool number() {
    const qsizetype start = m_at;
    auto digits = [this] {
      const qsizetype from = m_at;
      while (m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') ++m_at;
      return m_at - from;
    };
    if (peek() == u'-') ++m_at;
    // A leading zero ends the integer part. In `01` the 1 is left over, and the caller fails on it
    // where it expects a comma, a closing bracket or the end.
    if (peek() == u'0') {
      ++m_at;
    } else if (digits() == 0) {
      return failed();
    }
    if (peek() == u'.') {
      ++m_at;
      if (digits() == 0) return failed();
    }
    if (peek() == u'e' || peek() == u'E') {
      ++m_at;
      if (peek() == u'+' || peek() == u'-') ++m_at;
      if (digits() == 0) return failed();
    }
    return m_at > start;
  }

  // A reference, not a copy: the text must outlive the checker.
  const QString& m_text;
  qsizetype m_at = 0;
  std::optional<QString> m_problem;
};

std::optional<QJsonDocument> parse(const QString& text) {
  // Must run before Qt's parser, which takes a repeated key without an error, so one of the values
  // would be lost silently.
  if (Checker(text).run()) return std::nullopt;
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray()))
    return std::nullopt;
  return doc;
}

// Characters a text editor would change or hide: spaces other than U+0020, line and paragraph
// separators, the other C1 and format controls, and the byte order mark.
bool heldAsEscape(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0x7f && u <= 0x9f) return true;
  if (u == 0xfeff) return true;
  const QChar::Category cat = c.category();
  return cat == QChar::Separator_Space || cat == QChar::Separator_Line ||
         cat == QChar::Separator_Paragraph || cat == QChar::Other_Format;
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
        if (c.unicode() < 0x20 || heldAsEscape(c))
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
  // The fewest digits that read back as the same double, so 0.1 stays 0.1 and not
  // 0.10000000000000001.
  return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// The caller has already indented the value's first line. Here members get inner and the closing
// bracket gets outer: four and two spaces at depth 1. The recursion is bounded because parse() let
// the text through only within the checker's depth limit.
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
      // The same members give the same text whatever order they came in. Arrays keep their order.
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

std::optional<QString> problem(const QString& text) {
  if (std::optional<QString> why = Checker(text).run()) return why;
  // Qt has the last word: a text the checker passes but Qt refuses gets the general message, so
  // isValid() agrees with what parse() can return.
  if (!parse(text)) return QStringLiteral("Not valid JSON");
  return std::nullopt;
}

bool isValid(const QString& text) { return !problem(text); }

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
