#pragma once
// The report engine's only view of its data: a forward cursor over records whose
// fields are read as display texts by name. Adapters over real datasets live with
// the code that owns those datasets; the engine knows nothing of them.

#include <QString>

namespace reporting {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;

    // Moves to the first record of the data; Eof() is then true only when there is none.
    virtual void First() = 0;
    // Moves to the next record; at the last record the cursor stays and Eof() becomes true.
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The text of the named field in the current record, as it is to be printed
    // (empty for a null value).
    virtual QString FieldText(const QString& fieldName) const = 0;
    // Number of records, for progress only; -1 when not known.
    virtual int RecordCount() const { return -1; }

    // A run walks the data between these two calls, letting waiting events be
    // handled now and then between its rows; whatever shows the cursor
    // elsewhere need follow it only then. EndRun comes on every way out of
    // the run, also when it fails; it may throw only when the run did not.
    virtual void BeginRun() {}
    virtual void EndRun() {}
};

} // namespace reporting
