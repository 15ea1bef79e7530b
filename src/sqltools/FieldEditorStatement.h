#pragma once
// What the column editor offers and builds: the MySQL column types with the
// attributes each allows, grouped by category; the checks of the type and
// length texts the user types; and the one ALTER TABLE statement that adds
// or changes a column.
// Thread: value types and pure functions, any thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>

namespace tb {

struct TMysqlDataTypeRecord {
    int Index;
    const char* Name;
    bool HasLength;
    bool RequiresLength;
    bool HasUnsigned;
    bool HasZerofill;
    bool HasBinary;
    bool HasDefault;
    const char* DefLengthSet;
    int Category;
};

struct TMysqlDataTypeCategory {
    int Index;
    const char* Name;
};

const std::array<TMysqlDataTypeRecord, 36>& MysqlDataTypes();
// The categories in the order the type list shows them.
const std::array<TMysqlDataTypeCategory, 9>& MysqlDataTypeCategories();
// The type of that name (exact, upper case); null when none.
const TMysqlDataTypeRecord* FindMysqlDataType(const QString& AName);
// The type list: per category a header (three spaces and its name), then its types.
QStringList FieldEditorTypeEntries();
// A header: the entry's first two characters are spaces, or no such entry.
bool IsFieldEditorHeader(const QStringList& AEntries, int AIndex);

enum class TFieldDefaultChoice { NoDefault, Null, CurrentTimestamp, Custom };

struct TFieldDefinition {
    QString type;
    QString length;
    bool lengthEnabled = true;
    bool binary = false;
    bool isUnsigned = false;
    bool zerofill = false;
    bool defaultEnabled = true;
    TFieldDefaultChoice defaultChoice = TFieldDefaultChoice::NoDefault;
    QString defaultText;
    bool notNull = false;
    bool autoIncrement = false;  // ticked and enabled
    QString comment;
};

// The type must be one of the list; the length digits, digits "," digits,
// or (ENUM, SET) a comma list of single-quoted literals. Empty when both
// are fine, else the message that says what is wrong.
QString CheckFieldTypeAndLength(const QString& AType, const QString& ALength, bool ALengthEnabled);

using TSqlLiteralFunction = std::function<QString(const QString&)>;

// The column definition: type, length, attributes, default, null, comment.
QString FieldDefinitionText(
    const TFieldDefinition& ADefinition, const TSqlLiteralFunction& ALiteral);

enum class TFieldPosition { AtEnd, AtBeginning, After };

// ALTER TABLE ... ADD. AAfterColumn is the column for After, the last
// column for At End (none: no position). AMovePrimaryKey drops the table's
// primary key and puts it on the new column in the same statement.
QString BuildAddFieldStatement(const QString& ATable, const QString& AName,
    const QString& ADefinition, TFieldPosition APosition, const QString& AAfterColumn,
    bool AMovePrimaryKey);
// ALTER TABLE ... CHANGE, with the same primary-key move.
QString BuildChangeFieldStatement(const QString& ATable, const QString& AOldName,
    const QString& ANewName, const QString& ADefinition, bool AMovePrimaryKey);

// One ALTER TABLE dropping every named column.
QString BuildDropFieldsStatement(const QString& ATable, const QStringList& AFields);

// The length part of a column type: between the first "(" and the last ")".
QString FieldTypeLength(const QString& AFieldType);
// The first word of a column type, upper-cased ("int(11) unsigned" gives "INT").
QString FieldTypeName(const QString& AFieldType);

}  // namespace tb
