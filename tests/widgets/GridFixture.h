#pragma once
// A window with a data-aware control over the temporary tables, and a plain
// edit to move the focus to.

#include "platform/widgets/Fonts.h"
#include "platform/widgets/TDBGrid.h"
#include "tests/fixtures/SupportTables.h"
#include "tests/fixtures/TempDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace testing {

// Supports of one section: kilometre, number, current (mA, or none).
struct Row {
    double km;
    int number;
    std::optional<double> current;
    std::optional<double> r = 200.0;
};

class Tables {
public:
    explicit Tables(const std::vector<Row>& rows, const QString& sectionName = "Участок 1") {
        section = db.addSection(sectionName);
        for (const Row& r : rows) {
            fixtures::Support s;
            s.line = section;
            s.kilometr = r.km;
            s.nomeropory = r.number;
            s.r = r.r;
            s.iOpory = r.current;
            db.addSupport(s);
        }
        t = std::make_unique<fixtures::SupportTables>();
        t->open();
    }

    fixtures::TempDatabase db;
    int section = 0;
    std::unique_ptr<fixtures::SupportTables> t;
};

// The support grid as the main window declares it.
inline void SetUpSupportGrid(widgets::TDBGrid* grid, data::TDataSource* source) {
    using namespace widgets;
    grid->setFont(VclFont("MS Sans Serif", 11));
    grid->setColor(QColor(255, 255, 225));
    grid->setOptions(dgColLines | dgRowLines | dgTabs | dgRowSelect | dgAlwaysShowSelection |
                     dgConfirmDelete | dgCancelOnExit);
    const struct {
        const char* field;
        int width;
    } columns[] = {{"Nomeropory", 44}, {"Index", 23}, {"Tipopory", 45}, {"Kilometr", 63},
                   {"U_izmer", 62},    {"U_ras", 72}, {"R_opory", 67},  {"I_opory", 0}};
    for (const auto& c : columns) {
        TColumn* column = grid->AddColumn(QLatin1String(c.field));
        if (c.width > 0)
            column->setWidth(c.width);
        column->setColor(QColor(0, 255, 255));
        if (QLatin1String(c.field) == QLatin1String("Index")) {
            column->setFont(VclFont("Times New Roman", 11));
            column->setAlignment(Qt::AlignRight);
        }
        if (QLatin1String(c.field) == QLatin1String("Tipopory"))
            column->setAlignment(Qt::AlignRight);
    }
    grid->setDataSource(source);
}

// The section grid as the main window declares it.
inline void SetUpSectionGrid(widgets::TDBGrid* grid, data::TDataSource* source) {
    using namespace widgets;
    grid->setFont(VclFont("Courier New", 16, true));
    grid->setColor(QColor(192, 220, 192));
    grid->setOptions(dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                     dgConfirmDelete);
    TColumn* column = grid->AddColumn("Line");
    column->setWidth(251);
    column->setTitleCaption(QStringLiteral("Название участка"));
    column->setTitleFont(VclFont("Times New Roman", 16));
    grid->setDataSource(source);
}

// A window holding the control under test above a plain edit.
class Window : public QWidget {
public:
    // The control stays owned by the caller (declared before the window).
    explicit Window(QWidget* control) : m_control(control) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(control);
        other = new QLineEdit(this);
        other->setObjectName("other");
        layout->addWidget(other);
        resize(600, 400);
    }
    bool showActive() {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
    ~Window() override {
        if (m_control)
            m_control->setParent(nullptr);
    }
    QLineEdit* other;

private:
    QPointer<QWidget> m_control;
};

// Types text into whatever has the focus, key by key.
inline void TypeIntoFocus(const QString& text) {
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

inline void KeyIntoFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

} // namespace testing
