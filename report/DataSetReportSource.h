#pragma once
// The report engine's view of a dataset: its own cursor, walked with
// First/Next, and its field objects' display texts. While a run walks it,
// the dataset's controls follow the cursor when events are handled, not at
// every row.

#include "platform/reporting/ReportDataSource.h"

#include <QPointer>
#include <QString>

#include <vector>

namespace data {
class TDataSet;
class TField;
} // namespace data

class DataSetReportSource : public reporting::ReportDataSource {
public:
    explicit DataSetReportSource(data::TDataSet* dataSet);

    data::TDataSet* DataSet() const;

    void First() override;
    void Next() override;
    bool Eof() const override;
    // The field object's display text ("" for null); an unknown field fails
    // with the dataset's "Field '...' not found".
    QString FieldText(const QString& fieldName) const override;
    int RecordCount() const override;
    void BeginRun() override;
    void EndRun() override;

    // The field object under that name (letter case ignored); fails as FieldText does.
    data::TField* Field(const QString& fieldName) const;

private:
    QPointer<data::TDataSet> m_dataSet;
    // Field objects found so far by the names asked for. A run asks for the
    // same few names at every row, mostly through the very same strings, so
    // a name's text is compared only when its storage is not the one seen.
    struct Found {
        QString Name;
        QPointer<data::TField> Field;
    };
    mutable std::vector<Found> m_fields;
    // The dataset whose following BeginRun deferred.
    QPointer<data::TDataSet> m_deferred;
};
