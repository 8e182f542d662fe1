#include "platform/widgets/TDBEdit.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

namespace widgets {

namespace {

// When a refused text takes the focus back from the control the user clicked,
// the click that moved the focus must not act on that control (a button
// would be pressed). Eats mouse presses for other widgets until control
// returns to the event loop that delivered the click. The error box shown
// meanwhile runs an event loop of its own, inside the delivery of that
// click: while it runs, the press is still to come.
class MousePressSwallower : public QObject {
public:
    explicit MousePressSwallower(QWidget* keep)
        : QObject(qApp), m_keep(keep), m_loopLevel(QThread::currentThread()->loopLevel()) {
        qApp->installEventFilter(this);
        finishLater(0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_done || (event->type() != QEvent::MouseButtonPress &&
                       event->type() != QEvent::MouseButtonDblClick))
            return false;
        // Clicks into the box while it is up are the user's answer.
        if (QThread::currentThread()->loopLevel() > m_loopLevel)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w == m_keep)
            return false;
        done(); // only the press that moved the focus
        return true;
    }

private:
    void finishLater(int msec) {
        QTimer::singleShot(msec, this, [this] {
            if (QThread::currentThread()->loopLevel() > m_loopLevel)
                finishLater(20); // still inside the box's loop
            else
                done();
        });
    }
    void done() {
        if (m_done)
            return;
        m_done = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }
    bool m_done = false;
    QPointer<QWidget> m_keep;
    int m_loopLevel;
};

bool leavesWithinWindow(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

} // namespace

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent), m_link(this, {.dataChange = [this](data::TField* f) { dataChange(f); },
                                       .stateChange = [this] { dataChange(nullptr); },
                                       .viewChange = {},
                                       .updateData = [this] { updateData(); }}) {
    // These connections end with this class's part of the destruction, not
    // with QObject's, after the base classes' destructors have run.
    m_ownConnections = {
        connect(this, &QLineEdit::textEdited, this,
                [this](const QString& text) { userEdited(text); }),
        // The text before a user's change. textEdited comes before
        // textChanged, whose argument can be stale when the handler
        // corrected the text: read the text itself.
        // A text set by other code replaces the field's text that was due.
        connect(this, &QLineEdit::textChanged, this,
                [this] {
                    if (!m_loading)
                        m_stale = false;
                    m_lastText = QLineEdit::text();
                }),
    };
}

TDBEdit::~TDBEdit() {
    for (const auto& c : m_ownConnections)
        disconnect(c);
}

void TDBEdit::setDataSource(data::TDataSource* source) {
    m_link.setDataSource(source);
    followField();
}

void TDBEdit::setDataField(const QString& fieldName) {
    m_dataField = fieldName;
    followField();
}

data::TField* TDBEdit::Field() const {
    data::TDataSet* ds = m_link.DataSet();
    return ds ? ds->FindField(m_dataField) : nullptr;
}

void TDBEdit::setCharCase(TEditCharCase charCase) {
    m_charCase = charCase;
    followField();
}

int TDBEdit::effectiveLimit() const {
    int limit = m_maxLength;
    data::TField* field = Field();
    if (field && field->DataType() == data::TFieldType::ftString && field->Size() > 0)
        limit = limit > 0 ? std::min(limit, field->Size()) : field->Size();
    return limit;
}

void TDBEdit::dataChange(data::TField* field) {
    if (m_startingEdit)
        return; // our own Edit(): the text the user is typing stays
    if (field && field != Field())
        return;
    followField();
}

void TDBEdit::followField() {
    if (isVisible()) {
        loadFromField();
        return;
    }
    // What a load would do, but for the text itself: a pending change is
    // given up, as it would have been overwritten.
    m_stale = true;
    m_modified = false;
}

QString TDBEdit::fieldText() const {
    data::TField* field = Field();
    data::TDataSet* ds = field ? field->DataSet() : nullptr;
    QString text;
    if (ds && ds->Active())
        text = field->Text();
    if (m_charCase == TEditCharCase::ecUpperCase)
        text = text.toUpper();
    else if (m_charCase == TEditCharCase::ecLowerCase)
        text = text.toLower();
    return text;
}

void TDBEdit::loadFromField() {
    const QString text = fieldText();
    m_stale = false;
    m_loading = true;
    setText(text);
    m_loading = false;
    m_modified = false;
}

QString TDBEdit::text() const {
    return m_stale ? fieldText() : QLineEdit::text();
}

bool TDBEdit::event(QEvent* event) {
    if (m_stale) {
        switch (event->type()) {
        // Before it is seen or used, the edit takes its text from the field.
        case QEvent::Show:
        case QEvent::Paint:
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::InputMethodQuery:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            loadFromField();
            break;
        default:
            break;
        }
    }
    return QLineEdit::event(event);
}

void TDBEdit::Reset() {
    loadFromField();
}

void TDBEdit::userEdited(const QString& edited) {
    if (m_loading)
        return;
    const QString before = m_lastText; // the text before this change
    QString text = edited;
    int cursor = cursorPosition();
    if (m_charCase == TEditCharCase::ecUpperCase)
        text = text.toUpper();
    else if (m_charCase == TEditCharCase::ecLowerCase)
        text = text.toLower();
    // Keep within the limit: of what was inserted, only what fits.
    const int limit = effectiveLimit();
    if (limit > 0 && text.size() > limit && text.size() > before.size()) {
        const int inserted = std::min<int>(text.size() - before.size(), cursor);
        const int start = cursor - inserted;
        const int fits = std::max<int>(0, limit - (text.size() - inserted));
        text = text.left(start) + text.mid(start, fits) + text.mid(cursor);
        cursor = start + fits;
        if (text.size() > limit && text.size() > before.size())
            text = before; // a stored value longer than the limit: nothing more fits
    }
    if (text != edited) {
        m_loading = true;
        setText(text);
        setCursorPosition(std::min<int>(cursor, text.size()));
        m_loading = false;
    }
    m_lastText = text;
    if (text == before)
        return;
    if (!m_modified) {
        // The first change puts the dataset into edit state.
        bool editing = false;
        m_startingEdit = true;
        try {
            editing = DataSource() && Field() && DataSource()->Edit();
        } catch (...) {
            m_startingEdit = false;
            loadFromField();
            HandleException();
            return;
        }
        m_startingEdit = false;
        if (!editing) {
            loadFromField();
            return;
        }
        m_modified = true;
    }
}

void TDBEdit::UpdateRecord() {
    if (!m_modified)
        return;
    data::TField* field = Field();
    if (!field)
        return;
    field->setText(text());
    m_modified = false;
    // The field's text as it now stands (formatted, truncated).
    loadFromField();
}

void TDBEdit::updateData() {
    try {
        UpdateRecord();
    } catch (...) {
        // Post stops; the user corrects the text in this edit.
        if (isVisible())
            setFocus(Qt::OtherFocusReason);
        selectAll();
        throw;
    }
}

void TDBEdit::refuseAndKeepFocus(bool byMouse) {
    selectAll();
    setFocus(Qt::OtherFocusReason);
    if (byMouse)
        new MousePressSwallower(this);
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!m_modified || !leavesWithinWindow(event->reason()))
        return;
    QWidget* now = QApplication::focusWidget();
    if (now && now->window() != window())
        return;
    try {
        UpdateRecord();
    } catch (...) {
        refuseAndKeepFocus(event->reason() == Qt::MouseFocusReason);
        HandleException();
    }
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Delete is an editing key, not a typed character, though some
    // keyboards give it the text DEL (127).
    if (text.isEmpty() || event->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = text.front();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QLatin1Char('\r');
    if (OnKeyPress) {
        try {
            OnKeyPress(key);
        } catch (...) {
            HandleException();
            event->accept();
            return;
        }
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    if (key == QChar(27)) {
        // Esc: the field's text again, nothing else.
        loadFromField();
        selectAll();
        event->accept();
        return;
    }
    if (key.unicode() >= 32 && key.unicode() != 127 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        data::TField* field = Field();
        if (field && !field->IsValidChar(key)) {
            Beep();
            event->accept();
            return;
        }
        if (key != text.front()) {
            QKeyEvent changed(QEvent::KeyPress, event->key(), event->modifiers(), QString(key));
            QLineEdit::keyPressEvent(&changed);
            event->setAccepted(changed.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace widgets
