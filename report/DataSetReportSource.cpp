/*
 * Adapts a dataset to the report engine. Cursor calls are passed through; when the dataset has
 * been destroyed, Eof is true and RecordCount is -1. Field lookups are cached by name. BeginRun
 * empties the cache and defers the dataset's following, and EndRun resumes it, so the two calls
 * are meant to come in pairs.
 */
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
    // A cached entry is used only while its field object still exists and belongs to this dataset.
    const auto usable = [this](const Found& f) {
        return f.Field && f.Field->DataSet() == m_dataSet;
    };
    // The first pass matches the very same string storage without comparing text; the second pass
    // compares the text.
    for (const Found& f : m_fields)
        if (f.Name.constData() == fieldName.constData() && f.Name.size() == fieldName.size() &&
            usable(f))
            return f.Field;
    for (const Found& f : m_fields)
        if (f.Name == fieldName && usable(f))
            return f.Field;
    data::TField* field = m_dataSet->FieldByName(fieldName);
    // Any stale entry under this name is dropped before the fresh one is added, so each name keeps
    // a single entry.
    std::erase_if(m_fields, [&](const Found& f) { return f.Name == fieldName; });
    m_fields.push_back({fieldName, field});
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
    // The exchange clears the deferred dataset, so a second EndRun does nothing.
    if (const QPointer<data::TDataSet> deferred = std::exchange(m_deferred, nullptr))
        deferred->ResumeFollowing();
}
