#pragma once
// The leakage-current calculation of a section: the voltage of every support,
// interpolated along the chainage between the supports that carry a measured
// voltage, and the leakage current derived from it and the support's
// resistance.

#include <cstdint>

namespace data {
class TDataSet;
class TField;
} // namespace data

namespace reg {

// The support table's field objects the calculation reads and writes.
struct SupportFields {
    data::TField* key = nullptr;      // I: identifies a support across filter changes
    data::TField* kilometr = nullptr; // chainage, km
    data::TField* uIzmer = nullptr;   // measured voltage, V; null: no measurement
    data::TField* rOpory = nullptr;   // resistance, ohm
    data::TField* uRas = nullptr;     // calculated voltage, V (written)
    data::TField* iOpory = nullptr;   // leakage current, mA (written)
};

// x rounded to n decimals, ties to even on the exact value of the double
// (n at most 9).
double RoundToDecimals(std::uint8_t n, double x);

// Runs the calculation over the current section of `table`. Returns normally
// when every support is written and after either of its two information boxes
// ("Нет замера на первой опоре!", "Нет замера на последней опоре!"); throws
// the arithmetic or data-layer error otherwise, with the supports written
// before it stored.
//
// A filter in force narrows only what the user sees: the calculation always
// interpolates over every support of the section, then applies the filter
// again. The bound controls are suspended for the run and resumed on every
// way out.
void CalculateSection(data::TDataSet& table, const SupportFields& fields);

} // namespace reg
