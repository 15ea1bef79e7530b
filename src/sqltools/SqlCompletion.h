#pragma once
// What the SQL editors' auto-complete popup (sqltools/ui/CustomSQLAutoComplete.h)
// offers and where: the SQL functions and keywords it lists, the word
// delimiters, the word at the caret, the table whose fields the text
// around the caret asks for, the table an alias stands for, the rows of the
// list and the text a chosen row pastes. The fields of a table are read
// only for a name that "SHOW TABLES" listed, so no word of the editor's
// text ever becomes part of a statement.
// Thread: any (TableFieldRows: the connection's).

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TMySqlConnection;

// One entry of the popup's list.
struct TCompletionRow {
    QString Type;  // "Table", "Function", "SQL", "Field: " and the column type, or a caller's own
    QString Name;  // what is filtered on and pasted
    QString Description;  // what is shown
};

// The SQL functions (225) and keywords (449) the popup offers, in their order.
const QStringList& SqlCompletionFunctions();
const QStringList& SqlCompletionKeywords();
// Whether AWord (any letter case) is one of the keywords.
bool IsSqlCompletionKeyword(const QString& AWord);

// Tab, line breaks, blank and # ( ) * + , - . / : < = > [ ].
bool IsCompletionDelimiter(QChar AChar);

// The text with every comment from "/*" to "*/" removed (an unclosed one to the end).
QString RemoveSqlBlockComments(const QString& AText);

// The word at the caret of AText (a character index): from after the
// nearest delimiter on the left to the caret, or with AFully to the next
// delimiter on the right. Word is the text between, comments removed.
struct TCompletionWord {
    int Start = 0;
    int End = 0;
    QString Word;
};
TCompletionWord CompletionWordAt(const QString& AText, int ACaret, bool AFully);

// What the text around the caret names (APrefix stands for "/*PREFIX*/").
struct TCompletionContext {
    // The name before the "." in front of the word at the caret: a table or an alias.
    QString NameBeforeDot;
    // The table whose fields the statement wants at the caret: after UPDATE
    // for SET, after INTO, after TABLE for MODIFY, after FROM for SELECT.
    QString FieldsOf;
};
TCompletionContext CompletionContextAt(const QString& AText, int ACaret, const QString& APrefix);

// The table that AAlias stands for after a FROM or JOIN of AText (letter
// case ignored); empty when none.
QString TableOfAlias(const QString& AText, const QString& AAlias, const QString& APrefix);

// The functions, then the keywords.
QList<TCompletionRow> SqlWordRows();
// A table's row: with the table prefix, named without it and described
// "/*PREFIX*/" and that name.
TCompletionRow TableCompletionRow(const QString& ATable, const QString& APrefix);
// The rows of ATable's fields ("DESCRIBE", names and types lower-cased);
// none, and nothing run, when ATable is not one of ATables. Throws TMySqlError.
QList<TCompletionRow> TableFieldRows(
    TMySqlConnection& AConnection, const QStringList& ATables, const QString& ATable);

// What choosing ARow pastes: with AUseQuote a table's name in backquotes
// behind "/*PREFIX*/" (unless the table lacks the shop's prefix APrefix,
// which the macro would add) and a field's name in backquotes; functions,
// keywords and the callers' rows as they are. With APasteType the row's
// type instead of its name.
QString CompletionPasteText(
    const TCompletionRow& ARow, const QString& APrefix, bool AUseQuote, bool APasteType = false);

}  // namespace tb
