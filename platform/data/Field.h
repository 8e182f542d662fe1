#pragma once
// Field objects: typed access to one field of a dataset's current record.
//
// A field object belongs to its dataset (Qt parent) and is declared before the
// dataset opens (TDataSet::AddField); opening matches it by name and type to a
// field of the table. Reads go to the dataset's current record (or to the row
// an ActiveRowScope selects); writes go to the pending record and need the
// dataset in edit or insert state.

#include <QObject>
#include <QString>
#include <QVariant>

namespace data {

class TDataSet;

enum class TFieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftFloat, ftAutoInc };

// Name of a field type as the error texts print it ("String", "SmallInt", ...).
QString FieldTypeName(TFieldType type);

class TField : public QObject {
    Q_OBJECT
public:
    ~TField() override;

    TDataSet* DataSet() const { return m_dataSet; }
    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    // Characters kept by a string field; 0 for other types.
    int Size() const { return m_size; }
    // Position among the dataset's field objects, 0-based.
    int Index() const { return m_index; }

    bool Required() const { return m_required; }
    void setRequired(bool value) { m_required = value; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }
    // Format used for Text and DisplayText of float fields ("0.000", "# ##0.0");
    // empty: the general 15-digit form.
    const QString& DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    // Decimals carried for information; no text uses it while a display format is set.
    int Precision() const { return m_precision; }
    void setPrecision(int value) { m_precision = value; }
    // Numbers right, strings left.
    Qt::Alignment Alignment() const;
    // Default column width in characters for a grid.
    virtual int DisplayWidth() const;

    bool IsNull() const;
    // Makes the field null (a write: needs edit or insert state).
    void Clear();

    // The raw value: invalid QVariant for null, otherwise int (integers),
    // double (floats) or QString (strings).
    QVariant Value() const;
    virtual void setValue(const QVariant& value);

    // Null reads 0.
    virtual double AsFloat() const;
    virtual void setAsFloat(double value);
    // Null reads 0. Writing checks the range of the field's type.
    virtual int AsInteger() const;
    virtual void setAsInteger(int value);
    // Null reads "". String fields keep at most Size() characters; an empty
    // text makes any field null.
    virtual QString AsString() const;
    virtual void setAsString(const QString& value);

    // The edit text: floats through their display format and the regional
    // decimal separator; null gives "". setText("") makes the field null;
    // other text is converted or refused with the type's message, and the
    // field keeps its value on refusal.
    virtual QString Text() const;
    virtual void setText(const QString& text);
    // The text shown in grids and reports (same as Text for these field types).
    virtual QString DisplayText() const;

    // Whether a data-aware edit may accept this character for the field.
    virtual bool IsValidChar(QChar c) const;

protected:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size);

    // Stores a value already converted to the field's own type (or null).
    void writeValue(const QVariant& value);
    // The value as the dataset holds it (an invalid QVariant for null).
    const QVariant& valueRef() const;

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    int m_index = -1;
    bool m_required = false;
    bool m_readOnly = false;
    QString m_displayFormat;
    int m_precision = 15;
};

class TStringField : public TField {
    Q_OBJECT
public:
    static constexpr TFieldType Type = TFieldType::ftString;
    TStringField(TDataSet* dataSet, const QString& fieldName, int size = 20);

    void setValue(const QVariant& value) override;
    double AsFloat() const override;
    void setAsFloat(double value) override;
    int AsInteger() const override;
    void setAsInteger(int value) override;
    QString AsString() const override;
    void setAsString(const QString& value) override;
    QString Text() const override;
    void setText(const QString& text) override;
    int DisplayWidth() const override;
    bool IsValidChar(QChar c) const override;
};

class TIntegerField : public TField {
    Q_OBJECT
public:
    static constexpr TFieldType Type = TFieldType::ftInteger;
    TIntegerField(TDataSet* dataSet, const QString& fieldName, int size = 0);

    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }

    void setValue(const QVariant& value) override;
    double AsFloat() const override;
    void setAsFloat(double value) override;
    int AsInteger() const override;
    void setAsInteger(int value) override;
    QString AsString() const override;
    void setAsString(const QString& value) override;
    QString Text() const override;
    void setText(const QString& text) override;
    int DisplayWidth() const override;
    bool IsValidChar(QChar c) const override;

    // Refuses a value outside MinValue..MaxValue (EDatabaseError
    // "%g is not a valid value for field '%s'. The allowed range is %g to %g").
    void checkRange(double value) const;

protected:
    TIntegerField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int min, int max);

private:
    int m_min;
    int m_max;
};

class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    static constexpr TFieldType Type = TFieldType::ftSmallint;
    TSmallintField(TDataSet* dataSet, const QString& fieldName, int size = 0);
    int DisplayWidth() const override;
};

// Given by the table when a new record is stored; null until then.
class TAutoIncField : public TIntegerField {
    Q_OBJECT
public:
    static constexpr TFieldType Type = TFieldType::ftAutoInc;
    TAutoIncField(TDataSet* dataSet, const QString& fieldName, int size = 0);
};

class TFloatField : public TField {
    Q_OBJECT
public:
    static constexpr TFieldType Type = TFieldType::ftFloat;
    TFloatField(TDataSet* dataSet, const QString& fieldName, int size = 0);

    void setValue(const QVariant& value) override;
    double AsFloat() const override;
    void setAsFloat(double value) override;
    int AsInteger() const override;
    void setAsInteger(int value) override;
    QString AsString() const override;
    void setAsString(const QString& value) override;
    QString Text() const override;
    // Refuses text that is not a number: "'%s' is not a valid floating point value for field '%s'".
    void setText(const QString& text) override;
    bool IsValidChar(QChar c) const override;
};

// The field object of that name among `fields`, letter case ignored;
// nullptr when there is none.
TField* FindFieldIn(const QList<TField*>& fields, const QString& fieldName);

} // namespace data
