#pragma once
// The support record dialog over a temporary alias: one section (or none) with
// its supports, the support table opened as the main window opens it, a
// recalculation action standing for the main window's "Расчитать" that runs
// the real section calculation, and the dialog bound to both.

#include "dialog/Form2.h"
#include "platform/data/DataSet.h"
#include "platform/data/Table.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Calculation.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QAction>
#include <QApplication>
#include <QtTest>

#include <memory>
#include <optional>

namespace testing {

// One support: chainage, number, measured voltage, resistance.
struct Row {
    double km;
    int number;
    std::optional<double> u;
    std::optional<double> r;
};

class DialogFixture {
public:
    explicit DialogFixture(const QList<Row>& rows, bool withSection = true) {
        if (withSection)
            line = db.addSection(QStringLiteral("Участок"));
        for (const Row& row : rows) {
            fixtures::Support s(line, row.km, row.number);
            s.uIzmer = row.u;
            s.r = row.r;
            db.addSupport(s);
        }
        t = std::make_unique<fixtures::SupportTables>();
        t->open();
        dialog = std::make_unique<TForm2>(t->DataSource1, [this] {
            ++calculations;
            reg::CalculateSection(*t->Table1, {t->Table1I, t->Table1Kilometr, t->Table1U_izmer,
                                               t->Table1R_opory, t->Table1U_ras, t->Table1I_opory});
        });
    }

    // Shows the dialog without a loop of its own and waits until it is active.
    bool showActive() {
        dialog->show();
        dialog->activateWindow();
        return QTest::qWaitForWindowActive(dialog.get());
    }

    // Types text into the widget that has the focus, one key per character
    // (letters outside Latin-1 as keys that carry their text).
    static void type(const QString& text) {
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            if (c.unicode() < 128)
                QTest::keyClick(w, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }

    // Stored supports of the section (committed rows, read by another connection).
    int storedCount() {
        data::TTable::FlushAll();
        return db.rowCount(QStringLiteral("base_zelt.db"));
    }
    // A field of the stored support with this number, read afresh.
    QVariant stored(int number, const QString& field) {
        data::TTable::FlushAll();
        fixtures::OtherProgram other(db.tablePath(QStringLiteral("base_zelt.db")));
        return other.scalar(
            QStringLiteral("SELECT \"%1\" FROM records WHERE Nomeropory = ?").arg(field), {number});
    }

    fixtures::TempDatabase db;
    int line = 0;
    std::unique_ptr<fixtures::SupportTables> t;
    int calculations = 0;
    std::unique_ptr<TForm2> dialog;
};

} // namespace testing

// QtTest's main under the program's application object, which shows an
// exception leaving an event handler in the general error box.
#define DIALOG_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv) {                                                              \
        rtl::InitFpu();                                                                            \
        widgets::TApplication app(argc, argv);                                                     \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
