// Starts the program exactly as Varnel does (ProgramMain) and lets the app
// test watch it from outside: every message box is answered with its default
// button and written to stderr, and VARNEL_HARNESS_SCENARIO names what to do
// once the main window is shown.
//
// stderr lines:
//   BOX <json of the request>
//   SHOWN <objectName> <window title>   (each top-level window shown)
//   CREATED <Form1|QRListForm|Form2>   (order in which the forms existed)
//   MAINWINDOW_SHOWN <0|1>             (after ProgramMain returned)

#include "app/ProgramMain.h"
#include "dialog/Form2.h"
#include "platform/data/Field.h"
#include "platform/data/Table.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/MessageDlg.h"
#include "register/Form1.h"
#include "report/QRListForm.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

bool g_mainWindowShown = false;

void writeLine(const QByteArray& line) {
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

int iconCode(widgets::MessageIcon icon) {
    return static_cast<int>(icon);
}

// The program's main window, among the application's windows.
TForm1* mainForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TForm1*>(w))
            return form;
    return nullptr;
}

// What the scenario does once the main window is on the screen.
void runScenario(const QByteArray& scenario) {
    TForm1* Form1 = mainForm();
    // The report form and the dialog, as the main window got them.
    writeLine(QByteArray("CREATED Form1 ") + (Form1 ? "1" : "0"));
    writeLine(QByteArray("CREATED QRListForm ") + (Form1 && Form1->QRListForm ? "1" : "0"));
    writeLine(QByteArray("CREATED Form2 ") + (Form1 && Form1->Form2 ? "1" : "0"));
    if (!Form1)
        return;
    if (scenario == "quit") {
        QCoreApplication::quit();
    } else if (scenario == "exit-menu" || scenario == "close-window") {
        // Leave a changed support and a new section pending, then end the program.
        Form1->Table1->First();
        Form1->Table1->Edit();
        Form1->Table1U_ras->setAsFloat(999.5);
        Form1->Table1Tipopory->setAsString(QStringLiteral("XYZ"));
        if (scenario == "exit-menu")
            Form1->N4->trigger();
        else
            Form1->close();
    } else if (scenario == "handler-error" || scenario == "handler-abort") {
        // An error leaving a handler of the running program, then the end.
        const bool abort = scenario == "handler-abort";
        QTimer::singleShot(0, qApp, [abort, Form1] {
            if (abort)
                rtl::Abort();
            Form1->Table1->Edit();
            Form1->Table1Nomeropory->setAsInteger(40000);
        });
        QTimer::singleShot(0, qApp, [] {
            const TForm1* form = mainForm();
            writeLine(QByteArray("RUNNING ") + (form && form->isVisible() ? "1" : "0"));
            QCoreApplication::quit();
        });
    } else if (scenario == "exit-new-section") {
        Form1->Table2->Append();
        Form1->Table2Line->setAsString(QStringLiteral("Новый"));
        Form1->N4->trigger();
    }
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) {
                writeLine("SHOWN " + w->objectName().toUtf8() + ' ' + w->windowTitle().toUtf8());
                if (qobject_cast<TForm1*>(w) && !g_mainWindowShown) {
                    g_mainWindowShown = true;
                    // After ProgramMain has created the other forms.
                    QTimer::singleShot(0, [] { runScenario(qgetenv("VARNEL_HARNESS_SCENARIO")); });
                }
            }
        }
        return false;
    }
};

void installWatcher() {
    qApp->installEventFilter(new Watcher(qApp)); // owned by the application
}
Q_COREAPP_STARTUP_FUNCTION(installWatcher)

} // namespace

int main(int argc, char** argv) {
    widgets::MessageBoxHook::setHandler([](const widgets::MessageBoxRequest& r) {
        QJsonObject o;
        o[QStringLiteral("title")] = r.title;
        o[QStringLiteral("text")] = r.text;
        o[QStringLiteral("icon")] = iconCode(r.icon);
        o[QStringLiteral("buttons")] = QJsonArray::fromStringList(r.captions());
        QStringList visible;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                visible << w->objectName();
        o[QStringLiteral("visibleWindows")] = QJsonArray::fromStringList(visible);
        writeLine("BOX " + QJsonDocument(o).toJson(QJsonDocument::Compact));
        return r.defaultResult;
    });
    const int exitCode = ProgramMain(argc, argv);
    writeLine(QByteArray("MAINWINDOW_SHOWN ") + (g_mainWindowShown ? "1" : "0"));
    return exitCode;
}
