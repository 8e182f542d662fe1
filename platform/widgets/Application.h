#pragma once
// The application object and the program's error boxes.
//
// Any exception that leaves an event handler is shown in the general error
// box (the application's title, the error's text, a stop icon, one OK
// button); the silent abort (rtl::EAbort) shows nothing. TApplication catches
// exceptions in notify(); code that runs handlers outside an event (signals
// of our own widgets, callbacks) uses HandleException() in a catch block or
// wraps the handler with Guarded().

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/MessageDlg.h"

#include <QApplication>

#include <exception>
#include <utility>

namespace widgets {

// The application's title: the program file's name up to its first dot,
// its first letter unchanged and the rest in lower case.
QString ApplicationTitle();
QString TitleFromFileName(const QString& fileName);

// The general error box's text: a full stop is added when the last character
// sorts after the full stop.
QString ErrorBoxText(const QString& message);

// What the general error box shows for this error.
MessageBoxRequest ErrorBoxRequest(const QString& message);

// Shows the general error box for an exception; nothing for rtl::EAbort.
void ShowException(const std::exception& e);

// To be called inside a catch block: shows the exception being handled.
void HandleException();

// Wraps a handler so that an exception leaving it is shown, not propagated.
// Use it for handlers connected to the signals of Qt's own widgets and
// actions (clicked, triggered, ...): Qt's widget code is built without
// exception support, so an exception must not travel through it.
// The wrapper takes the arguments the handler takes (and signals may drop
// trailing ones, as with any connection).
template <class F> auto Guarded(F f) {
    return [f = std::move(f)](auto&&... args) -> decltype(void(std::declval<const F&>()(
                                                  std::forward<decltype(args)>(args)...))) {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (...) {
            HandleException();
        }
    };
}

// A handler of `owner` as a slot of Qt's widgets and actions, guarded as
// Guarded() guards.
template <class C> auto GuardedHandler(C* owner, void (C::*handler)()) {
    return Guarded([owner, handler] { (owner->*handler)(); });
}

// Where a window is centred: on the primary screen's work area (without the
// desktop's panels), or on the whole screen.
enum class ScreenArea { WorkArea, WholeScreen };
void CentreOnScreen(QWidget& window, ScreenArea area);

// The start-up failure box: title "Application Error", the line
// "Exception <class> in module <program file> at <address>." and, on a second
// line, the error's text with a full stop unless it already ends with one.
MessageBoxRequest StartupErrorRequest(const rtl::Exception& e, const void* address);
void ShowStartupError(const rtl::Exception& e, const void* address);

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    QString Title() const { return ApplicationTitle(); }
    void ShowException(const std::exception& e) { widgets::ShowException(e); }

    // Delivers the event; an exception leaving the receiver's handler is shown.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace widgets
