// Texts typed one item a line: split at every line break, trimmed, blanks dropped.
#include <QtTest>

#include "Helpers/Lines.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

// Checks lines() with one table: each row pairs a text with the exact list expected, so order and
// dropped pieces are compared too.
class LinesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void linesSplitsAndTrims_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("mixed breaks") << QStringLiteral("  *.tmp \r\n\n.DS_Store\t\n   \n")
                                  << QStringList{"*.tmp", ".DS_Store"};
    QTest::newRow("empty") << QString() << QStringList{};
    // U+2028 ends a line and U+00A0 counts as a blank, so every piece trims to nothing.
    QTest::newRow("only blanks") << QStringLiteral(" \t\n\r\n \u2028\u00a0\n") << QStringList{};
    QTest::newRow("inner blanks kept") << QStringLiteral(" a b ") << QStringList{"a b"};
    QTest::newRow("every break") << QStringLiteral("a\u000bb\u000cc\rd\u0085e\u2028f\u2029g")
                                 << QStringList{"a", "b", "c", "d", "e", "f", "g"};
    QTest::newRow("space separators trimmed")
        << QStringLiteral("\u3000x\u2003") << QStringList{"x"};
  }
  void linesSplitsAndTrims() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(lines(text), expected);
  }
};

QTEST_GUILESS_MAIN(LinesTest)

#include "LinesTest.moc"
