#pragma once
// The database engine's error numbers and texts. Every engine error is an
// rtl::EDBEngineError carrying one line of text per error.

#include "platform/rtl/Exceptions.h"

#include <QString>

namespace deskdb {

enum ErrorCode : int {
    ErrAliasNotDefined = 10001,
    ErrTableMissing = 10002,
    ErrNotATable = 10003,
    ErrTableDamaged = 10004,
    ErrIndexMissing = 10005,
    ErrReadOnly = 10006,
    ErrBusy = 10007,
    ErrRecordChanged = 10008,
    ErrRecordDeleted = 10009,
    ErrFieldRequired = 10010,
    ErrValueOutOfRange = 10011,
    ErrTableExists = 10012,
    ErrBadDefinition = 10013,
    ErrConfig = 10014,
    ErrFieldMissing = 10015,
    ErrIo = 10016,
    ErrEngineInit = 10017,
    ErrMasterMissing = 10018,
};

[[noreturn]] inline void EngineError(ErrorCode code, const QString& text) {
    throw rtl::EDBEngineError(text, code);
}

} // namespace deskdb
