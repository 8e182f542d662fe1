#include "register/Filters.h"

#include "platform/data/Table.h"
#include "platform/widgets/MessageDlg.h"
#include "tables/LeakageLimit.h"
#include "ui_Form1.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <stdexcept>

namespace reg {

static_assert(LeakageLimit == 40.0, "the over-limit filter's text states the leakage limit");

namespace {

QString fromView(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// A bound between single quotes, each quote inside written twice.
QString quoted(const QString& bound) {
    QString text = bound;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

std::array<FilterRowControls, 6> FilterRows(const Ui::Form1Layout& form) {
    return {{
        {form.ComboBox3, form.Edit9, form.Edit10},
        {form.ComboBox4, form.Edit11, form.Edit12},
        {form.ComboBox5, form.Edit13, form.Edit14},
        {form.ComboBox6, form.Edit15, form.Edit16},
        {form.ComboBox7, form.Edit17, form.Edit18},
        {form.ComboBox8, form.Edit19, form.Edit20},
    }};
}

void PrepareFieldChooser(QComboBox& chooser) {
    // Inline completion would show an entry's name that is not selected.
    chooser.setCompleter(nullptr);
    // The combo box selects an entry whose name the text holds when editing
    // finishes; here only picking selects.
    if (QLineEdit* edit = chooser.lineEdit())
        QObject::disconnect(edit, &QLineEdit::editingFinished, &chooser, nullptr);
}

void DropChooserSelection(QComboBox& chooser) {
    QLineEdit* edit = chooser.lineEdit();
    if (!edit || chooser.currentIndex() < 0)
        return;
    // Deselecting puts the (empty) text of no entry into the edit; the
    // user's text comes back with the cursor where it was.
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    chooser.setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void ApplyChooserRule(const FilterRowControls& row) {
    if (row.chooser->currentIndex() != 0) {
        row.lower->setEnabled(true);
        row.upper->setEnabled(false);
        return;
    }
    row.lower->setEnabled(false);
    row.upper->setEnabled(false);
    row.lower->clear(); // runs the lower-bound rule, which keeps the upper edit disabled
    row.upper->clear();
}

void ApplyLowerBoundRule(const FilterRowControls& row) {
    row.upper->setEnabled(!row.lower->text().isEmpty());
}

FilterRowValues ReadFilterRow(const FilterRowControls& row) {
    // The texts count whether or not their edits are enabled.
    return {row.chooser->currentIndex(), row.lower->text(), row.upper->text()};
}

QString RangeFilterText(std::span<const FilterRowValues> rows) {
    QString text;
    for (const FilterRowValues& row : rows) {
        if (row.entry == 0)
            continue;
        if (row.entry < 1 || row.entry > int(FilterFieldNames.size()))
            throw std::invalid_argument("filter row without a field");
        const QString name = fromView(FilterFieldNames[size_t(row.entry - 1)]);
        if (!text.isEmpty())
            text += QLatin1String(" AND ");
        text += name + QLatin1String(">=") + quoted(row.lower);
        if (!row.upper.isEmpty())
            text += QLatin1String(" and ") + name + QLatin1String("<=") + quoted(row.upper);
    }
    return text;
}

std::optional<int> RowWithoutField(std::span<const FilterRowValues> rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].entry < 0)
            return int(i) + 1;
    return std::nullopt;
}

void ApplyRangeFilter(data::TTable& table, std::span<const FilterRowValues> rows) {
    if (const std::optional<int> row = RowWithoutField(rows)) {
        widgets::MessageDlg(QStringLiteral("Выберите поле фильтра в строке %1.").arg(*row),
                            widgets::TMsgDlgType::mtInformation, widgets::mbOK);
        return;
    }
    const QString text = RangeFilterText(rows);
    table.setFiltered(false);
    // A text the data layer refuses ends the command here, filtering off.
    table.setFilter(text);
    table.setFiltered(true);
}

bool OverLimitMark(const QAction& item) {
    return item.isCheckable();
}

void SetOverLimitMark(QAction& item, bool mark) {
    if (mark) {
        item.setCheckable(true);
        item.setChecked(true);
    } else {
        item.setChecked(false);
        item.setCheckable(false);
    }
}

void ToggleOverLimitFilter(data::TTable& table, QAction& item) {
    const bool mark = OverLimitMark(item);
    // Show the mark as it stands until the command has succeeded.
    SetOverLimitMark(item, mark);
    table.setFilter(fromView(OverLimitFilterText));
    table.setFiltered(!mark);
    SetOverLimitMark(item, !mark);
}

void CancelFilter(data::TTable& table) {
    table.setFiltered(false);
    table.setFilter(QString());
}

} // namespace reg
