#pragma once
// Small helpers shared by the data-layer tests.

#include "platform/data/DataSet.h"
#include "platform/rtl/Exceptions.h"

#include <QList>
#include <QString>

#include <functional>

namespace testing {

// Chainages of the view, in order, read without moving the cursor.
inline QList<double> viewKms(data::TDataSet& ds,
                             const QString& field = QStringLiteral("Kilometr")) {
    QList<double> out;
    for (int row = 0; row < ds.RecordCount(); ++row) {
        data::TDataSet::ActiveRowScope scope(ds, row);
        out << ds.FieldByName(field)->AsFloat();
    }
    return out;
}

// Message of the rtl::Exception the call throws; "" when it throws nothing.
inline QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const rtl::Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace testing
