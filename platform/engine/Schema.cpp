/*
 * Reads table definitions from JSON, checks them and writes them back out. fromJson refuses a bad
 * definition by throwing ErrBadDefinition with the reason. It also rewrites the names in the
 * primary key and the indexes to each field's declared spelling, so later lookups and the SQL
 * built from the definition use one spelling. The kKinds table gives each field kind its JSON name
 * and its display name, and both directions use it. Field and index lookups ignore case.
 */
#include "platform/engine/Schema.h"

#include "platform/engine/Errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace deskdb {

namespace {

[[noreturn]] void badDefinition(const QString& text) {
    EngineError(ErrBadDefinition, QStringLiteral("Invalid table definition: %1").arg(text));
}

// One row per field kind: its name in definition files and its name for display.
struct KindName {
    FieldKind kind;
    const char* json;
    const char* display;
};

constexpr KindName kKinds[] = {
    {FieldKind::String, "string", "String"},    {FieldKind::SmallInt, "smallint", "SmallInt"},
    {FieldKind::Integer, "integer", "Integer"}, {FieldKind::Float, "float", "Float"},
    {FieldKind::AutoInc, "autoinc", "AutoInc"},
};

// Refuses a value that is not an array or that holds a non-string. An empty list passes; the index
// reader checks for that itself.
QStringList stringList(const QJsonValue& value, const QString& what) {
    if (!value.isArray())
        badDefinition(QStringLiteral("%1 must be a list of field names").arg(what));
    QStringList out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString())
            badDefinition(QStringLiteral("%1 must be a list of field names").arg(what));
        out << v.toString();
    }
    return out;
}

} // namespace

QString FieldKindName(FieldKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.display);
    return QStringLiteral("Unknown");
}

bool IsValidIdentifier(const QString& name) {
    // A letter or underscore, then up to 63 letters, digits or underscores, so 64 characters at
    // most.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

bool IsValidTableName(const QString& name) {
    // Up to 128 characters; dots and hyphens may appear only after the first character, and ".."
    // nowhere, so "a..db" is refused. No slash is allowed, so the name stays a single file in the
    // alias folder.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}$"));
    return re.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

// Returns the first field whose name matches without regard to case, or -1; "id" finds a field
// declared as "Id".
int TableDef::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const IndexDef* TableDef::findIndex(const QString& name) const {
    for (const IndexDef& index : indexes)
        if (index.name.compare(name, Qt::CaseInsensitive) == 0)
            return &index;
    return nullptr;
}

// Returns the first autoinc field or -1; fromJson allows at most one.
int TableDef::autoIncField() const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].kind == FieldKind::AutoInc)
            return i;
    return -1;
}

TableDef TableDef::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A document that fails to parse is null, and the parser's reason becomes the message.
    if (doc.isNull())
        badDefinition(error.errorString());
    if (!doc.isObject())
        badDefinition(QStringLiteral("not an object"));
    const QJsonObject root = doc.object();

    TableDef def;
    def.tableName = root.value(QLatin1String("table")).toString();
    if (!IsValidTableName(def.tableName))
        badDefinition(QStringLiteral("bad table name '%1'").arg(def.tableName));

    const QJsonValue fields = root.value(QLatin1String("fields"));
    if (!fields.isArray() || fields.toArray().isEmpty())
        badDefinition(QStringLiteral("no fields"));
    if (fields.toArray().size() > 64)
        badDefinition(QStringLiteral("more than 64 fields"));
    QSet<QString> seen;
    for (const QJsonValue& v : fields.toArray()) {
        // An entry that is not an object reads as an empty one and then fails on its name.
        const QJsonObject f = v.toObject();
        FieldDef field;
        field.name = f.value(QLatin1String("name")).toString();
        if (!IsValidIdentifier(field.name))
            badDefinition(QStringLiteral("bad field name '%1'").arg(field.name));
        // Duplicates are compared lower-cased, so "Name" and "NAME" cannot both be declared.
        if (seen.contains(field.name.toLower()))
            badDefinition(QStringLiteral("field '%1' declared twice").arg(field.name));
        seen.insert(field.name.toLower());
        const QString type = f.value(QLatin1String("type")).toString();
        bool known = false;
        for (const auto& k : kKinds) {
            if (type == QLatin1String(k.json)) {
                field.kind = k.kind;
                known = true;
            }
        }
        if (!known)
            badDefinition(QStringLiteral("field '%1' has unknown type '%2'").arg(field.name, type));
        if (field.kind == FieldKind::String) {
            // A missing or non-numeric size reads as 0 and is refused; the size is read for String
            // fields only.
            field.size = f.value(QLatin1String("size")).toInt(0);
            if (field.size < 1 || field.size > 255)
                badDefinition(
                    QStringLiteral("string field '%1' needs a size of 1 to 255").arg(field.name));
        }
        field.required = f.value(QLatin1String("required")).toBool(false);
        def.fields << field;
    }
    // At most one autoinc field is allowed, since CreateStatements makes it the table's INTEGER
    // PRIMARY KEY, which a table can have only once.
    int autoIncs = 0;
    for (const FieldDef& f : def.fields)
        autoIncs += f.kind == FieldKind::AutoInc ? 1 : 0;
    if (autoIncs > 1)
        badDefinition(QStringLiteral("more than one autoinc field"));

    if (root.contains(QLatin1String("primaryKey"))) {
        def.primaryKey =
            stringList(root.value(QLatin1String("primaryKey")), QStringLiteral("primaryKey"));
        // Key names are rewritten to the declared spelling, for example "id" becomes "Id".
        for (QString& name : def.primaryKey) {
            const int i = def.fieldIndex(name);
            if (i < 0)
                badDefinition(QStringLiteral("primary key field '%1' is not declared").arg(name));
            name = def.fields[i].name;
        }
    }
    // Example: with autoinc field Id, the key (Code, Id) is refused and (Id, Line) passes; this
    // lets CreateStatements skip the unique index for such keys.
    if (autoIncs == 1 && !def.primaryKey.isEmpty() &&
        def.primaryKey.first().compare(def.fields[def.autoIncField()].name, Qt::CaseInsensitive) !=
            0)
        badDefinition(QStringLiteral("the primary key must start with the autoinc field"));

    // A missing "indexes" value gives an empty array, so indexes are optional.
    for (const QJsonValue& v : root.value(QLatin1String("indexes")).toArray()) {
        const QJsonObject o = v.toObject();
        IndexDef index;
        index.name = o.value(QLatin1String("name")).toString();
        // Names starting with "sqlite_" are reserved by SQLite for its own objects.
        if (!IsValidIdentifier(index.name) ||
            index.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            badDefinition(QStringLiteral("bad index name '%1'").arg(index.name));
        // Checked against the indexes accepted so far, without regard to case.
        if (def.findIndex(index.name))
            badDefinition(QStringLiteral("index '%1' declared twice").arg(index.name));
        index.fields = stringList(o.value(QLatin1String("fields")), QStringLiteral("index fields"));
        if (index.fields.isEmpty())
            badDefinition(QStringLiteral("index '%1' has no fields").arg(index.name));
        for (QString& name : index.fields) {
            const int i = def.fieldIndex(name);
            if (i < 0)
                badDefinition(QStringLiteral("index field '%1' is not declared").arg(name));
            name = def.fields[i].name;
        }
        index.unique = o.value(QLatin1String("unique")).toBool(false);
        index.caseInsensitive = o.value(QLatin1String("caseInsensitive")).toBool(false);
        def.indexes << index;
    }
    return def;
}

TableDef TableDef::fromJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        EngineError(ErrIo, QStringLiteral("Cannot read the table definition %1").arg(path));
    return fromJson(file.readAll());
}

// Writes only what differs from fromJson's defaults: required, unique and caseInsensitive appear
// only when true, and size only for String fields.
QByteArray TableDef::toJson() const {
    QJsonObject root;
    root.insert(QLatin1String("table"), tableName);
    QJsonArray fieldArray;
    for (const FieldDef& f : fields) {
        QJsonObject o;
        o.insert(QLatin1String("name"), f.name);
        for (const auto& k : kKinds)
            if (k.kind == f.kind)
                o.insert(QLatin1String("type"), QString::fromLatin1(k.json));
        if (f.kind == FieldKind::String)
            o.insert(QLatin1String("size"), f.size);
        if (f.required)
            o.insert(QLatin1String("required"), true);
        fieldArray.append(o);
    }
    root.insert(QLatin1String("fields"), fieldArray);
    if (!primaryKey.isEmpty())
        root.insert(QLatin1String("primaryKey"), QJsonArray::fromStringList(primaryKey));
    QJsonArray indexArray;
    for (const IndexDef& index : indexes) {
        QJsonObject o;
        o.insert(QLatin1String("name"), index.name);
        o.insert(QLatin1String("fields"), QJsonArray::fromStringList(index.fields));
        if (index.unique)
            o.insert(QLatin1String("unique"), true);
        if (index.caseInsensitive)
            o.insert(QLatin1String("caseInsensitive"), true);
        indexArray.append(o);
    }
    root.insert(QLatin1String("indexes"), indexArray);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace deskdb
