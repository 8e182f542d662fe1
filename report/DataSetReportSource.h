#pragma once
// The report engine's view of a dataset: its own cursor, walked with
// First/Next, and its field objects' display texts. While a run walks it,
// the dataset's controls follow the cursor when events are handled, not at
// every row.

#include "platform/reporting/ReportDataSource.h"

#include <QHash>
#include <QPointer>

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
    // Field objects found so far by the names asked for; a run asks for the
    // same few names at every row.
    mutable QHash<QString, QPointer<data::TField>> m_fields;
    // The dataset whose following BeginRun deferred.
    QPointer<data::TDataSet> m_deferred;
};
