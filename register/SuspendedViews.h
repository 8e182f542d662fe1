#pragma once
// Suspends the controls bound to a dataset for a bulk change and resumes them
// once, on every way out of the change, an error included: the last resume
// brings the bound controls up to date and makes the changes durable before
// any error reaches the error box.

#include "platform/data/DataSet.h"

#include <utility>

namespace reg {

class SuspendedViews {
public:
    explicit SuspendedViews(data::TDataSet& dataSet) : m_dataSet(&dataSet) {
        dataSet.DisableControls();
    }
    ~SuspendedViews() { resume(); }
    SuspendedViews(const SuspendedViews&) = delete;
    SuspendedViews& operator=(const SuspendedViews&) = delete;

    // Resumes now instead of at the end of the scope.
    void resume() {
        if (m_dataSet)
            std::exchange(m_dataSet, nullptr)->EnableControls();
    }

private:
    data::TDataSet* m_dataSet;
};

} // namespace reg
