/*
 * Connects a data source's DataChange, StateChange, ViewChange and UpdateData signals to the
 * handlers given at construction, with the context object as receiver so each handler runs in its
 * thread. Each connection is kept so that setDataSource and the destructor can drop all of them
 * before a new source is taken or the link goes. DataSet and Active read through the current
 * source.
 */
#include "platform/widgets/DataSourceLink.h"

#include "platform/data/DataSet.h"

namespace widgets {

DataSourceLink::DataSourceLink(QObject* context, Handlers handlers)
    : m_context(context), m_handlers(std::move(handlers)) {}

DataSourceLink::~DataSourceLink() {
    disconnectAll();
}

void DataSourceLink::disconnectAll() {
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
}

void DataSourceLink::setDataSource(data::TDataSource* source) {
    disconnectAll();
    m_source = source;
    // A null source leaves the link with no connections; DataSet then gives null and Active false.
    if (!source)
        return;
    using data::TDataSource;
    if (m_handlers.dataChange)
        m_connections.push_back(
            QObject::connect(source, &TDataSource::DataChange, m_context, m_handlers.dataChange));
    if (m_handlers.stateChange)
        m_connections.push_back(
            QObject::connect(source, &TDataSource::StateChange, m_context, m_handlers.stateChange));
    if (m_handlers.viewChange)
        m_connections.push_back(
            QObject::connect(source, &TDataSource::ViewChange, m_context, m_handlers.viewChange));
    if (m_handlers.updateData)
        m_connections.push_back(
            QObject::connect(source, &TDataSource::UpdateData, m_context, m_handlers.updateData));
}

data::TDataSet* DataSourceLink::DataSet() const {
    return m_source ? m_source->DataSet() : nullptr;
}

bool DataSourceLink::Active() const {
    const data::TDataSet* ds = DataSet();
    return ds && ds->Active();
}

} // namespace widgets
