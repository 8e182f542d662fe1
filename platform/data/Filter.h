#pragma once
// Filter expressions of datasets: a conjunction of comparisons of a field
// with a constant, e.g.  km>='12' AND current>='40' and current<='100'.
//
//   expression := comparison { AND comparison }      AND in any letter case
//   comparison := field op constant                  op: >= <= > < = <>
//   constant   := 'text' (a doubled quote is one quote) | number (point as separator)
//
// Field names are matched without regard to case. A quoted constant is taken
// as a value of the field's type: integers with StrToInt (range-checked
// against the field), floats with the regional decimal separator, text as it
// stands. Texts compare without regard to case. A null field fails every
// comparison. The text is parsed once; matching is a loop over the parsed
// comparisons.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace data {

class TField;

class FilterExpression {
public:
    enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

    // nullptr for a blank text. Throws EConvertError for a constant that is
    // not a value of its field's type ("'%s' is not a valid integer value",
    // "'%s' is not a valid floating point value"), EDatabaseError
    // "Constant out of range" for an integer beyond the field's range, and
    // EDatabaseError "<datasetName>: ..." for a text that is not an expression.
    static std::unique_ptr<FilterExpression>
    Parse(const QString& text, const QList<TField*>& fields, const QString& datasetName);

    // `values` in field order.
    bool Matches(const std::vector<QVariant>& values) const;

    // The comparisons of number fields with numbers: storage can apply them
    // while reading, with the same result (a null fails each of them).
    // Comparisons of text fields are left to Matches.
    struct NumberComparison {
        int field; // field index
        Op op;
        double number;
    };
    std::vector<NumberComparison> NumberComparisons() const;

private:
    struct Comparison {
        int field = -1;
        Op op = Op::Equal;
        bool text = false;
        double number = 0;
        QString string;
    };
    std::vector<Comparison> m_comparisons;
};

} // namespace data
