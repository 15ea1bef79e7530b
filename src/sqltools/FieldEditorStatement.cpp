/*
 * Holds the fixed table of MySQL column types and turns the choices made in a column editor into
 * ALTER TABLE text. A caller lists the types, checks the typed type and length, renders the
 * definition with FieldDefinitionText and hands that text to the add or change builder, which
 * pastes it in as it stands. Table and column names go through one quoting helper, while default
 * and comment texts go through a literal function that the caller supplies. Nothing here runs a
 * statement or keeps state between calls.
 */
#include "sqltools/FieldEditorStatement.h"

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QRegularExpression>

namespace tb {

namespace {

// clang-format off
const std::array<TMysqlDataTypeRecord, 36> kMysqlDataTypes = {{
    {0, "TINYINT", true, false, true, true, false, true, "", 0},
    {1, "SMALLINT", true, false, true, true, false, true, "", 0},
    {2, "MEDIUMINT", true, false, true, true, false, true, "", 0},
    {3, "INT", true, false, true, true, false, true, "", 0},
    {4, "BIGINT", true, false, true, true, false, true, "", 0},
    {5, "FLOAT", true, false, true, true, false, true, "", 1},
    {6, "DOUBLE", true, false, true, true, false, true, "", 1},
    {7, "DECIMAL", true, true, true, true, false, true, "", 1},
    {8, "DATE", false, false, false, false, false, true, "", 2},
    {9, "TIME", false, false, false, false, false, true, "", 2},
    {10, "YEAR", false, false, false, false, false, true, "", 2},
    {11, "DATETIME", false, false, false, false, false, true, "", 2},
    {12, "TIMESTAMP", false, false, false, false, false, true, "", 2},
    {13, "CHAR", true, true, false, false, true, true, "50", 3},
    {14, "VARCHAR", true, true, false, false, true, true, "50", 3},
    {15, "TINYTEXT", false, false, false, false, true, false, "", 3},
    {16, "TEXT", false, false, false, false, true, false, "", 3},
    {17, "MEDIUMTEXT", false, false, false, false, true, false, "", 3},
    {18, "LONGTEXT", false, false, false, false, true, false, "", 3},
    {19, "BINARY", true, true, false, false, false, true, "50", 4},
    {20, "VARBINARY", true, true, false, false, false, true, "50", 4},
    {21, "TINYBLOB", false, false, false, false, false, false, "", 4},
    {22, "BLOB", false, false, false, false, false, false, "", 4},
    {23, "MEDIUMBLOB", false, false, false, false, false, false, "", 4},
    {24, "LONGBLOB", false, false, false, false, false, false, "", 4},
    {25, "ENUM", true, true, false, false, false, true, "'Y','N'", 5},
    {26, "SET", true, true, false, false, false, true, "'Value A','Value B'", 7},
    {27, "BIT", true, false, false, false, false, true, "", 6},
    {28, "POINT", false, false, false, false, false, false, "", 8},
    {29, "LINESTRING", false, false, false, false, false, false, "", 8},
    {30, "POLYGON", false, false, false, false, false, false, "", 8},
    {31, "GEOMETRY", false, false, false, false, false, false, "", 8},
    {32, "MULTIPOINT", false, false, false, false, false, false, "", 8},
    {33, "MULTILINESTRING", false, false, false, false, false, false, "", 8},
    {34, "MULTIPOLYGON", false, false, false, false, false, false, "", 8},
    {35, "GEOMETRYCOLLECTION", false, false, false, false, false, false, "", 8},
}};

// The position in this array sets the display order, while Index is what a type's Category field
// refers to. The two differ: the second entry has Index 5 and gathers ENUM, not the types of
// category 1.
const std::array<TMysqlDataTypeCategory, 9> kMysqlDataTypeCategories = {{
    {0, "Integer"},
    {5, "Integer, named (nonstandard)"},
    {1, "Real"},
    {3, "Text"},
    {4, "Binary"},
    {2, "Temporal (time)"},
    {8, "Spatial (geometry)"},
    {6, "Set of Bits (nonstandard)"},
    {7, "Set of Bits, named (nonstandard)"},
}};
// clang-format on

QString QuotedFieldEditorName(const QString& AName)
{
    return TMySqlConnection::quoteIdentifier(AName);
}

// The text opens with a comma because it is appended to an ALTER TABLE that already holds at least
// one clause.
QString PrimaryKeyMoveOf(const QString& AName)
{
    return QStringLiteral(", ADD PRIMARY KEY (%1)").arg(QuotedFieldEditorName(AName));
}

}  // namespace

const std::array<TMysqlDataTypeRecord, 36>& MysqlDataTypes()
{
    return kMysqlDataTypes;
}

const std::array<TMysqlDataTypeCategory, 9>& MysqlDataTypeCategories()
{
    return kMysqlDataTypeCategories;
}

// The match is case-sensitive, so a type name in lower case must be upper-cased first, as
// FieldTypeName does. The pointer leads into the constant table and must not be deleted.
const TMysqlDataTypeRecord* FindMysqlDataType(const QString& AName)
{
    for (const TMysqlDataTypeRecord& type : kMysqlDataTypes) {
        if (AName == QLatin1String(type.Name))
            return &type;
    }
    return nullptr;
}

// Walks the categories in display order and scans the whole type table for each. Every type's
// category occurs once among the categories, so the result has 45 entries, 9 headers and 36 types,
// beginning with the Integer header and TINYINT.
QStringList FieldEditorTypeEntries()
{
    QStringList entries;
    for (const TMysqlDataTypeCategory& category : kMysqlDataTypeCategories) {
        entries << QStringLiteral("   ") + QLatin1String(category.Name);
        for (const TMysqlDataTypeRecord& type : kMysqlDataTypes) {
            if (type.Category == category.Index)
                entries << QLatin1String(type.Name);
        }
    }
    return entries;
}

bool IsFieldEditorHeader(const QStringList& AEntries, int AIndex)
{
    // An index outside the list, such as -1 for no selection, counts as a header, so a caller that
    // refuses headers need not check the range itself.
    if (AIndex < 0 || AIndex >= AEntries.size())
        return true;
    return AEntries.at(AIndex).startsWith(QLatin1String("  "));
}

QString CheckFieldTypeAndLength(const QString& AType, const QString& ALength, bool ALengthEnabled)
{
    const TMysqlDataTypeRecord* type = FindMysqlDataType(AType);
    if (!type)
        return QStringLiteral("The type \"%1\" is not a column type of the list.").arg(AType);
    // A disabled or empty length passes whatever the type is; only the type name has been checked
    // by then.
    if (!ALengthEnabled || ALength.isEmpty())
        return {};
    // 25 and 26 are the Index values of ENUM and SET, whose length is a list of values.
    // Renumbering the type table means changing them here too.
    const bool listed = type->Index == 25 || type->Index == 26;
    // Literals without backslashes: a backslash would let a quote escape the list.
    static const QRegularExpression literals(
        QStringLiteral(R"(^\s*'(?:[^'\\]|'')*'(?:\s*,\s*'(?:[^'\\]|'')*')*\s*$)"));
    // Each number has one to five digits: 11 and 15,4 pass, 123456 and 15,4,2 do not.
    static const QRegularExpression digits(QStringLiteral(R"(^\s*\d{1,5}\s*(?:,\s*\d{1,5}\s*)?$)"));
    if (listed ? literals.match(ALength).hasMatch() : digits.match(ALength).hasMatch())
        return {};
    return listed ? QStringLiteral("The list of values must be single-quoted texts separated by "
                                   "commas, such as 'Y','N'.")
                  : QStringLiteral("The length must be a number, or two numbers separated by a "
                                   "comma, such as 15,4.");
}

// Type and length are pasted in unquoted, so they should have passed CheckFieldTypeAndLength
// before. An INT of length 11 that is unsigned and not null, without default or comment, gives
// INT(11) UNSIGNED NOT NULL, with two blanks after the bracket.
QString FieldDefinitionText(
    const TFieldDefinition& ADefinition, const TSqlLiteralFunction& ALiteral)
{
    QString text = ADefinition.type;
    if (ADefinition.lengthEnabled && !ADefinition.length.isEmpty())
        text += u'(' + ADefinition.length + QStringLiteral(") ");
    if (ADefinition.binary)
        text += QStringLiteral(" BINARY");
    if (ADefinition.isUnsigned)
        text += QStringLiteral(" UNSIGNED");
    if (ADefinition.zerofill)
        text += QStringLiteral(" ZEROFILL");
    if (ADefinition.defaultEnabled) {
        switch (ADefinition.defaultChoice) {
        case TFieldDefaultChoice::NoDefault:
            break;
        case TFieldDefaultChoice::Null:
            text += QStringLiteral(" DEFAULT NULL");
            break;
        case TFieldDefaultChoice::CurrentTimestamp:
            text += QStringLiteral(" DEFAULT CURRENT_TIMESTAMP");
            break;
        case TFieldDefaultChoice::Custom:
            // A BIT default is written as a bit literal: when ALiteral turns 101 into '101', the b
            // in front makes it b'101'. Without it MySQL would take the bytes of the characters
            // instead of the bits.
            text += QStringLiteral(" DEFAULT ")
                + (ADefinition.type == QLatin1String("BIT") ? QStringLiteral("b") : QString())
                + ALiteral(ADefinition.defaultText);
            break;
        }
    }
    // NULL is written in either case, with NOT in front when wanted. Spelling it out matters for
    // TIMESTAMP, which MySQL makes NOT NULL by itself when explicit_defaults_for_timestamp is off.
    if (ADefinition.notNull)
        text += QStringLiteral(" NOT");
    text += QStringLiteral(" NULL");
    if (ADefinition.autoIncrement)
        text += QStringLiteral(" AUTO_INCREMENT");
    if (!ADefinition.comment.isEmpty())
        text += QStringLiteral(" COMMENT ") + ALiteral(ADefinition.comment);
    return text;
}

QString BuildAddFieldStatement(const QString& ATable, const QString& AName,
    const QString& ADefinition, TFieldPosition APosition, const QString& AAfterColumn,
    bool AMovePrimaryKey)
{
    QString sql = QStringLiteral("ALTER TABLE ") + QuotedFieldEditorName(ATable) + u' ';
    // A table can have only one primary key, so the old one has to go in the same statement that
    // adds the new one. MySQL refuses the DROP when the table has no primary key.
    if (AMovePrimaryKey)
        sql += QStringLiteral("DROP PRIMARY KEY, ");
    sql += QStringLiteral("ADD ") + QuotedFieldEditorName(AName) + u' ' + ADefinition;
    // AtBeginning ignores AAfterColumn. The other two positions are treated alike: a given column
    // yields AFTER, an empty one yields no clause, and MySQL then puts the column last.
    if (APosition == TFieldPosition::AtBeginning)
        sql += QStringLiteral(" FIRST");
    else if (!AAfterColumn.isEmpty())
        sql += QStringLiteral(" AFTER ") + QuotedFieldEditorName(AAfterColumn);
    if (AMovePrimaryKey)
        sql += PrimaryKeyMoveOf(AName);
    return sql;
}

QString BuildChangeFieldStatement(const QString& ATable, const QString& AOldName,
    const QString& ANewName, const QString& ADefinition, bool AMovePrimaryKey)
{
    QString sql = QStringLiteral("ALTER TABLE ") + QuotedFieldEditorName(ATable) + u' ';
    if (AMovePrimaryKey)
        sql += QStringLiteral("DROP PRIMARY KEY, ");
    // CHANGE replaces the whole definition, so an attribute missing from ADefinition is lost from
    // the column. Both names are written even when they are equal.
    sql += QStringLiteral("CHANGE ") + QuotedFieldEditorName(AOldName) + u' '
        + QuotedFieldEditorName(ANewName) + u' ' + ADefinition;
    // The key refers to the new name, because the rename belongs to the same statement.
    if (AMovePrimaryKey)
        sql += PrimaryKeyMoveOf(ANewName);
    return sql;
}

QString BuildDropFieldsStatement(const QString& ATable, const QStringList& AFields)
{
    QStringList drops;
    for (const QString& field : AFields)
        drops << QStringLiteral("DROP ") + QuotedFieldEditorName(field);
    // One arg call fills both places, so a %2 inside a table name is not taken for a place marker.
    return QStringLiteral("ALTER TABLE %1 %2")
        .arg(QuotedFieldEditorName(ATable), drops.join(QStringLiteral(", ")));
}

QString FieldTypeLength(const QString& AFieldType)
{
    const qsizetype open = AFieldType.indexOf(u'(');
    // Searching for the closing bracket from the end keeps brackets inside ENUM texts. In
    // decimal(15,4) the brackets stand at 7 and 12, so the four characters from 8 on give 15,4.
    const qsizetype close = AFieldType.lastIndexOf(u')');
    if (open < 0 || close < 0 || close < open)
        return {};
    return AFieldType.mid(open + 1, close - open - 1);
}

QString FieldTypeName(const QString& AFieldType)
{
    qsizetype i = 0;
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; };
    // Characters before the first letter, hyphen or underscore are skipped, digits included;
    // digits count only once the word has begun. A text without such a start gives an empty name.
    while (i < AFieldType.size()
        && !(AFieldType.at(i).isLetter() || AFieldType.at(i) == u'-' || AFieldType.at(i) == u'_'))
        ++i;
    const qsizetype start = i;
    while (i < AFieldType.size() && wordChar(AFieldType.at(i)))
        ++i;
    return AFieldType.mid(start, i - start).toUpper();
}

}  // namespace tb
