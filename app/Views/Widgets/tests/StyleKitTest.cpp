// The style kit: every view takes its tones, headings, captions and dividers from it, and none
// keeps a hand-made copy or sets an alpha of its own.
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include "Views/Widgets/Style.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

class StyleKitTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  // Tones recede in order and keep the colour; washes stay under the faintest text.
  void tonesAndWashes() {
    const QColor ink(Qt::black);
    qreal previous = 1.1;
    for (auto tone : {Style::Tone::Primary, Style::Tone::Secondary, Style::Tone::Tertiary,
                      Style::Tone::Quaternary}) {
      const QColor c = Style::toned(ink, tone);
      QCOMPARE(c.rgb(), ink.rgb());
      QVERIFY(c.alphaF() < previous);
      previous = c.alphaF();
    }
    QVERIFY(Style::opacity(Style::Wash::Strong) < Style::opacity(Style::Tone::Tertiary));
    // A colour that is already translucent gets fainter, never more opaque.
    QCOMPARE(Style::faded(QColor(0, 0, 0, 128), 0.5).alpha(), 64);
  }

  // A caption is smaller than body text, drawn at the secondary tone, wraps and shows its text
  // as written (never as markup); a divider is a thin line.
  void labels() {
    QWidget parent;
    const QFont body = parent.font();
    QLabel* caption = Style::captionLabel(QStringLiteral("<b>R&D</b>"), &parent);
    QVERIFY(caption->font().pointSizeF() < body.pointSizeF());
    QVERIFY(caption->wordWrap());
    QCOMPARE(caption->textFormat(), Qt::PlainText);
    QCOMPARE(caption->palette().color(QPalette::WindowText),
             Style::text(parent.palette(), Style::Tone::Secondary));
    QLabel* title = Style::titleLabel(QStringLiteral("Preview"), &parent);
    QVERIFY(title->font().pointSizeF() > body.pointSizeF());
    QVERIFY(title->font().weight() > body.weight());
    QCOMPARE(Style::divider(&parent)->frameShape(), QFrame::HLine);
    QCOMPARE(Style::divider(&parent, Qt::Vertical)->frameShape(), QFrame::VLine);
  }

  // A short caption keeps its phrase on one line however a layout squeezes its row ("us- /
  // east-1" was a region broken at its hyphen); a long note still wraps. A value (a key id, a
  // secret) is one fixed-pitch line, cut in the middle when the room is narrow, whole in value().
  void captionsAndValues() {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    const QString phrase = QStringLiteral("Cloudflare R2 \u00b7 keys are R2 API tokens");
    QLabel* caption = Style::captionLabel(phrase, &row);
    QLabel* region = Style::captionLabel(QStringLiteral("us-east-1"), &row);
    layout->addWidget(caption);
    layout->addWidget(region);
    layout->addStretch(1);
    row.resize(60, 200);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    for (QLabel* label : {caption, region}) {
      const QFontMetrics metrics(label->font());
      QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()),
               qPrintable(label->text()));
      QCOMPARE(label->heightForWidth(label->width()), label->heightForWidth(4000));
    }
    QString words;
    for (int i = 0; i < 40; ++i) words += QStringLiteral("word ");
    QLabel* note = Style::captionLabel(words, &row);
    QVERIFY(note->minimumSizeHint().width() <
            QFontMetrics(note->font()).horizontalAdvance(note->text()) / 2);

    const QString id = QStringLiteral("GK31c2d4e5f6a7b8c9d0e1f2a3b4c5d6e7f2a9");
    Style::ValueLabel value(id, nullptr);
    value.show();
    QVERIFY(QTest::qWaitForWindowExposed(&value));
    value.resize(QFontMetrics(value.font()).horizontalAdvance(id) / 2, 30);
    QCOMPARE(value.value(), id);
    QVERIFY2(value.text().contains(QChar(0x2026)), qPrintable(value.text()));
    QVERIFY(value.text().startsWith(QStringLiteral("GK31")));
    QVERIFY(value.text().endsWith(QStringLiteral("f2a9")));
    QCOMPARE(value.textFormat(), Qt::PlainText);
    QVERIFY(value.textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(value.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    value.resize(QFontMetrics(value.font()).horizontalAdvance(id) + 20, 30);
    QCOMPARE(value.text(), id);
  }

  // No view sets an alpha by hand or keeps its own copy of a kit helper (a small wrapper that
  // calls the kit is fine).
  void noCopiesInViews() {
    const QRegularExpression alpha(QStringLiteral(R"(\bsetAlpha(F)?\()"));
    const QRegularExpression helper(
        QStringLiteral(R"(^(QFrame\* divider|QLabel\* (secondary|headline|caption)|)"
                       R"(QColor secondary|QFont (headline|caption))\(.*?\n\}\n)"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    QDirIterator it(QStringLiteral(APP_SOURCE_DIR "/Views"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains(QLatin1String("/tests/")) || path.endsWith(QLatin1String("/Style.cpp")))
        continue;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(file.readAll());
      const QString where = path.mid(path.indexOf(QLatin1String("/Views/")) + 1);
      if (text.contains(alpha)) found << where + QStringLiteral(": sets an alpha");
      for (auto m = helper.globalMatch(text); m.hasNext();) {
        const QString body = m.next().captured(0);
        if (!body.contains(QLatin1String("Style::")))
          found << where + QStringLiteral(": ") + body.section(QLatin1Char('\n'), 0, 0);
      }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(StyleKitTest)
#include "StyleKitTest.moc"
