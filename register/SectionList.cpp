#include "register/SectionList.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageDlg.h"

#include <QChar>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace reg {

using data::TDataSetState;

namespace {

// Catches Ctrl+Del before the grid's own key handling sees it.
class DeleteKeyRoute : public QObject {
public:
    DeleteKeyRoute(QWidget& grid, std::function<void()> command)
        : QObject(&grid), m_command(std::move(command)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Delete ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return QObject::eventFilter(watched, event);
        widgets::Guarded(m_command)();
        return true;
    }

private:
    std::function<void()> m_command;
};

} // namespace

void AddSection(data::TDataSet& table2) {
    table2.Insert();
}

void SectionGridKeyPress(QChar& key, data::TDataSet& table2) {
    if (key != QLatin1Char('\r'))
        return;
    key = QChar();
    if (table2.State() == TDataSetState::dsInsert)
        table2.Post();
    if (table2.State() == TDataSetState::dsEdit)
        table2.Post();
}

QString DeleteSectionQuestion(const QString& sectionName) {
    return QStringLiteral("Удалить все опоры на участке \r") + sectionName + QStringLiteral(" ?");
}

void DeleteSection(data::TDataSet& table2, const data::TStringField& table2Line,
                   data::TDataSet& table1) {
    using namespace widgets;
    if (MessageDlg(DeleteSectionQuestion(table2Line.AsString()), TMsgDlgType::mtWarning,
                   mbNo | mbOK) != mrOk)
        rtl::Abort();

    // Every support of the section, also those a filter hid.
    table1.setFilter(QString());
    table1.setFiltered(false);
    // Both tables are locked, supports first, as every copy of the program
    // locks them: until the deletion is stored no other program can add a
    // support to the section, nor store one under it while it goes. The
    // supports another program stored since they were read go too.
    table1.LockForWrite();
    table2.LockForWrite();
    table1.RefreshIfChanged();
    table1.First();
    // Each deletion makes the following support current: chainage order.
    // The grids follow every one of them.
    while (table1.RecordCount() != 0)
        table1.Delete();
    // The supports are stored gone before the section goes: a failure here
    // leaves the section with all its supports, and a program killed after
    // it leaves the section empty, never supports without their section.
    table1.StoreChanges();
    table2.Delete();
    try {
        table2.StoreChanges();
    } catch (const rtl::EDatabaseError& e) {
        throw rtl::EDatabaseError(e.message() + QStringLiteral("\rОпоры участка удалены, сам "
                                                               "участок остался: удалите его "
                                                               "ещё раз."));
    }
}

void RouteDeleteKey(QWidget& grid, std::function<void()> command) {
    grid.installEventFilter(new DeleteKeyRoute(grid, std::move(command)));
}

} // namespace reg
