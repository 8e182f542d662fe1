#include "app/ProgramMain.h"

#include "dialog/Form2.h"
#include "platform/data/DataSource.h"
#include "platform/data/Table.h"
#include "platform/engine/Table.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/Application.h"
#include "register/Form1.h"
#include "report/QRListForm.h"

#include <QEvent>
#include <QTimer>

#include <memory>

namespace {

// Closing the main window ends the program, also while other top-level
// windows (the report preview) are open.
class MainWindowCloseWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            // Whether the close went through is known once the event is handled.
            QTimer::singleShot(0, this, [window] {
                if (!window->isVisible())
                    QCoreApplication::quit();
            });
        }
        return false;
    }
};

std::unique_ptr<TForm1> CreateMainForm() {
    return std::make_unique<TForm1>();
}

} // namespace

ProgramForms::ProgramForms() = default;
ProgramForms::~ProgramForms() = default;

void CreateOtherForms(ProgramForms& forms) {
    TForm1& main = *forms.Form1;
    forms.QRListForm = std::make_unique<TQRListForm>(main.Table1);
    // The dialog runs the recalculation's handler itself, so that its errors
    // reach the save.
    forms.Form2 = std::make_unique<TForm2>(main.DataSource1, [&main] { main.N8Click(); });
    main.setForms(*forms.QRListForm, *forms.Form2);
}

void ReportCommitErrors() {
    deskdb::Table::setCommitErrorHandler(
        [](const QString& text) { widgets::ShowException(rtl::EDBEngineError(text)); });
}

int ProgramMain(int argc, char** argv) {
    rtl::InitFpu();
    widgets::TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    ReportCommitErrors();

    // The forms belong to the application: they go before it.
    ProgramForms forms;
    try {
        forms.Form1 = CreateMainForm();
    } catch (const rtl::Exception& e) {
        widgets::ShowStartupError(e, reinterpret_cast<const void*>(&CreateMainForm));
        return 1;
    }
    MainWindowCloseWatcher closeWatcher;
    forms.Form1->installEventFilter(&closeWatcher);
    forms.Form1->show();
    CreateOtherForms(forms);

    return application.exec();
}
