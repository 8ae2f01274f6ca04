// The style kit: every view takes its tones, headings, captions and dividers from it, and none
// keeps a hand-made copy or sets an alpha of its own.
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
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
