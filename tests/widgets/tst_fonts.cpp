// Fonts: the layouts' faces resolve to metric-compatible substitutes, at the
// given pixel height.

#include "platform/widgets/Fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

using namespace widgets;

// Data-driven Qt test of VclFont: each row gives a requested face, pixel height and bold flag,
// plus the family the font database should actually use. substitutes() builds the font and checks
// the requested attributes on the QFont and the resolved ones through QFontInfo.
class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void substitutes_data();
    void substitutes();
};

void TestFonts::substitutes_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 11 << false << "Liberation Sans";
    QTest::newRow("Arial") << "Arial" << 13 << false << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman" << 16 << false << "Liberation Serif";
    QTest::newRow("Courier New bold") << "Courier New" << 16 << true << "Liberation Mono";
}

void TestFonts::substitutes() {
    QFETCH(QString, face);
    QFETCH(int, height);
    QFETCH(bool, bold);
    // The fourth argument is false for every row; the last turns underline on for the Arial row
    // only, so the underline check below covers both outcomes.
    const QFont font = VclFont(face, height, bold, false, face == "Arial");
    // The QFont keeps the face as requested; only QFontInfo reports the substitute picked for it.
    QCOMPARE(font.family(), face);
    QCOMPARE(font.pixelSize(), height);
    const QFontInfo info(font);
    QTEST(info.family(), "resolved");
    QCOMPARE(info.pixelSize(), height);
    QCOMPARE(info.bold(), bold);
    QCOMPARE(font.underline(), face == "Arial");
    if (face == "Courier New") {
        // Monospaced: every character as wide as "0".
        const QFontMetrics fm(font);
        // Four narrow "i" and four "0" would give different advances in any proportional face.
        QCOMPARE(fm.horizontalAdvance("iiii"), fm.horizontalAdvance("0000"));
    }
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
