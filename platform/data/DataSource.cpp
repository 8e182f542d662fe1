/*
 * Connects a dataset to its bound controls and its detail tables. setDataSet leaves the old
 * dataset's list of sources, joins the new one's, then emits StateChange, ViewChange and
 * DataChange(nullptr) and tells each detail that its master changed. The dataset drives the detail
 * calls through masterAboutToChange and masterChanged.
 */
#include "platform/data/DataSource.h"

#include "platform/data/DataSet.h"
#include "platform/data/Table.h"

namespace data {

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
}

TDataSet* TDataSource::DataSet() const {
    return m_dataSet;
}

void TDataSource::setDataSet(TDataSet* dataSet) {
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
    emit StateChange();
    emit ViewChange();
    emit DataChange(nullptr);
    masterChanged();
}

bool TDataSource::Edit() {
    if (!m_dataSet || !m_dataSet->Active())
        return false;
    if (m_autoEdit && m_dataSet->State() == TDataSetState::dsBrowse && m_dataSet->CanModify())
        m_dataSet->Edit();
    const auto state = m_dataSet->State();
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

void TDataSource::addDetail(TTable* detail) {
    m_details.emplace_back(detail);
}

void TDataSource::removeDetail(TTable* detail) {
    // Also drops entries whose table was destroyed, so the list does not keep dead pointers.
    std::erase_if(m_details, [detail](const QPointer<TTable>& p) { return !p || p == detail; });
}

void TDataSource::masterAboutToChange() {
    // Loops over a copy, so a detail that removes itself from this source during the call does not
    // disturb the walk.
    for (const auto& detail : std::vector<QPointer<TTable>>(m_details))
        if (detail)
            detail->masterAboutToChange();
}

void TDataSource::masterChanged() {
    for (const auto& detail : std::vector<QPointer<TTable>>(m_details))
        if (detail)
            detail->masterChanged();
}

} // namespace data
