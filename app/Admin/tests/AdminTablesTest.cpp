// The storage administration's pure rules, as tables: the policy JSON check and its formatted
// form, the rule editors' list, day, max-age and storage class fields, the rules "Add Rule"
// appends, and the order of the buckets pane.
#include <QTest>

#include "Admin/BucketsModel.h"
#include "Admin/PolicyJson.h"
#include "Admin/RuleFields.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// The number fields parse and print by locale. A fixed one makes "1,234" mean 1234 whatever locale
// the machine itself uses.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// Path and name are the same text, so a test that must tell two equally named entries apart has to
// set the path itself, as bucketOrder does.
Entry entry(const QString& name, bool isDir = true) {
  Entry e;
  e.name = name;
  e.path = name;
  e.isDir = isDir;
  return e;
}

}  // namespace

// Qt Test finds the private slots by name: a slot ending in "_data" fills a table, and the slot
// without that ending runs once for each of its rows. The name and type given to addColumn must
// match the QFETCH that reads the column, and a new row needs a value for every column in the
// order they were added.
class AdminTablesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this once, before the first test function, so every table runs in the same
  // environment.
  void initTestCase() { test::pinEnvironment(); }

  // The check is narrower than plain JSON: the top level must be an array or an object, so a lone
  // number, string, null or true is refused although it is well formed.
  void jsonCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("array") << "[1, 2]" << true;
    QTest::newRow("object") << "{\"a\": null}" << true;
    QTest::newRow("empty object") << "{}" << true;
    QTest::newRow("number") << "42" << false;
    QTest::newRow("string") << "\"x\"" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("two values") << "{} {}" << false;
    QTest::newRow("unfinished") << "{\"a\": " << false;
    // The C++ compiler turns this \t into a real tab, which JSON forbids inside a string. The
    // "escaped tab" row doubles the backslash, so there the JSON text holds the two-character
    // escape and passes.
    QTest::newRow("raw tab in a string") << "{\"a\": \"x\ty\"}" << false;
    QTest::newRow("raw line feed in a string") << "{\"a\": \"x\ny\"}" << false;
    QTest::newRow("escaped tab") << "{\"a\": \"x\\ty\\u0009\"}" << true;
    // Many JSON parsers accept a repeated key and keep just one of its values, which would
    // silently drop a condition from a policy. Here it makes the text invalid, at any depth the
    // next row tries.
    QTest::newRow("a key twice") << "{\"a\": 1, \"a\": 2}" << false;
    QTest::newRow("a key twice, nested")
        << "[{\"C\": {\"StringNotEquals\": {}, \"StringNotEquals\": {}}}]" << false;
    // Keys must be unique within one object, not across the document.
    QTest::newRow("one key in two objects") << "[{\"a\": 1}, {\"a\": 2}]" << true;
    QTest::newRow("trailing comma") << "[1, 2,]" << false;
    QTest::newRow("leading zero") << "[01]" << false;
    // JSON allows only space, tab, line feed and carriage return between values, so U+00A0 is an
    // error even though it looks like a space.
    QTest::newRow("no-break space between values") << QString("[1,\u00a02]") << false;
  }
  void jsonCheck() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(PolicyJson::isValid(text), valid);
    if (!valid) QCOMPARE(PolicyJson::pretty(text), text);  // unchanged
  }

  // What the warning says: the key written twice, the control character to escape.
  void jsonProblems() {
    QCOMPARE(PolicyJson::problem(QStringLiteral("{\"Condition\": {\"StringNotEquals\": 1, "
                                                "\"StringNotEquals\": 2}}")),
             std::optional<QString>(
                 "Not valid JSON: the key \"StringNotEquals\" appears twice in one object"));
    // The character is named by its code point in four hex digits: a tab is 9, hence U+0009.
    QCOMPARE(PolicyJson::problem(QStringLiteral("{\"a\": \"x\ty\"}")),
             std::optional<QString>(
                 "Not valid JSON: a control character (U+0009) inside a string must be escaped"));
    // A scalar breaks the rule on the top level but gets the general message, without a reason
    // after it. Valid text gives no value at all, as the next check shows.
    QCOMPARE(PolicyJson::problem(QStringLiteral("42")), std::optional<QString>("Not valid JSON"));
    QCOMPARE(PolicyJson::problem(QStringLiteral("{}")), std::optional<QString>());
  }

  void prettyForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pretty");
    QTest::newRow("array") << "[1,2]"
                           << "[\n  1,\n  2\n]";
    // These integers need all 63 bits. Read through a double, which is exact only up to 2^53,
    // 9223372036854775807 would come back as 9223372036854775808.
    QTest::newRow("64-bit integer kept")
        << "{\"n\":9223372036854775807,\"m\":-9223372036854775807}"
        << "{\n  \"m\" : -9223372036854775807,\n  \"n\" : 9223372036854775807\n}";
    QTest::newRow("fraction, true, null, empty containers")
        << "[1.5, true, null, {}, []]"
        << "[\n  1.5,\n  true,\n  null,\n  {},\n  []\n]";
    // After the C++ escapes the input is {"a\/b": "x\"y/z\n"}. The optional escape of the slash is
    // dropped, while the quote and the line feed must stay escaped for the result to remain valid.
    QTest::newRow("slashes unescaped, quotes escaped") << "{\"a\\/b\": \"x\\\"y/z\\n\"}"
                                                       << "{\n  \"a/b\" : \"x\\\"y/z\\n\"\n}";
    // Keys are sorted inside each object, with two more spaces of indent per level. Letters such
    // as é are written as they are.
    QTest::newRow("nested, sorted")
        << "{\"b\":{\"d\":[{\"f\":1}],\"c\":2},\"a\":\"é\"}"
        << "{\n  \"a\" : \"é\",\n  \"b\" : {\n    \"c\" : 2,\n    \"d\" : [\n      {\n"
           "        \"f\" : 1\n      }\n    ]\n  }\n}";
  }
  void prettyFormEscapesWhatAnEditorChanges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pretty");
    QTest::newRow("no-break space")
        << QString("{\"a\":\"x\u00a0y\"}") << "{\n  \"a\" : \"x\\u00a0y\"\n}";
    QTest::newRow("line and paragraph separators")
        << QString("{\"a\":\"x\u2028y\u2029z\"}") << "{\n  \"a\" : \"x\\u2028y\\u2029z\"\n}";
    QTest::newRow("ideographic space, zero-width space in a key")
        << QString("{\"k\u200b\":\"\u3000\"}") << "{\n  \"k\\u200b\" : \"\\u3000\"\n}";
    QTest::newRow("escaped form kept") << "{\"a\":\"x\\u00a0y\"}"
                                       << "{\n  \"a\" : \"x\\u00a0y\"\n}";
  }
  void prettyFormEscapesWhatAnEditorChanges() {
    QFETCH(QString, text);
    QFETCH(QString, pretty);
    QCOMPARE(PolicyJson::pretty(text), pretty);
    // Formatting the formatted text again must change nothing, so the escapes don't pile up.
    QCOMPARE(PolicyJson::pretty(pretty), pretty);
    // This looks at the expected text, which the first comparison has shown equal to the output.
    // It catches a row whose expectation itself holds a raw special character.
    for (const QChar c : pretty) QVERIFY(c.unicode() < 0x80);
  }

  void prettyForm() {
    QFETCH(QString, text);
    QFETCH(QString, pretty);
    QCOMPARE(PolicyJson::pretty(text), pretty);
    QCOMPARE(PolicyJson::pretty(pretty), pretty);  // a fixed point
  }

  // The template for "photos": ten lines; formatted, "Statement" comes first and the statement's
  // members are sorted, the resource with its slashes as they are.
  void publicReadTemplate() {
    const QString t = PolicyJson::publicReadTemplate(QStringLiteral("photos"));
    const QStringList lines = t.split(u'\n');
    // Ten lines mean nine line feeds, since the text has none at its end. A final one would make
    // split return an eleventh, empty item.
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[7], QStringLiteral("    \"Resource\": \"arn:aws:s3:::photos/*\""));
    QVERIFY(!t.endsWith(u'\n'));
    QVERIFY(PolicyJson::isValid(t));
    QCOMPARE(PolicyJson::pretty(t),
             QStringLiteral("{\n"
                            "  \"Statement\" : [\n"
                            "    {\n"
                            "      \"Action\" : \"s3:GetObject\",\n"
                            "      \"Effect\" : \"Allow\",\n"
                            "      \"Principal\" : \"*\",\n"
                            "      \"Resource\" : \"arn:aws:s3:::photos/*\",\n"
                            "      \"Sid\" : \"PublicRead\"\n"
                            "    }\n"
                            "  ],\n"
                            "  \"Version\" : \"2012-10-17\"\n"
                            "}"));
  }

  void listField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("shown");
    // Splitting at the commas gives GET, an empty part, PUT, a blank and another empty part. Only
    // the two with text remain, and joining puts a comma and a space between them.
    QTest::newRow("commas and blanks") << "GET,,PUT, ," << QStringList{"GET", "PUT"} << "GET, PUT";
    QTest::newRow("trimmed, tabs") << " a ,\tb\t" << QStringList{"a", "b"} << "a, b";
    QTest::newRow("duplicates kept") << "x,x" << QStringList{"x", "x"} << "x, x";
    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("blank") << " , " << QStringList{} << "";
    QTest::newRow("inner spaces kept") << "a b, c" << QStringList{"a b", "c"} << "a b, c";
  }
  // Parsing and joining are checked apart: the shown text is built from the expected list, not
  // from what parseList returned.
  void listField() {
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    QFETCH(QString, shown);
    QCOMPARE(RuleFields::parseList(text), list);
    QCOMPARE(RuleFields::joinList(list), shown);
  }

  void daysField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("days");  // 0: unset
    QTest::newRow("whole number") << "30" << 30;
    QTest::newRow("grouped") << "1,234" << 1234;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("zero clears") << "0" << 0;
    QTest::newRow("negative clears") << "-3" << 0;
    QTest::newRow("empty clears") << "" << 0;
    QTest::newRow("not a number") << "soon" << 0;
    // 99999999999 is above 2147483647, the largest qint32. It must read as unset, neither wrapped
    // nor clamped to the limit.
    QTest::newRow("beyond 32 bits") << "99999999999" << 0;
    QTest::newRow("largest") << "2147483647" << 2147483647;
  }
  void daysField() {
    QFETCH(QString, text);
    QFETCH(int, days);
    const std::optional<qint32> read = RuleFields::readDays(text, kUs);
    QCOMPARE(read.value_or(0), days);
    // value_or(0) can't tell a stored 0 from no value, so this also requires that zero, negative
    // and unreadable input leave the optional empty.
    QCOMPARE(read.has_value(), days != 0);
    QCOMPARE(RuleFields::daysText(read, kUs), days ? kUs.toString(days) : QString());
    // A negative count is dropped here too, when it comes as a number and not as typed text.
    QCOMPARE(RuleFields::keptDays(-1), std::optional<qint32>());
  }

  // Presence has its own column because 0 is a real max-age, unlike in the days field, where it
  // means unset.
  void maxAgeField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("seconds");
    QTest::newRow("grouped") << "3,600" << true << 3600;
    QTest::newRow("zero is a value") << "0" << true << 0;
    QTest::newRow("no range check") << "-5" << true << -5;
    QTest::newRow("empty is absent") << "" << false << 0;
    QTest::newRow("blank is absent") << " \t" << false << 0;
    QTest::newRow("not a number") << "x" << false << 0;
  }
  void maxAgeField() {
    QFETCH(QString, text);
    QFETCH(bool, present);
    QFETCH(int, seconds);
    const std::optional<qint32> read = RuleFields::readMaxAge(text, kUs);
    QCOMPARE(read.has_value(), present);
    QCOMPARE(read.value_or(0), seconds);
    QCOMPARE(RuleFields::maxAgeText(read, kUs), present ? kUs.toString(seconds) : QString());
  }

  void storageClassField() {
    QCOMPARE(RuleFields::readStorageClass(QString()), std::optional<QString>());
    // Blanks are kept as typed: this field isn't trimmed, unlike the items of a list field.
    QCOMPARE(RuleFields::readStorageClass(QStringLiteral("  ")), std::optional<QString>("  "));
    QCOMPARE(RuleFields::readStorageClass(QStringLiteral("GLACIER")),
             std::optional<QString>("GLACIER"));
  }

  void newRules() {
    const CORSRule c = RuleFields::newCorsRule();
    QVERIFY(!c.id);
    QCOMPARE(c.allowedOrigins, QStringList{"*"});
    // QCOMPARE is a macro, and the preprocessor doesn't see braces as grouping. Without the extra
    // parentheses the comma between the methods would split the list into two arguments.
    QCOMPARE(c.allowedMethods, (QStringList{"GET", "HEAD"}));
    QCOMPARE(c.allowedHeaders, std::optional<QStringList>(QStringList{"*"}));
    QCOMPARE(c.exposeHeaders, std::optional<QStringList>(QStringList{"ETag"}));
    QCOMPARE(c.maxAgeSeconds, std::optional<qint32>(3600));

    const LifecycleRule first = RuleFields::newLifecycleRule({});
    QCOMPARE(first.id, QStringLiteral("rule-1"));
    QVERIFY(first.enabled && first.prefix.isEmpty());
    QCOMPARE(first.abortIncompleteDays, std::optional<qint32>(7));
    QVERIFY(!first.expirationDays && !first.noncurrentExpirationDays && !first.transitionDays &&
            !first.transitionStorageClass);
    // A name no rule of the list has: after removing rule-1 of two, the next is rule-3.
    LifecycleRule second = first;
    second.id = QStringLiteral("rule-2");
    // With only rule-2 in the list, the free number 1 isn't taken up again.
    QCOMPARE(RuleFields::newLifecycleRule({second}).id, QStringLiteral("rule-3"));
    QCOMPARE(RuleFields::newLifecycleRule({first}).id, QStringLiteral("rule-2"));
  }

  // A rule read with parts the editor can't show is marked with their words.
  void markedRules() {
    LifecycleRule rule;
    QVERIFY(!RuleFields::isMarked(rule) && RuleFields::markText(rule).isEmpty());
    // An empty list counts the same as no list: neither marks the rule.
    rule.notShown = QStringList{};
    QVERIFY(!RuleFields::isMarked(rule));
    rule.notShown = QStringList{"a tag filter"};
    QVERIFY(RuleFields::isMarked(rule));
    QCOMPARE(RuleFields::markText(rule),
             QStringLiteral("Also uses a tag filter, which this editor can't show. Only its name "
                            "and Enabled can change; the rest stays as it is on the bucket."));
    // Three parts are joined with a comma and then "and", with no comma before the "and".
    rule.notShown = QStringList{"a tag filter", "an expiration date", "more than one transition"};
    QVERIFY(RuleFields::markText(rule).startsWith(
        "Also uses a tag filter, an expiration date and more than one transition, "));
  }

  // Long texts show cut.
  void shownTexts() {
    const QString whole(RuleFields::kShownChars, u'x');
    QCOMPARE(RuleFields::shownText(whole), whole);
    QVERIFY(!RuleFields::isCut(whole));
    // One character over the limit is enough to be cut. The ellipsis comes after the kShownChars
    // kept characters, so the shown text is one longer than the limit.
    const QString longer = whole + u'y';
    QVERIFY(RuleFields::isCut(longer));
    QCOMPARE(RuleFields::shownText(longer), whole + QChar(0x2026));
  }

  // Folders only, in the file manager's name order (case ignored, digits by value), stably.
  void bucketOrder() {
    // Sorting by character code would give B2, a, b10, and ignoring case alone would put b10
    // before B2.
    QList<Entry> rows =
        bucketRows({entry("b10"), entry("B2"), entry("note.txt", false), entry("a")});
    QStringList names;
    for (const Entry& e : rows) names << e.name;
    QCOMPARE(names, (QStringList{"a", "B2", "b10"}));

    // Equal names, told apart only by path, must keep the order they came in.
    Entry one = entry("same"), two = entry("same");
    two.path = QStringLiteral("second");
    rows = bucketRows({entry("z"), one, two});
    QCOMPARE(rows[0].path, QStringLiteral("same"));
    QCOMPARE(rows[1].path, QStringLiteral("second"));
  }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(AdminTablesTest)
#include "AdminTablesTest.moc"
