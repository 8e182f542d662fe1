#include "app/ProgramMain.h"

#include "dialog/Form2.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Table.h"
#include "platform/data/Table.h"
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

int ProgramMain(int argc, char** argv) {
    rtl::InitFpu();
    widgets::TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // A commit that fails after the operation that wrote has returned (disk
    // full, I/O error) has rolled that operation back: the user must hear of it.
    deskdb::Table::setCommitErrorHandler([](const QString& text) {
        widgets::ShowException(rtl::EDBEngineError(text));
    });

    // The forms belong to the application: they are released in the reverse
    // order of their creation, before the application object.
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TQRListForm> qrListForm;
    std::unique_ptr<TForm2> form2;

    try {
        form1 = CreateMainForm();
    } catch (const rtl::Exception& e) {
        widgets::ShowStartupError(e, reinterpret_cast<const void*>(&CreateMainForm));
        return 1;
    }
    Form1 = form1.get();
    MainWindowCloseWatcher closeWatcher;
    form1->installEventFilter(&closeWatcher);
    form1->show();

    qrListForm = std::make_unique<TQRListForm>(form1->Table1);
    QRListForm = qrListForm.get();
    form2 = std::make_unique<TForm2>(form1->DataSource1, [main = form1.get()] { main->N8Click(); });
    Form2 = form2.get();

    const int exitCode = application.exec();

    form2.reset();
    qrListForm.reset();
    form1.reset();
    return exitCode;
}
