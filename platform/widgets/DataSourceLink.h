#pragma once
// DataSourceLink: what a data-aware control keeps of its data source. It
// follows the source's signals into the handlers given to it, tells the
// dataset the source currently shows, and drops its connections when the
// source is replaced, when the source goes, and when the link itself goes —
// a control holding it as a member is no longer called once its own part of
// the destruction is over.

#include "platform/data/DataSource.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace data {
class TDataSet;
class TField;
} // namespace data

namespace widgets {

class DataSourceLink {
public:
    // Each handler may be left empty; the signals it would follow are not connected.
    struct Handlers {
        std::function<void(data::TField* field)> dataChange;
        std::function<void()> stateChange;
        std::function<void()> viewChange;
        // May throw: the exception aborts the post that asked.
        std::function<void()> updateData;
    };

    // The handlers run in the thread of context.
    DataSourceLink(QObject* context, Handlers handlers);
    ~DataSourceLink();
    DataSourceLink(const DataSourceLink&) = delete;
    DataSourceLink& operator=(const DataSourceLink&) = delete;

    data::TDataSource* DataSource() const { return m_source; }
    void setDataSource(data::TDataSource* source);
    data::TDataSet* DataSet() const;
    // Whether there is a dataset and it is open.
    bool Active() const;

private:
    void disconnectAll();

    QObject* m_context;
    Handlers m_handlers;
    QPointer<data::TDataSource> m_source;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace widgets
