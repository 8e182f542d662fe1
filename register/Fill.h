#pragma once
// The section fill: a run of evenly spaced, numbered supports appended to the
// current section from the fill page's five inputs.

#include <QString>

#include <cstdint>

namespace data {
class TDataSet;
class TField;
class TIntegerField;
} // namespace data

namespace reg {

// Resistance every new support of a fill gets, in ohms.
inline constexpr double DefaultSupportResistance = 200.0;

// Numbering modes, as the fill page's radio group lists them.
enum class Numbering { Even = 0, Odd = 1, Continuous = 2 };

// The fill page's inputs as typed.
struct FillInputs {
    QString count;       // supports after the first; whole number
    QString start;       // chainage of the first support, km; decimal with a point
    QString spacing;     // metres between neighbours; whole number
    QString firstNumber; // whole number
    int numbering = 0;   // a Numbering value
};

// The support table's field objects the fill writes.
struct FillFields {
    data::TIntegerField* nomeropory = nullptr;
    data::TField* kilometr = nullptr;
    data::TField* line = nullptr;
    data::TField* rOpory = nullptr;
};

// Whether the fill button is enabled for this count text: never for empty
// text, otherwise exactly for a count above 0. Text that is not a whole
// number throws the conversion error (the button then keeps its state).
bool FillButtonEnabled(const QString& countText);

// Chainage of the support i supports after the first, in km: the start plus
// i * spacing / 1000, formed in extended precision (the product in 64 bits)
// and rounded once to double.
double SupportChainage(float start, std::int64_t i, std::int32_t spacing);

// Number of support i; `first` is the working first number, raised by 1 the
// first time the mode asks for it (an odd first number for even numbering,
// an even one for odd numbering).
std::int64_t SupportNumber(Numbering mode, std::int64_t& first, std::int64_t i);

// The fill: reads count, start, spacing and first number in that order
// (converting each, refusing text that is not a number), then appends and
// stores count + 1 supports to `supports`, each with its number, chainage,
// the section number and the default resistance; a negative count appends
// none. The bound controls are suspended meanwhile and resumed on every way
// out, before any error leaves. `sectionNumber` is the current section's
// N_line; when no section of that number is stored (no section, a new one not
// yet stored, or one another program has deleted) nothing is appended, an
// information box says so, the section list is read again and false is
// returned. An error leaves the supports stored before it; the record being
// made is dropped, never stored later.
bool FillSection(data::TDataSet& supports, const FillFields& fields, const FillInputs& inputs,
                 const data::TField& sectionNumber);

} // namespace reg
