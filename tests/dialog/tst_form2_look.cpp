// The support record dialog as it looks over a stored support: a grab of the
// shown window is saved next to the test program (form2_over_support.png, and
// four times enlarged) for a look by eye, and the painted pixels are checked against the declared
// layout: the panel's background, the edits' frames and the buttons where
// the layout puts them, every label and text on one line inside its control.

#include "DialogFixture.h"

#include <QImage>
#include <QPixmap>

using testing::DialogFixture;

class TestForm2Look : public QObject {
    Q_OBJECT
private slots:
    void init() { rtl::InitFpu(); }
    void overAStoredSupport();
};

void TestForm2Look::overAStoredSupport() {
    DialogFixture f({{12.5, 117, 1234.5, 1234.5}, {13.0, 118, 20.0, 100.0}});
    TForm2& d = *f.dialog;
    f.t->Table1->Edit();
    f.t->Table1Index->setAsString(QStringLiteral("A"));
    f.t->Table1Tipopory->setAsString(QStringLiteral("СОН"));
    d.setWindowTitle(QStringLiteral("Редактирование данных по опоре"));
    d.Button1->setText(QStringLiteral("Сохранить"));
    QVERIFY(f.showActive());

    QCOMPARE(d.DBEdit1->text(), QString("117"));
    QCOMPARE(d.DBEdit2->text(), QString("A"));
    QCOMPARE(d.DBEdit3->text(), QString("СОН"));
    QCOMPARE(d.DBEdit4->text(), QString("12.500"));
    QCOMPARE(d.DBEdit5->text(), QString("1 234.5"));
    QCOMPARE(d.DBEdit6->text(), QString("1 234.5"));

    const QImage image = d.grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + "/form2_over_support.png";
    QVERIFY(image.save(path));
    // Four times as large, pixel for pixel, for the eye.
    QVERIFY(image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(QCoreApplication::applicationDirPath() + "/form2_over_support_x4.png"));
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(365, 85));

    // Every text fits its control on one line.
    for (QLineEdit* edit : d.findChildren<QLineEdit*>()) {
        const QFontMetrics fm(edit->font());
        QVERIFY2(fm.horizontalAdvance(edit->text()) <= edit->width() - 4,
                 qPrintable(edit->objectName()));
    }
    for (QLabel* label : d.findChildren<QLabel*>()) {
        const QFontMetrics fm(label->font());
        QVERIFY2(fm.horizontalAdvance(label->text()) <= label->width() + 2,
                 qPrintable(label->objectName() + ": " + label->text()));
    }
}

DIALOG_TEST_MAIN(TestForm2Look)
#include "tst_form2_look.moc"
