#pragma once
// Message boxes of the program. Every box the program shows goes through
// ShowMessageBox(), so that tests (and UI automation) can answer it in advance
// and read what it would have shown (MessageBoxHook). Texts use the carriage return (code 13)
// as line break, as every text of the system does; the box shows it as a new
// line.

#include <QFlags>
#include <QString>

#include <functional>
#include <vector>

namespace widgets {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Results of modal windows and message boxes.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrHelp = 11,
};

enum class MessageIcon { None, Warning, Stop, Information, Question };

struct MessageBoxButton {
    QString caption; // with '&' before the accelerator letter, e.g. "&No"
    int result = mrNone;
};

// Everything a message box shows, and how its keys end it.
struct MessageBoxRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    std::vector<MessageBoxButton> buttons; // left to right
    int defaultResult = mrNone;            // the button that has the focus when the box opens
    int escapeResult = mrNone;             // what Esc and closing the box give

    // Captions of the buttons, left to right.
    QStringList captions() const;
};

// The one function that shows a box (or hands it to the installed test
// handler) and returns the result of the button pressed.
int ShowMessageBox(const MessageBoxRequest& request);

// The platform's message dialog: title, icon and buttons by type and set.
// The help context is accepted and not used.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);

// What MessageDlg would show, without showing it.
MessageBoxRequest MessageDlgRequest(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);

// Test hook for message boxes. While a handler is installed no real box is
// shown: the handler receives the request and returns the result.
class MessageBoxHook {
public:
    using Handler = std::function<int(const MessageBoxRequest&)>;
    static void setHandler(Handler handler);
    static void clearHandler();
    static bool hasHandler();
};

// The system's default beep; tests can replace it.
void Beep();

class BeepHook {
public:
    static void setHandler(std::function<void()> handler);
    static void clearHandler();
};

} // namespace widgets
