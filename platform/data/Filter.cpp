/*
 * Parses a filter text into a list of field-constant comparisons joined by AND, and tests records
 * against that list. Parse drives a cursor-based Parser over the text, resolves each field name
 * among the dataset's fields and converts each constant by the field's type, so every comparison
 * holds either a text or a number. Matches walks the stored comparisons over a record's values and
 * stops at the first that fails. NumberComparisons hands out the numeric ones so storage can apply
 * them while reading.
 */
#include "platform/data/Filter.h"

#include "platform/data/Field.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"

namespace data {

namespace {

// Reads tokens left to right from m_pos, and each reader skips blanks and advances past what it
// consumed, so Parse calls them in grammar order: identifier, op, constant, then atEnd or andWord.
// It holds references to the text and name, so it must not outlive Parse's arguments.
class Parser {
public:
    Parser(const QString& text, const QString& datasetName) : m_text(text), m_name(datasetName) {}

    // Positions are reported one-based, so a fault at m_pos 0 reads as position 1. The dataset
    // prefix is left out when the name is empty.
    [[noreturn]] void fail(const QString& what) const {
        const QString prefix = m_name.isEmpty() ? QString() : m_name + QStringLiteral(": ");
        throw rtl::EDatabaseError(prefix +
                                  QStringLiteral("Invalid filter expression at position %1: %2")
                                      .arg(m_pos + 1)
                                      .arg(what));
    }

    void skipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    bool atEnd() {
        skipBlanks();
        return m_pos >= m_text.size();
    }

    // A name starts with a letter or underscore and goes on with letters, digits or underscores; a
    // leading digit consumes nothing, so "1a" fails with field name expected.
    QString identifier() {
        skipBlanks();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() &&
            (m_text[m_pos].isLetter() || m_text[m_pos] == QLatin1Char('_'))) {
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
        }
        if (m_pos == start)
            fail(QStringLiteral("field name expected"));
        return m_text.mid(start, m_pos - start);
    }

    // Two-character operators are tried before their one-character prefixes; the other way round,
    // ">=" would read as ">" and leave "=" to be taken as the constant.
    FilterExpression::Op op() {
        skipBlanks();
        auto at = [&](const char* s) {
            const QLatin1String token(s);
            if (m_text.mid(m_pos, token.size()) == token) {
                m_pos += token.size();
                return true;
            }
            return false;
        };
        using Op = FilterExpression::Op;
        if (at(">="))
            return Op::GreaterEqual;
        if (at("<="))
            return Op::LessEqual;
        if (at("<>"))
            return Op::NotEqual;
        if (at(">"))
            return Op::Greater;
        if (at("<"))
            return Op::Less;
        if (at("="))
            return Op::Equal;
        fail(QStringLiteral("comparison operator expected"));
    }

    // Returns the constant's text; `quoted` tells which kind it was.
    QString constant(bool& quoted) {
        skipBlanks();
        // A quote ends the text unless another follows at once: 'it''s' yields it's, and '' yields
        // an empty text.
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
            quoted = true;
            ++m_pos;
            QString value;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("closing quote missing"));
                const QChar c = m_text[m_pos++];
                if (c == QLatin1Char('\'')) {
                    if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                        value += c;
                        ++m_pos;
                        continue;
                    }
                    return value;
                }
                value += c;
            }
        }
        quoted = false;
        // An unquoted constant is a run of digits, points, exponent letters, a leading sign and a
        // sign right after an exponent letter, such as -1.5e+3. The run is not validated here;
        // Parse decides whether it is a number.
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() &&
            (m_text[m_pos] == QLatin1Char('-') || m_text[m_pos] == QLatin1Char('+')))
            ++m_pos;
        while (m_pos < m_text.size() &&
               (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.') ||
                m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E') ||
                ((m_text[m_pos] == QLatin1Char('-') || m_text[m_pos] == QLatin1Char('+')) &&
                 (m_text[m_pos - 1] == QLatin1Char('e') || m_text[m_pos - 1] == QLatin1Char('E')))))
            ++m_pos;
        if (m_pos == start)
            fail(QStringLiteral("constant expected"));
        return m_text.mid(start, m_pos - start);
    }

    // Consumes the word AND (any letter case) followed by a non-name character.
    bool andWord() {
        skipBlanks();
        // The word must not run into a name: in "a=1 andb=2" the text after 1 is andb, so this
        // returns false and Parse reports AND expected.
        if (m_text.mid(m_pos, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype after = m_pos + 3;
        if (after < m_text.size() &&
            (m_text[after].isLetterOrNumber() || m_text[after] == QLatin1Char('_')))
            return false;
        m_pos = after;
        return true;
    }

    qsizetype m_pos = 0;

private:
    const QString& m_text;
    const QString& m_name;
};

} // namespace

// A blank text gives no expression, so nullptr means no filter. Text fields need a quoted constant
// and keep it as written; integer fields take StrToInt of a quoted constant or an unquoted number,
// and either must lie within the field's MinValue to MaxValue; float fields take StrToFloat of a
// quoted constant or an unquoted number. An unknown field name throws before its operator is read.
std::unique_ptr<FilterExpression> FilterExpression::Parse(const QString& text,
                                                          const QList<TField*>& fields,
                                                          const QString& datasetName) {
    Parser parser(text, datasetName);
    if (parser.atEnd())
        return nullptr;
    auto expression = std::make_unique<FilterExpression>();
    for (;;) {
        Comparison cmp;
        const QString name = parser.identifier();
        const TField* field = FindFieldIn(fields, name);
        if (!field)
            throw rtl::EDatabaseError(
                (datasetName.isEmpty() ? QString() : datasetName + QStringLiteral(": ")) +
                QStringLiteral("Field '%1' not found").arg(name));
        cmp.field = field->Index();
        cmp.op = parser.op();
        bool quoted = false;
        const QString value = parser.constant(quoted);
        switch (field->DataType()) {
        case TFieldType::ftString:
            if (!quoted)
                parser.fail(
                    QStringLiteral("quoted text expected for field '%1'").arg(field->FieldName()));
            cmp.text = true;
            cmp.string = value;
            break;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc: {
            const auto* intField = static_cast<const TIntegerField*>(field);
            if (quoted) {
                cmp.number = rtl::StrToInt(value);
            } else {
                bool ok = false;
                cmp.number = value.toDouble(&ok);
                if (!ok)
                    parser.fail(QStringLiteral("number expected"));
            }
            if (cmp.number < intField->MinValue() || cmp.number > intField->MaxValue())
                throw rtl::EDatabaseError(QStringLiteral("Constant out of range"));
            break;
        }
        case TFieldType::ftFloat:
            if (quoted) {
                cmp.number = rtl::StrToFloat(value);
            } else {
                bool ok = false;
                cmp.number = value.toDouble(&ok);
                if (!ok)
                    parser.fail(QStringLiteral("number expected"));
            }
            break;
        case TFieldType::ftUnknown:
            parser.fail(QStringLiteral("field '%1' cannot be compared").arg(field->FieldName()));
        }
        expression->m_comparisons.push_back(std::move(cmp));
        if (parser.atEnd())
            break;
        // After a complete comparison only the end or AND may follow; anything else, such as a
        // second operator, fails at that position.
        if (!parser.andWord())
            parser.fail(QStringLiteral("AND expected"));
    }
    return expression;
}

// Every comparison that is not text holds its constant in number, so field index, operator and
// number are enough.
std::vector<FilterExpression::NumberComparison> FilterExpression::NumberComparisons() const {
    std::vector<NumberComparison> out;
    for (const Comparison& cmp : m_comparisons)
        if (!cmp.text)
            out.push_back({cmp.field, cmp.op, cmp.number});
    return out;
}

// values is indexed by field index, so it must hold an entry for every field a comparison names.
// Texts compare without regard to letter case.
bool FilterExpression::Matches(const std::vector<QVariant>& values) const {
    for (const Comparison& cmp : m_comparisons) {
        const QVariant& v = values[size_t(cmp.field)];
        if (!v.isValid())
            return false; // a null field fails every comparison
        int order;
        if (cmp.text) {
            order = QString::compare(v.toString(), cmp.string, Qt::CaseInsensitive);
        } else {
            // Int values are widened to double to meet the stored number: 3 against 2.5 gives
            // order 1.
            const double x = v.typeId() == QMetaType::Int ? double(v.toInt()) : v.toDouble();
            order = x < cmp.number ? -1 : (x > cmp.number ? 1 : 0);
        }
        bool ok = false;
        switch (cmp.op) {
        case Op::Less:
            ok = order < 0;
            break;
        case Op::LessEqual:
            ok = order <= 0;
            break;
        case Op::Greater:
            ok = order > 0;
            break;
        case Op::GreaterEqual:
            ok = order >= 0;
            break;
        case Op::Equal:
            ok = order == 0;
            break;
        case Op::NotEqual:
            ok = order != 0;
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace data
