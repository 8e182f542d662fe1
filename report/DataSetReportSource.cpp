#include "report/DataSetReportSource.h"

#include "platform/data/DataSet.h"

DataSetReportSource::DataSetReportSource(data::TDataSet* dataSet) : m_dataSet(dataSet) {}

data::TDataSet* DataSetReportSource::DataSet() const {
    return m_dataSet.data();
}

void DataSetReportSource::First() {
    if (m_dataSet)
        m_dataSet->First();
}

void DataSetReportSource::Next() {
    if (m_dataSet)
        m_dataSet->Next();
}

bool DataSetReportSource::Eof() const {
    return !m_dataSet || m_dataSet->Eof();
}

QString DataSetReportSource::FieldText(const QString& fieldName) const {
    if (!m_dataSet)
        return {};
    return m_dataSet->FieldByName(fieldName)->DisplayText();
}

int DataSetReportSource::RecordCount() const {
    return m_dataSet ? m_dataSet->RecordCount() : -1;
}
