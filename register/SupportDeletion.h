#pragma once
// Deleting supports: the current support of the support view, or every
// support of the current section at once (the clear page's "Удалить").

namespace data {
class TDataSet;
}

namespace reg {

// Deletes the current support; the following one becomes current, or the one
// before it when the last was deleted. A pending new support is dropped
// instead. On an empty view the data layer refuses with its own message.
void DeleteCurrentSupport(data::TDataSet& supports);

// Deletes every support of the current section, hidden ones included: the
// support filter is emptied and switched off first (storing or dropping a
// pending support), then the supports are deleted from the first while the
// view holds any. The bound controls are suspended meanwhile and resumed on
// every way out; a failing deletion leaves the supports deleted before it
// deleted and the rest in place, with the filter still cleared.
void ClearSection(data::TDataSet& supports);

} // namespace reg
