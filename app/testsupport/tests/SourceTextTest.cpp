// The comment stripper the structure tests read the tree's sources through: comments go, literals
// stay (raw strings whole), and every line keeps its number. The cases are written as plain
// literals: moc reads this file and takes a raw string's comment markers for comments.
#include <QtTest>

#include "testsupport/SourceText.h"

class SourceTextTest : public QObject {
  Q_OBJECT

 private slots:
  void strips_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("line comment") << "a = 1;  // b\nc;"
                                  << "a = 1;  \nc;";
    QTest::newRow("block comment keeps its line breaks") << "a /* one\ntwo\n*/ b\nc"
                                                         << "a \n\n b\nc";
    QTest::newRow("comment markers in a string") << "s = \"http://x/*y*/\";"
                                                 << "s = \"http://x/*y*/\";";
    QTest::newRow("an include's name") << "#include \"a//b.h\"  // c"
                                       << "#include \"a//b.h\"  ";
    QTest::newRow("escaped quote") << "s = \"a\\\"// b\"; // c"
                                   << "s = \"a\\\"// b\"; ";
    QTest::newRow("a stray quote ends at its line") << "s = \"open\nx; // y\nz"
                                                    << "s = \"open\nx; \nz";
    QTest::newRow("raw string whole") << "s = R\"(a \"b\" // c\n'd' /* e)\"; // f\ng"
                                      << "s = R\"(a \"b\" // c\n'd' /* e)\"; \ng";
    QTest::newRow("raw string with a delimiter") << "s = u8R\"x(a)\" // b)x\"; // c"
                                                 << "s = u8R\"x(a)\" // b)x\"; ";
    QTest::newRow("not a raw string") << "FOR\"(\" // a"
                                      << "FOR\"(\" ";
    QTest::newRow("character literals") << "c = '\"'; d = u'/'; // e"
                                        << "c = '\"'; d = u'/'; ";
    QTest::newRow("digit separator") << "n = 1'000; // a 'quote'"
                                     << "n = 1'000; ";
  }
  void strips() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString out = vfsapp::test::withoutComments(text);
    QCOMPARE(out, expected);
    QCOMPARE(out.count(u'\n'), text.count(u'\n'));
  }
};

QTEST_GUILESS_MAIN(SourceTextTest)
#include "SourceTextTest.moc"
