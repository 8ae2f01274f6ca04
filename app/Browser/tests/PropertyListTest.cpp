// Property lists from untrusted files: binary and XML values, and every malformed or hostile
// form refused (offsets, counts, cycles, depth, lengths).
#include <QtTest>

#include "Browser/PropertyList.h"
#include "DsStoreWriter.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using namespace vfsapp::dstest;

namespace {

// n arrays nested in one another around an empty one.
QByteArray nestedArrays(int n) {
  // Object i refers to object i + 1 and the last one is empty, so the list holds n + 1 arrays in
  // all: nestedArrays(63) is 64 deep.
  QList<QByteArray> objects;
  for (int i = 0; i < n; ++i) objects.append(marker(0xA, 1) + refs({quint64(i + 1)}));
  objects.append(marker(0xA, 0));
  return bplistRaw(objects);
}

// Each array holds the next one twice: 2^levels paths, levels + 1 objects.
QByteArray sharedArrays(int levels) {
  // Object 0 is the outermost array and both its references name object 1, and so on down to the
  // one string at the end.
  QList<QByteArray> objects;
  for (int i = 0; i < levels; ++i)
    objects.append(marker(0xA, 2) + refs({quint64(i + 1), quint64(i + 1)}));
  objects.append(marker(0x5, 1) + "x");
  return bplistRaw(objects);
}

}  // namespace

// Qt Test runs a slot once for each row of the _data function that bears its name, so a new
// malformed form needs only a row in refused_data(), and a new scalar only one in
// binaryScalars_data().
class PropertyListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void values() {
    // Values chosen for their encodings: the emoji lies outside the 16-bit range and takes a
    // surrogate pair, 1 << 40 doesn't fit 32 bits, and 40 characters are more than a marker's low
    // four bits can state, so that length has to follow as an integer. The data's explicit size of
    // 2 keeps its leading zero byte from ending the literal.
    const QVariantMap value{{"name", "Caf\u00e9 \U0001F600"},
                            {"ascii", "plain"},
                            {"yes", true},
                            {"no", false},
                            {"count", qlonglong(-5)},
                            {"big", qlonglong(1) << 40},
                            {"real", 2.5},
                            {"data", QByteArray("\x00\xff", 2)},
                            {"long", QString(40, 'y')},
                            {"list", QVariantList{1, "two", QVariantMap{{"three", 3}}}}};
    const auto binary = PropertyList::decode(bplist(value));
    QVERIFY(binary);
    QCOMPARE(binary->typeId(), QMetaType::QVariantMap);
    const QVariantMap got = binary->toMap();
    QCOMPARE(got.value("name").toString(), value.value("name").toString());
    QCOMPARE(got.value("ascii").toString(), QStringLiteral("plain"));
    // The type is checked as well, since toBool() would also be true for an integer 1.
    QCOMPARE(got.value("yes").typeId(), QMetaType::Bool);
    QCOMPARE(got.value("yes").toBool(), true);
    QCOMPARE(got.value("no").toBool(), false);
    QCOMPARE(got.value("count").toLongLong(), -5);
    QCOMPARE(got.value("big").toLongLong(), qlonglong(1) << 40);
    QCOMPARE(got.value("real").toDouble(), 2.5);
    QCOMPARE(got.value("data").toByteArray(), QByteArray("\x00\xff", 2));
    QCOMPARE(got.value("long").toString(), QString(40, 'y'));
    QCOMPARE(got.value("list").toList().value(2).toMap().value("three").toLongLong(), 3);

    // The XML form with what real files carry around the values: a byte order mark, a DOCTYPE
    // naming an outside DTD, and base64 broken over two lines. Joined, AAH/ gives 00 01 ff and
    // AA== gives the final 00.
    const auto xml = PropertyList::decode(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist "
        "version=\"1.0\"><dict><key>a</key><array><integer>-3</integer><real>1.5</real><true/>"
        "<false/><string>x &amp; y</string><data>AAH/\n  "
        "AA==</data><date>2026-12-17T11:21:00Z</date>"
        "<dict/></array></dict></plist>\n");
    QVERIFY(xml);
    const QVariantList list = xml->toMap().value("a").toList();
    QCOMPARE(list.size(), 8);
    QCOMPARE(list[0].toLongLong(), -3);
    QCOMPARE(list[1].toDouble(), 1.5);
    QCOMPARE(list[2], QVariant(true));
    QCOMPARE(list[3], QVariant(false));
    QCOMPARE(list[4].toString(), QStringLiteral("x & y"));
    QCOMPARE(list[5].toByteArray(), QByteArray("\x00\x01\xff\x00", 4));
    QCOMPARE(list[6].toDateTime(), QDateTime(QDate(2026, 12, 17), QTime(11, 21), QTimeZone::utc()));
    QCOMPARE(list[7].typeId(), QMetaType::QVariantMap);
  }

  // Objects a binary list can hold beyond what the writer makes.
  void binaryScalars_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QVariant>("value");
    // An integer marker's low four bits are the power of two of its byte count: 0x10 is followed
    // by 1 byte, 0x13 by 8, 0x14 by 16. Short integers are unsigned, so ff is 255 and not -1; the
    // 8-byte form is signed.
    QTest::newRow("1-byte integer") << QByteArray("\x10\xff", 2) << QVariant(qlonglong(255));
    QTest::newRow("8-byte negative")
        << QByteArray("\x13\xff\xff\xff\xff\xff\xff\xff\xfe", 9) << QVariant(qlonglong(-2));
    QTest::newRow("16-byte small")
        << QByteArray(1, '\x14') + QByteArray(15, '\0') + '\x07' << QVariant(qlonglong(7));
    // The upper eight bytes are zero and the lower all ones: 2^64 - 1, too large for qlonglong but
    // still held by quint64. One more is refused below.
    QTest::newRow("16-byte unsigned")
        << QByteArray(1, '\x14') + QByteArray(8, '\0') + QByteArray(8, '\xff')
        << QVariant(~quint64(0));
    QTest::newRow("float") << QByteArray("\x22\x3f\xc0\x00\x00", 5) << QVariant(1.5);
    // Dates are seconds from the start of 2001 in UTC, as a big-endian double, so zero is that
    // moment itself.
    QTest::newRow("date") << QByteArray("\x33\x00\x00\x00\x00\x00\x00\x00\x00", 9)
                          << QVariant(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    // The marker's 1 counts 16-bit units, not bytes: two bytes follow.
    QTest::newRow("utf-16 text") << QByteArray("\x61\x00\xe9", 3)
                                 << QVariant(QStringLiteral("\u00e9"));
    QTest::newRow("uid") << QByteArray("\x80\x05", 2) << QVariant::fromValue(PropertyList::Uid{5});
    QTest::newRow("null") << QByteArray(1, '\0') << QVariant();
  }
  void binaryScalars() {
    QFETCH(QByteArray, object);
    QFETCH(QVariant, value);
    const auto got = PropertyList::decode(bplistRaw({object}));
    // For the null row this tells a decoded null, which is a result holding an invalid QVariant,
    // from a refusal, which is no result at all.
    QVERIFY(got);
    QCOMPARE(*got, value);
  }

  void dictionaryWithOtherKeys() {
    // Key references come before value references: object 1, the integer 1, is the key and object
    // 2, true, its value. QVariantMap has only string keys, so the result needs a type of its own.
    const auto got = PropertyList::decode(
        bplistRaw({marker(0xD, 1) + refs({1}) + refs({2}), "\x10\x01", "\x09"}));
    QVERIFY(got);
    QCOMPARE(got->typeId(), QMetaType::fromType<PropertyList::OtherDictionary>().id());
  }

  // Shared objects are decoded once: 2^40 paths through 41 objects finish at once.
  void sharedObjectsAreDecodedOnce() {
    const auto got = PropertyList::decode(sharedArrays(40));
    QVERIFY(got);
    // Only the top level is looked at; walking the whole result would itself follow all 2^40
    // paths.
    QCOMPARE(got->toList().size(), 2);
  }

  // A list may declare far more objects than it uses (here a million, all at one offset): the
  // value is what its top object holds.
  void manyDeclaredObjectsFewDecoded() {
    const quint64 count = 1000000;
    // Written by hand: the only object, false, is the byte at offset 8, right after the header,
    // and the offset table starts at 9 with a million one-byte entries that all say 8.
    QByteArray list = "bplist00\x08";
    list += QByteArray(qsizetype(count), '\x08');
    // The trailer: six zero bytes, the offset size and the reference size (1 each), then object
    // count, top object and table offset as big-endian 64-bit numbers.
    list += QByteArray(6, '\0') + char(1) + char(1);
    for (quint64 v : {count, quint64(0), quint64(9)})
      for (int i = 7; i >= 0; --i) list += char((v >> (8 * i)) & 0xFF);
    const auto got = PropertyList::decode(list);
    QVERIFY(got);
    QCOMPARE(got->typeId(), QMetaType::Bool);
    QCOMPARE(got->toBool(), false);
  }

  // The most entries a list may hold still decode.
  void entriesUpToTheLimit() {
    // One array of n one-byte references, all to the same false. Entries are counted by reference,
    // not by object: the file has just two objects.
    const quint64 n = PropertyList::kMaxEntries;
    const auto got = PropertyList::decode(bplistRaw(
        {marker(0xA, n) + QByteArray(qsizetype(n), '\x01'), QByteArray(1, '\x08')}, 0, 1, 4));
    QVERIFY(got);
    QCOMPARE(got->toList().size(), qsizetype(n));
  }

  void refused_data() {
    QTest::addColumn<QByteArray>("data");
    // A valid list holding only true. The rows built from it or from the same object spoil one
    // thing each, so that nothing else explains the refusal.
    const QByteArray one = bplistRaw({"\x09"});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a property list") << QByteArray("hello");
    QTest::newRow("header only") << QByteArray("bplist00");
    QTest::newRow("other version") << QByteArray("bplist01") + one.mid(8);
    QTest::newRow("trailer cut") << one.left(one.size() - 1);
    QTest::newRow("no objects") << bplistRaw({"\x09"}, 0, 2, 4, 0);
    QTest::newRow("top object beyond the count") << bplistRaw({"\x09"}, 1);
    // 2^62 objects with 4-byte offsets need 2^64 bytes, which wraps to 0 in 64 bits, so a size
    // check that simply multiplies would let this through.
    QTest::newRow("huge object count") << bplistRaw({"\x09"}, 0, 2, 4, quint64(1) << 62);
    QTest::newRow("offset size 0") << bplistRaw({"\x09"}, 0, 2, 0);
    QTest::newRow("reference size 9") << bplistRaw({"\x09"}, 0, 9, 4);
    QTest::newRow("offset table in the trailer") << bplistRaw({"\x09"}, 0, 2, 4, {}, 1000);
    QTest::newRow("offset table in the header") << bplistRaw({"\x09"}, 0, 2, 4, {}, 3);
    // Offset 8 is past the header, unlike the row before, but it leaves no room for an object
    // ahead of the table.
    QTest::newRow("object offset into the table") << bplistRaw({"\x09"}, 0, 2, 4, {}, 8);
    QTest::newRow("array contains itself") << bplistRaw({marker(0xA, 1) + refs({0})});
    // Array 0 holds dictionary 1, whose value is array 0 again: the cycle runs through a
    // dictionary's value, not only through arrays.
    QTest::newRow("indirect cycle") << bplistRaw(
        {marker(0xA, 1) + refs({1}), marker(0xD, 1) + refs({2}) + refs({0}), marker(0x5, 1) + "k"});
    QTest::newRow("reference beyond the objects") << bplistRaw({marker(0xA, 1) + refs({9})});
    QTest::newRow("string longer than the data") << bplistRaw({marker(0x5, 200) + "abc"});
    // Counted in 16-bit units, this length is 4294967294 bytes, more than a signed 32-bit size can
    // hold.
    QTest::newRow("utf-16 longer than the data") << bplistRaw({marker(0x6, 0x7fffffff) + "ab"});
    QTest::newRow("array count beyond the data") << bplistRaw({marker(0xA, 0x7fffffff)});
    // 0x5f announces that the length follows as an integer, but 0x22 marks a float.
    QTest::newRow("bad length marker") << bplistRaw({QByteArray("\x5f\x22\x00\x00\x00\x00", 6)});
    // The upper half is 1 and the lower 0, which is 2^64, the first value quint64 can't hold.
    QTest::newRow("16-byte integer too large")
        << bplistRaw({QByteArray(1, '\x14') + QByteArray(7, '\0') + '\x01' + QByteArray(8, '\0')});
    QTest::newRow("integer of 32 bytes")
        << bplistRaw({QByteArray(1, '\x15') + QByteArray(32, '\0')});
    QTest::newRow("unknown marker") << bplistRaw({"\x70"});
    // More entries than any folder's settings hold, in one container, over several, or in XML.
    const quint64 wide = PropertyList::kMaxEntries + 1;
    QTest::newRow("array past the entry limit") << bplistRaw(
        {marker(0xA, wide) + QByteArray(qsizetype(wide), '\x01'), QByteArray(1, '\x08')}, 0, 1, 4);
    // Each array alone stays within the limit, but together they pass it: for a limit of 100, half
    // is 51 and the two make 102. They are separate objects, so decoding shared objects once
    // doesn't spare the second.
    const quint64 half = PropertyList::kMaxEntries / 2 + 1;
    QTest::newRow("two arrays past the entry limit together") << bplistRaw(
        {marker(0xA, 2) + refs({1, 2}), marker(0xA, half) + refs({3}).repeated(qsizetype(half)),
         marker(0xA, half) + refs({3}).repeated(qsizetype(half)), QByteArray(1, '\x08')},
        0, 2, 4);
    QTest::newRow("xml array past the entry limit")
        << QByteArray("<plist version=\"1.0\"><array>") + QByteArray("<false/>").repeated(wide) +
               QByteArray("</array></plist>");
    // These eight bytes are infinity as a double, which has no date.
    QTest::newRow("date not finite")
        << bplistRaw({QByteArray("\x33\x7f\xf0\x00\x00\x00\x00\x00\x00", 9)});
    QTest::newRow("65 nested arrays") << nestedArrays(65);
    // The first reference reaches the shared chain at 1 + 41 = 42 levels, which is allowed; the
    // second at 1 + 40 + 41 = 82, which isn't. A decoder that reuses the finished chain must
    // therefore count its depth again where it is reused.
    QTest::newRow("sharing deepens past the limit") << [] {
      // A 41-deep chain met first right below the top, then again at the end of a 40-deep one.
      QList<QByteArray> objects{marker(0xA, 2) + refs({41, 1})};
      for (int i = 1; i < 40; ++i) objects.append(marker(0xA, 1) + refs({quint64(i + 1)}));
      objects.append(marker(0xA, 1) + refs({41}));
      for (int i = 41; i < 81; ++i) objects.append(marker(0xA, 1) + refs({quint64(i + 1)}));
      objects.append(marker(0xA, 0));
      return bplistRaw(objects);
    }();
    QTest::newRow("xml: unknown element")
        << QByteArray("<plist><dict><key>a</key><thing/></dict></plist>");
    QTest::newRow("xml: value without key")
        << QByteArray("<plist><dict><string>a</string></dict></plist>");
    QTest::newRow("xml: key without value")
        << QByteArray("<plist><dict><key>a</key></dict></plist>");
    QTest::newRow("xml: bad base64") << QByteArray("<plist><data>@@@</data></plist>");
    QTest::newRow("xml: bad integer") << QByteArray("<plist><integer>12x</integer></plist>");
    QTest::newRow("xml: text in true") << QByteArray("<plist><true>x</true></plist>");
    QTest::newRow("xml: two values") << QByteArray("<plist><true/><false/></plist>");
    QTest::newRow("xml: not closed") << QByteArray("<plist><dict><key>a</key><true/>");
    QTest::newRow("xml: 65 nested arrays") << QByteArray("<plist>") +
                                                  QByteArray("<array>").repeated(65) +
                                                  QByteArray("</array>").repeated(65) + "</plist>";
    // Each entity repeats the one before it many times, so a few hundred bytes of text would
    // multiply at every level if expanded.
    QTest::newRow("xml: entity expansion") << QByteArray(
        "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<plist><string>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</string></plist>");
  }
  void refused() {
    QFETCH(QByteArray, data);
    QVERIFY(!PropertyList::decode(data));
  }

  void depthLimitsAccept() {
    // Both forms here are exactly 64 arrays deep, the binary one because of its empty innermost
    // array; refused_data() holds the deeper ones.
    QVERIFY(PropertyList::decode(nestedArrays(63)));
    QVERIFY(PropertyList::decode(QByteArray("<plist>") + QByteArray("<array>").repeated(64) +
                                 QByteArray("</array>").repeated(64) + "</plist>"));
  }
};

QTEST_GUILESS_MAIN(PropertyListTest)

#include "PropertyListTest.moc"
