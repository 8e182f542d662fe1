#include "register/SupportDeletion.h"

#include "platform/data/DataSet.h"
#include "register/SuspendedViews.h"

#include <QString>

namespace reg {

void DeleteCurrentSupport(data::TDataSet& supports) {
    supports.Delete();
}

void ClearSection(data::TDataSet& supports) {
    // Suspended from the start: the grid then follows the view once, at the
    // end, not after each change of the filter (nothing is drawn in between).
    SuspendedViews suspended(supports);
    // An empty filter text is already in force: setting it again would only
    // read the view once more, which switching filtering off does anyway.
    if (!supports.Filter().isEmpty())
        supports.setFilter(QString());
    supports.setFiltered(false);
    // Under the table's lock, and with the supports another program stored
    // since they were read: every support stored now goes, and none can be
    // added to the section until the clear is stored.
    supports.LockForWrite();
    supports.RefreshIfChanged();
    supports.First();
    while (supports.RecordCount() != 0)
        supports.Delete();
    // Stored now, so that a failure ends the command with its box (the page
    // stays open) and the grid shows what is stored.
    supports.StoreChanges();
}

} // namespace reg
