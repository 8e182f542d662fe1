#pragma once
// The report engine's view of a dataset: its own cursor, walked with
// First/Next, and its field objects' display texts.

#include "platform/reporting/ReportDataSource.h"

#include <QPointer>

namespace data {
class TDataSet;
}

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

private:
    QPointer<data::TDataSet> m_dataSet;
};
