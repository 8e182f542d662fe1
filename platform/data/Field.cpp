/*
 * Implements the field objects. Every setter converts the caller's value to the field's own stored
 * type (QString for strings, int for the integer kinds, double for floats) and passes it to
 * writeValue, which forwards it to the dataset's setFieldValue. Every getter reads through
 * valueRef, which asks the dataset for the value at the field's Index. A refused value throws
 * EDatabaseError before writeValue runs, so the field keeps its old value. The integer kinds share
 * TIntegerField and differ only in their bounds and type tag; TAutoIncField is also made
 * read-only.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatFloat.h"
#include "platform/rtl/Regional.h"

#include <climits>
#include <cmath>

namespace data {

namespace {

// Prints up to 15 significant digits, so whole bounds print plainly: INT_MAX gives "2147483647",
// not an exponent form.
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

[[noreturn]] void fieldError(const QString& text) {
    throw rtl::EDatabaseError(text);
}

} // namespace

QString FieldTypeName(TFieldType type) {
    switch (type) {
    case TFieldType::ftString:
        return QStringLiteral("String");
    case TFieldType::ftSmallint:
        return QStringLiteral("SmallInt");
    case TFieldType::ftInteger:
        return QStringLiteral("Integer");
    case TFieldType::ftFloat:
        return QStringLiteral("Float");
    case TFieldType::ftAutoInc:
        return QStringLiteral("AutoInc");
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// ---- TField -----------------------------------------------------------------

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size)
    : QObject(dataSet), m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(type), m_size(size) {
}

TField::~TField() {
    if (m_dataSet)
        m_dataSet->unregisterField(this);
}

Qt::Alignment TField::Alignment() const {
    return m_dataType == TFieldType::ftString ? (Qt::AlignLeft | Qt::AlignVCenter)
                                              : (Qt::AlignRight | Qt::AlignVCenter);
}

int TField::DisplayWidth() const {
    return 10;
}

QVariant TField::Value() const {
    return valueRef();
}

const QVariant& TField::valueRef() const {
    static const QVariant null;
    // A field with no dataset reads as null, and the static gives the reference a lasting object.
    return m_dataSet ? m_dataSet->fieldValue(m_index) : null;
}

bool TField::IsNull() const {
    return !valueRef().isValid();
}

void TField::Clear() {
    writeValue(QVariant());
}

void TField::writeValue(const QVariant& value) {
    if (m_dataSet)
        m_dataSet->setFieldValue(this, value);
}

void TField::setValue(const QVariant& value) {
    writeValue(value);
}

double TField::AsFloat() const {
    return Value().toDouble();
}
void TField::setAsFloat(double value) {
    writeValue(value);
}
int TField::AsInteger() const {
    return Value().toInt();
}
void TField::setAsInteger(int value) {
    writeValue(value);
}
QString TField::AsString() const {
    return Value().toString();
}
void TField::setAsString(const QString& value) {
    // The base class keeps the whole text; only TStringField cuts it to Size.
    writeValue(value.isEmpty() ? QVariant() : QVariant(value));
}
QString TField::Text() const {
    return AsString();
}
void TField::setText(const QString& text) {
    setAsString(text);
}
QString TField::DisplayText() const {
    return Text();
}
bool TField::IsValidChar(QChar c) const {
    return c.isPrint();
}

// ---- TStringField -------------------------------------------------------------

TStringField::TStringField(TDataSet* dataSet, const QString& fieldName, int size)
    : TField(dataSet, fieldName, TFieldType::ftString, size) {}

void TStringField::setValue(const QVariant& value) {
    // An invalid or null variant clears the field rather than storing an empty string.
    if (!value.isValid() || value.isNull())
        Clear();
    else
        setAsString(value.toString());
}

double TStringField::AsFloat() const {
    const QString s = AsString();
    return s.isEmpty() ? 0.0 : rtl::StrToFloat(s);
}

void TStringField::setAsFloat(double value) {
    // An empty format asks FormatFloat for its general form, so 2.5 is stored as text rather than
    // as a double.
    setAsString(rtl::FormatFloat(QString(), value));
}

int TStringField::AsInteger() const {
    const QString s = AsString();
    // StrToInt runs on non-empty text, so a string field holding "abc" fails here instead of
    // reading 0.
    return s.isEmpty() ? 0 : rtl::StrToInt(s);
}

void TStringField::setAsInteger(int value) {
    setAsString(QString::number(value));
}

QString TStringField::AsString() const {
    return Value().toString();
}

void TStringField::setAsString(const QString& value) {
    // A string field keeps at most its size; an empty text is null.
    writeValue(value.isEmpty() ? QVariant() : QVariant(value.left(Size())));
}

QString TStringField::Text() const {
    return AsString();
}
void TStringField::setText(const QString& text) {
    setAsString(text);
}
int TStringField::DisplayWidth() const {
    return Size();
}
bool TStringField::IsValidChar(QChar c) const {
    return c.isPrint();
}

// ---- TIntegerField ------------------------------------------------------------

TIntegerField::TIntegerField(TDataSet* dataSet, const QString& fieldName, int)
    : TIntegerField(dataSet, fieldName, TFieldType::ftInteger, INT_MIN, INT_MAX) {}

TIntegerField::TIntegerField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int min,
                             int max)
    : TField(dataSet, fieldName, type, 0), m_min(min), m_max(max) {}

void TIntegerField::checkRange(double value) const {
    // Written as a negation so that a NaN, which fails every comparison, is refused too.
    if (!(value >= m_min && value <= m_max))
        fieldError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                .arg(numberText(value), FieldName(), numberText(m_min), numberText(m_max)));
}

void TIntegerField::setValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    // Strings are parsed, floating values are rounded, and any other variant is read as a whole
    // number.
    switch (value.typeId()) {
    case QMetaType::QString:
        setAsString(value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        setAsFloat(value.toDouble());
        break;
    default: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // A variant that has no integer form falls back to parsing its text, which refuses it with
        // the integer message.
        if (!ok)
            setAsString(value.toString());
        else {
            // Checked while still 64-bit, so 3000000000 is refused instead of wrapping when it is
            // narrowed to int.
            checkRange(double(v));
            writeValue(int(v));
        }
    }
    }
}

double TIntegerField::AsFloat() const {
    return AsInteger();
}

void TIntegerField::setAsFloat(double value) {
    // Checked before rounding, so an infinity or NaN never reaches the int conversion.
    checkRange(value);
    // Whole numbers as they stand; fractions to the nearest, ties to even.
    const double rounded = std::nearbyint(value);
    checkRange(rounded);
    writeValue(int(rounded));
}

int TIntegerField::AsInteger() const {
    return Value().toInt();
}

void TIntegerField::setAsInteger(int value) {
    checkRange(value);
    writeValue(value);
}

QString TIntegerField::AsString() const {
    const QVariant v = Value();
    return v.isValid() ? QString::number(v.toInt()) : QString();
}

void TIntegerField::setAsString(const QString& value) {
    if (value.isEmpty()) {
        Clear();
        return;
    }
    int v = 0;
    // Surrounding blanks are accepted, so " 42 " stores 42. The range check runs later in
    // setAsInteger, so "40000" in a smallint field gets the range message, not the integer one.
    if (!rtl::TryStrToInt(value.trimmed(), v))
        fieldError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                       .arg(value, FieldName()));
    setAsInteger(v);
}

QString TIntegerField::Text() const {
    return AsString();
}
void TIntegerField::setText(const QString& text) {
    setAsString(text);
}
int TIntegerField::DisplayWidth() const {
    return 11;
}

bool TIntegerField::IsValidChar(QChar c) const {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-');
}

TSmallintField::TSmallintField(TDataSet* dataSet, const QString& fieldName, int)
    : TIntegerField(dataSet, fieldName, TFieldType::ftSmallint, -32768, 32767) {}

int TSmallintField::DisplayWidth() const {
    return 6;
}

TAutoIncField::TAutoIncField(TDataSet* dataSet, const QString& fieldName, int)
    : TIntegerField(dataSet, fieldName, TFieldType::ftAutoInc, INT_MIN, INT_MAX) {
    // The table gives the value when the record is stored.
    setReadOnly(true);
}

// ---- TFloatField --------------------------------------------------------------

TFloatField::TFloatField(TDataSet* dataSet, const QString& fieldName, int)
    : TField(dataSet, fieldName, TFieldType::ftFloat, 0) {}

void TFloatField::setValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        Clear();
    else if (value.typeId() == QMetaType::QString)
        setAsString(value.toString());
    else
        setAsFloat(value.toDouble());
}

double TFloatField::AsFloat() const {
    const QVariant& v = valueRef();
    if (v.typeId() == QMetaType::Double)
        return *static_cast<const double*>(v.constData());
    return v.toDouble(); // a null reads 0
}

void TFloatField::setAsFloat(double value) {
    // Infinities and NaN are refused before writing, so a float field only ever holds finite
    // numbers.
    if (!std::isfinite(value))
        fieldError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                       .arg(numberText(value), FieldName()));
    writeValue(value);
}

int TFloatField::AsInteger() const {
    // Rounds first and then checks, so 2147483647.4 gives INT_MAX while 1e10 is refused. The
    // message shows the unrounded value.
    const double v = std::nearbyint(AsFloat());
    if (!(v >= INT_MIN && v <= INT_MAX))
        fieldError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                .arg(numberText(AsFloat()), FieldName(), numberText(INT_MIN), numberText(INT_MAX)));
    return int(v);
}

void TFloatField::setAsInteger(int value) {
    setAsFloat(value);
}

QString TFloatField::AsString() const {
    const QVariant v = Value();
    // AsString ignores DisplayFormat, while Text applies it. A value of 1234.5 with format "0.000"
    // gives "1234.500" only from Text.
    return v.isValid() ? rtl::FormatFloat(QString(), v.toDouble()) : QString();
}

void TFloatField::setAsString(const QString& value) {
    // Goes through setText, so AsString accepts the same regional text that an edit control would.
    setText(value);
}

QString TFloatField::Text() const {
    const QVariant v = Value();
    return v.isValid() ? rtl::FormatFloat(DisplayFormat(), v.toDouble()) : QString();
}

void TFloatField::setText(const QString& text) {
    if (text.isEmpty()) {
        Clear();
        return;
    }
    double v = 0;
    // Parsing uses the regional settings. On failure nothing has been written, so the old value
    // stays.
    if (!rtl::TryTextToFloat(text, v))
        fieldError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                       .arg(text, FieldName()));
    setAsFloat(v);
}

bool TFloatField::IsValidChar(QChar c) const {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('E') || c == QLatin1Char('e') ||
           c == rtl::FormatSettings::current().DecimalSeparator;
}

TField* FindFieldIn(const QList<TField*>& fields, const QString& fieldName) {
    // Returns the first match in list order, so of two field objects whose names differ only in
    // letter case, the earlier one wins.
    for (TField* field : fields)
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

} // namespace data
