#include "report/DataSetReportSource.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <utility>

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

data::TField* DataSetReportSource::Field(const QString& fieldName) const {
    const auto found = m_fields.constFind(fieldName);
    if (found != m_fields.cend() && *found && (*found)->DataSet() == m_dataSet)
        return *found;
    data::TField* field = m_dataSet->FieldByName(fieldName);
    m_fields.insert(fieldName, field);
    return field;
}

QString DataSetReportSource::FieldText(const QString& fieldName) const {
    if (!m_dataSet)
        return {};
    return Field(fieldName)->DisplayText();
}

int DataSetReportSource::RecordCount() const {
    return m_dataSet ? m_dataSet->RecordCount() : -1;
}

void DataSetReportSource::BeginRun() {
    // Field objects may have been made anew since the last run.
    m_fields.clear();
    m_deferred = m_dataSet;
    if (m_deferred)
        m_deferred->DeferFollowing();
}

void DataSetReportSource::EndRun() {
    if (const QPointer<data::TDataSet> deferred = std::exchange(m_deferred, nullptr))
        deferred->ResumeFollowing();
}
