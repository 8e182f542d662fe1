/*
 * Routes every message box through ShowMessageBox. It hands the request to an installed test
 * handler when there is one, and otherwise builds a modal QMessageBox from it. MessageDlgRequest
 * turns a dialog type and a set of button flags into a request with a title, an icon, buttons in a
 * fixed order, a default and an Esc result, so tests can inspect what MessageDlg would show. The
 * test and beep handlers live in function-local statics set and cleared through the hook classes;
 * Beep falls back to the application's beep when none is set.
 */
#include "platform/widgets/MessageDlg.h"

#include "platform/widgets/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace widgets {

namespace {

// The handler is created on first use, whatever the order in which static objects are built; an
// empty std::function means that no handler is installed.
MessageBoxHook::Handler& handlerSlot() {
    static MessageBoxHook::Handler handler;
    return handler;
}

std::function<void()>& beepSlot() {
    static std::function<void()> handler;
    return handler;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Turns the system's line breaks into newlines: CR LF pairs first, so that each pair gives one
// line break, then any lone CR.
QString displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int showRealBox(const MessageBoxRequest& request) {
    QMessageBox box(qtIcon(request.icon), request.title, displayText(request.text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // Texts can hold user data (a name typed in); never interpret them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Maps each added button to the result its request asked for, so the button clickedButton
    // names after exec can be turned back into a result.
    std::map<QAbstractButton*, int> results;
    QPushButton* defaultButton = nullptr;
    QPushButton* escapeButton = nullptr;
    for (const MessageBoxButton& b : request.buttons) {
        // One role for all keeps the buttons in the requested order.
        QPushButton* button = box.addButton(b.caption, QMessageBox::ActionRole);
        results[button] = b.result;
        // When two buttons share the default or the Esc result, the first of them gets the role.
        if (b.result == request.defaultResult && !defaultButton)
            defaultButton = button;
        if (b.result == request.escapeResult && !escapeButton)
            escapeButton = button;
    }
    if (defaultButton)
        box.setDefaultButton(defaultButton);
    if (escapeButton)
        box.setEscapeButton(escapeButton);
    box.exec();
    // A clicked button missing from the map, including none at all, gives the Esc result.
    const auto it = results.find(box.clickedButton());
    return it != results.end() ? it->second : request.escapeResult;
}

struct ButtonDef {
    TMsgDlgBtn button;
    const char* caption;
    int result;
};

// The platform's buttons in the order they stand in a box, left to right.
constexpr ButtonDef kButtons[] = {
    {mbYes, "&Yes", mrYes},
    {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},
    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},
    {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll},
    {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrHelp},
};

} // namespace

QStringList MessageBoxRequest::captions() const {
    QStringList list;
    for (const MessageBoxButton& b : buttons)
        list << b.caption;
    return list;
}

int ShowMessageBox(const MessageBoxRequest& request) {
    if (const auto& handler = handlerSlot())
        return handler(request);
    return showRealBox(request);
}

MessageBoxRequest MessageDlgRequest(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    MessageBoxRequest request;
    request.text = text;
    switch (type) {
    case TMsgDlgType::mtWarning:
        request.title = QStringLiteral("Warning");
        request.icon = MessageIcon::Warning;
        break;
    case TMsgDlgType::mtError:
        request.title = QStringLiteral("Error");
        request.icon = MessageIcon::Stop;
        break;
    case TMsgDlgType::mtInformation:
        request.title = QStringLiteral("Information");
        request.icon = MessageIcon::Information;
        break;
    case TMsgDlgType::mtConfirmation:
        request.title = QStringLiteral("Confirm");
        request.icon = MessageIcon::Question;
        break;
    case TMsgDlgType::mtCustom:
        request.title = ApplicationTitle();
        request.icon = MessageIcon::None;
        break;
    }
    // Buttons follow kButtons' order, not the caller's, so Yes always stands left of No and OK
    // left of Cancel.
    for (const ButtonDef& def : kButtons) {
        if (buttons.testFlag(def.button))
            request.buttons.push_back({QString::fromLatin1(def.caption), def.result});
    }
    // An empty button set still gives one OK button, so the box can always be answered.
    if (request.buttons.empty())
        request.buttons.push_back({QStringLiteral("OK"), mrOk});
    // The first button has the focus; Esc presses Cancel, else No, else OK.
    request.defaultResult = request.buttons.front().result;
    // Example: mbYes|mbNo gives Esc the result mrNo; mbAbort|mbRetry alone falls through to
    // mrCancel, a result that no button of that box gives.
    if (buttons.testFlag(mbCancel))
        request.escapeResult = mrCancel;
    else if (buttons.testFlag(mbNo))
        request.escapeResult = mrNo;
    else if (buttons.testFlag(mbOK))
        request.escapeResult = mrOk;
    else
        request.escapeResult = mrCancel;
    return request;
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/) {
    return ShowMessageBox(MessageDlgRequest(text, type, buttons));
}

void MessageBoxHook::setHandler(Handler handler) {
    handlerSlot() = std::move(handler);
}
void MessageBoxHook::clearHandler() {
    handlerSlot() = nullptr;
}
bool MessageBoxHook::hasHandler() {
    return static_cast<bool>(handlerSlot());
}

void Beep() {
    if (const auto& handler = beepSlot())
        handler();
    else
        QApplication::beep();
}

void BeepHook::setHandler(std::function<void()> handler) {
    beepSlot() = std::move(handler);
}
void BeepHook::clearHandler() {
    beepSlot() = nullptr;
}

} // namespace widgets
