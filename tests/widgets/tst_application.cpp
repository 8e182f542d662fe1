// The application object: its title, the general error box for exceptions
// leaving event handlers (silent for the abort), and the start-up failure box.

#include "platform/widgets/Application.h"
#include "tests/fixtures/MessageBoxes.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace widgets;

namespace {

// A widget whose key handler runs the given action.
class ThrowingWidget : public QWidget {
public:
    // Must be set before any key reaches the widget, because keyPressEvent calls it with no check
    // of its own.
    std::function<void()> action;

protected:
    // Whatever the action throws leaves this event handler, which is the path the application's
    // general error box has to catch.
    void keyPressEvent(QKeyEvent*) override { action(); }
};

} // namespace

// Each slot with a _data partner runs once per row added there; QFETCH and QTEST read that row's
// columns by name.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void titleFromFileName_data();
    void titleFromFileName();
    void errorBoxText_data();
    void errorBoxText();
    void exceptionLeavingHandler_data();
    void exceptionLeavingHandler();
    void guardedHandler();
    void startupBox_data();
    void startupBox();
};

// The rows keep the part before the first dot, keep the first letter's case and lower the rest:
// "ZELTRANA.EXE" gives "Zeltrana", while "zeltrana.exe" stays "zeltrana".
void TestApplication::titleFromFileName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "Varnel"
                           << "Varnel";
    QTest::newRow("upper with extension") << "ZELTRANA.EXE"
                                          << "Zeltrana";
    QTest::newRow("lower first letter kept") << "zeltrana.exe"
                                             << "zeltrana";
    QTest::newRow("up to first dot") << "My.Prog.exe"
                                     << "My";
    QTest::newRow("mixed") << "VarNEL"
                           << "Varnel";
    QTest::newRow("one letter") << "V.exe"
                                << "V";
    QTest::newRow("empty") << ""
                           << "";
}

void TestApplication::titleFromFileName() {
    QFETCH(QString, file);
    QTEST(TitleFromFileName(file), "title");
}

// The rows expect a full stop only when the last character sorts after '.': '/' (47) and digits
// gain one, ',' (44), '!' (33) and the blank (32) do not, and an empty text stays empty.
void TestApplication::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Field 'Nomeropory' must have a value"
                            << "Field 'Nomeropory' must have a value.";
    QTest::newRow("has stop") << "Done."
                              << "Done.";
    QTest::newRow("exclamation sorts before") << "Нет!"
                                              << "Нет!";
    QTest::newRow("quote sorts before")
        << "'1 2' is not a valid floating point value for field 'R'"
        << "'1 2' is not a valid floating point value for field 'R'";
    QTest::newRow("bracket sorts before") << "(x)"
                                          << "(x)";
    QTest::newRow("comma sorts before") << "a,"
                                        << "a,";
    QTest::newRow("slash sorts after") << "a/"
                                       << "a/.";
    QTest::newRow("digit") << "Error 42"
                           << "Error 42.";
    QTest::newRow("cyrillic") << "Ошибка"
                              << "Ошибка.";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("empty") << ""
                           << "";
}

void TestApplication::errorBoxText() {
    QFETCH(QString, message);
    QTEST(ErrorBoxText(message), "shown");
}

// kind picks the throw in the test's switch (0 database error, 1 Abort, 2 std exception, else
// division error); boxes is how many boxes that throw should raise.
void TestApplication::exceptionLeavingHandler_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("text");
    QTest::newRow("database error") << 0 << 1 << "Table1: Dataset not in edit or insert mode.";
    QTest::newRow("abort is silent") << 1 << 0 << "";
    QTest::newRow("std exception") << 2 << 1 << "boom.";
    QTest::newRow("math error") << 3 << 1 << "Floating point division by zero.";
}

void TestApplication::exceptionLeavingHandler() {
    QFETCH(int, kind);
    ThrowingWidget w;
    w.action = [kind] {
        switch (kind) {
        case 0:
            throw rtl::EDatabaseError("Table1: Dataset not in edit or insert mode");
        case 1:
            // Falling through would throw the runtime_error and raise a box, so the silent row
            // passes only when Abort leaves by throwing.
            rtl::Abort();
        case 2:
            throw std::runtime_error("boom");
        default:
            throw rtl::EZeroDivide("Floating point division by zero");
        }
    };
    w.show();
    // Made after show so that it counts just the boxes raised by the key below.
    fixtures::MessageBoxRecorder recorder;
    QTest::keyClick(&w, Qt::Key_A);
    QTEST(recorder.count(), "boxes");
    // Details are checked only when a box was raised; the abort row has none to inspect.
    if (recorder.count() == 1) {
        const MessageBoxRequest& r = recorder.last();
        // The title comes from the module name and must match the running TApplication's Title, so
        // both sources agree.
        QCOMPARE(r.title, TitleFromFileName("tst_application"));
        QCOMPARE(r.title, qobject_cast<TApplication*>(qApp)->Title());
        QTEST(r.text, "text");
        QCOMPARE(r.icon, MessageIcon::Stop);
        QCOMPARE(r.captions(), QStringList{"OK"});
    }
    // The program goes on: the next event is delivered normally.
    bool ran = false;
    // The widget outlives this lambda's use, so capturing ran by reference is enough to see that
    // the next key is still handled.
    w.action = [&] { ran = true; };
    QTest::keyClick(&w, Qt::Key_B);
    QVERIFY(ran);
}

// Guarded wraps the callable so an exception becomes a Stop box with the stop-adding text rule,
// and a call that does not throw raises none.
void TestApplication::guardedHandler() {
    fixtures::MessageBoxRecorder recorder;
    auto handler = Guarded([](int value) {
        if (value > 0)
            throw rtl::EConvertError("'x' is not a valid integer value");
    });
    handler(0);
    QCOMPARE(recorder.count(), 0);
    handler(1);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().text, QString("'x' is not a valid integer value."));

    // Connected to widget signals that carry more arguments than the handler takes.
    QPushButton button;
    // clicked and triggered each carry a bool the wrapped lambdas do not take, so these connects
    // show Guarded's result accepts and drops extra arguments.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     Guarded([] { throw rtl::EDatabaseError("Table1: Field 'x' not found"); }));
    QAction action;
    QObject::connect(&action, &QAction::triggered, &action, Guarded([] { rtl::Abort(); }));
    button.click();
    action.trigger();
    // One box from handler(1) and one from the button; the action's Abort adds none.
    QCOMPARE(recorder.count(), 2);
    QCOMPARE(recorder.last().text, QString("Table1: Field 'x' not found."));
}

void TestApplication::startupBox_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("secondLine");
    QTest::newRow("engine error") << "Alias 'zelt' not found"
                                  << "Alias 'zelt' not found.";
    QTest::newRow("ends with stop") << "Table does not exist."
                                    << "Table does not exist.";
    QTest::newRow("ends with quote") << "Table1: Field 'Kilometr' not found"
                                     << "Table1: Field 'Kilometr' not found.";
}

void TestApplication::startupBox() {
    QFETCH(QString, message);
    // Its address is handed to ShowStartupError as the address the box reports, and the first
    // line's hex is compared with it.
    int marker = 0;
    const rtl::EDBEngineError error(message, 10024);
    fixtures::MessageBoxRecorder recorder;
    ShowStartupError(error, &marker);
    QCOMPARE(recorder.count(), 1);
    const MessageBoxRequest& r = recorder.last();
    QCOMPARE(r.title, QString("Application Error"));
    QCOMPARE(r.icon, MessageIcon::Stop);
    QCOMPARE(r.captions(), QStringList{"OK"});
    // The box text holds exactly two lines split on '\r': the exception line and the message with
    // its stop rule applied.
    const QStringList lines = r.text.split(QLatin1Char('\r'));
    QCOMPARE(lines.size(), 2);
    // Two hex digits per pointer byte: 16 digits with 8-byte pointers, 8 with 4-byte ones.
    const QRegularExpression first(
        QStringLiteral("^Exception EDBEngineError in module tst_application at ([0-9A-F]{%1})\\.$")
            .arg(sizeof(void*) * 2));
    const auto match = first.match(lines[0]);
    QVERIFY2(match.hasMatch(), qPrintable(lines[0]));
    QCOMPARE(match.captured(1).toULongLong(nullptr, 16), quintptr(&marker));
    QTEST(lines[1], "secondLine");
}

int main(int argc, char** argv) {
    // A custom main makes the application a TApplication before any test runs, which the
    // qobject_cast on qApp in exceptionLeavingHandler depends on.
    TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
