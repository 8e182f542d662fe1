/*
 * Builds and shows the program's error boxes. HandleException rethrows the exception being handled
 * to sort it. A std::exception goes to ShowException, which shows nothing for rtl::EAbort and
 * otherwise puts the error's message into the general error box. Any other exception gets "Unknown
 * error". TApplication::notify routes every exception leaving an event handler through
 * HandleException. The start-up box is built apart from the general box, from the exception's
 * class name, the program file's name and an address.
 */
#include "platform/widgets/Application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace widgets {

namespace {

QString programFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// An rtl::Exception gives its own message(); any other exception gives what(), read as UTF-8.
QString messageOf(const std::exception& e) {
    if (const auto* rtlError = dynamic_cast<const rtl::Exception*>(&e))
        return rtlError->message();
    return QString::fromUtf8(e.what());
}

} // namespace

void CentreOnScreen(QWidget& window, ScreenArea area) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window stays where it is.
    if (!screen)
        return;
    // frameGeometry includes the window frame, so the outer size is what gets centred, and move()
    // takes the frame's top-left.
    QRect frame = window.frameGeometry();
    frame.moveCenter(area == ScreenArea::WorkArea ? screen->availableGeometry().center()
                                                  : screen->geometry().center());
    window.move(frame.topLeft());
}

QString TitleFromFileName(const QString& fileName) {
    // Keeps the text before the first dot: "MYAPP.EXE" gives "MYAPP", then "Myapp". A name without
    // a dot is kept whole, and a one-character title is left as it is.
    QString title = fileName.section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString ApplicationTitle() {
    return TitleFromFileName(programFileName());
}

QString ErrorBoxText(const QString& message) {
    // This compares code units, and '.' is 0x2E. "Disk full" becomes "Disk full.", "Done." stays
    // as it is, and so does "Read (2)", since ')' is 0x29. An empty message stays empty.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

MessageBoxRequest ErrorBoxRequest(const QString& message) {
    MessageBoxRequest request;
    request.title = ApplicationTitle();
    request.text = ErrorBoxText(message);
    request.icon = MessageIcon::Stop;
    request.buttons = {{QStringLiteral("OK"), mrOk}};
    request.defaultResult = mrOk;
    request.escapeResult = mrOk;
    return request;
}

void ShowException(const std::exception& e) {
    if (dynamic_cast<const rtl::EAbort*>(&e))
        return;
    ShowMessageBox(ErrorBoxRequest(messageOf(e)));
}

void HandleException() {
    try {
        // This must run while an exception is being handled; a bare throw with none active calls
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowMessageBox(ErrorBoxRequest(QStringLiteral("Unknown error")));
    }
}

MessageBoxRequest StartupErrorRequest(const rtl::Exception& e, const void* address) {
    // The address is written in hex, zero-padded to two digits per pointer byte and in upper case:
    // on a 64-bit build 0x401000 gives "0000000000401000".
    const QString where =
        QStringLiteral("%1")
            .arg(reinterpret_cast<quintptr>(address), int(sizeof(void*) * 2), 16, QLatin1Char('0'))
            .toUpper();
    QString text = e.message();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    MessageBoxRequest request;
    request.title = QStringLiteral("Application Error");
    // '\r' puts the error's text on a second line under the "Exception ..." line.
    request.text = QStringLiteral("Exception %1 in module %2 at %3.")
                       .arg(QString::fromLatin1(e.className()), programFileName(), where) +
                   QLatin1Char('\r') + text;
    request.icon = MessageIcon::Stop;
    request.buttons = {{QStringLiteral("OK"), mrOk}};
    request.defaultResult = mrOk;
    request.escapeResult = mrOk;
    return request;
}

void ShowStartupError(const rtl::Exception& e, const void* address) {
    ShowMessageBox(StartupErrorRequest(e, address));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Exceptions from any receiver stop here, so they never unwind through Qt's event loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
    }
    // The handler ran and its error has been shown.
    return true;
}

} // namespace widgets
