#include "register/SupportDeletion.h"

#include "platform/data/DataSet.h"
#include "register/SuspendedViews.h"

#include <QString>

namespace reg {

void DeleteCurrentSupport(data::TDataSet& supports) {
    supports.Delete();
}

void ClearSection(data::TDataSet& supports) {
    supports.setFilter(QString());
    supports.setFiltered(false);
    SuspendedViews suspended(supports);
    supports.First();
    while (supports.RecordCount() != 0)
        supports.Delete();
}

} // namespace reg
