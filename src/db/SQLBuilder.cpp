/*
 * Builds SQL by adding to one string, with each call returning the builder so that calls can be
 * chained. Keywords, fields and tables end with a blank and put none in front, so they rely on the
 * text before them to end with one.
 */
#include "db/SQLBuilder.h"

namespace tb {

TSQLBuilder& TSQLBuilder::Append(const QString& value)
{
    FText += value;
    return *this;
}

TSQLBuilder& TSQLBuilder::Append(QChar value)
{
    FText += value;
    return *this;
}

TSQLBuilder& TSQLBuilder::AppendLine()
{
    FText += u'\n';
    return *this;
}

TSQLBuilder& TSQLBuilder::AppendSpace()
{
    if (FText.isEmpty() || !FText.endsWith(u' '))
        FText += u' ';
    return *this;
}

TSQLBuilder& TSQLBuilder::Keyword(const char* word)
{
    // After Append("x") a call of From() gives "xFROM "; AppendSpace() is needed in between.
    FText += QLatin1String(word);
    return AppendSpace();
}

TSQLBuilder& TSQLBuilder::Alias(const QString& alias)
{
    Keyword("AS");
    FText += alias;
    return AppendSpace();
}

TSQLBuilder& TSQLBuilder::Field(const QString& fieldName, const QString& tableName)
{
    if (!tableName.isEmpty())
        FText += tableName + u'.';
    FText += fieldName;
    return AppendSpace();
}

TSQLBuilder& TSQLBuilder::Fields(const QStringList& fieldNames, const QString& tableName)
{
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        // The comma follows the blank that Field() left: a and b of table t become "t.a ,t.b ".
        if (i > 0)
            FText += u',';
        Field(fieldNames.at(i), tableName);
    }
    return *this;
}

TSQLBuilder& TSQLBuilder::Table(const QString& tableName)
{
    FText += tableName;
    return AppendSpace();
}

TSQLBuilder& TSQLBuilder::AppendConditions(const QString& operand, const QStringList& conditions)
{
    if (conditions.isEmpty())
        return *this;
    AppendSpace();
    // The brackets keep an OR inside one condition from mixing with the operand. No blank follows
    // the last one, so a keyword after it needs AppendSpace().
    FText += u'(' + conditions.first() + u')';
    for (qsizetype i = 1; i < conditions.size(); ++i) {
        AppendSpace();
        FText += operand;
        AppendSpace();
        FText += u'(' + conditions.at(i) + u')';
    }
    return *this;
}

TSQLBuilder& TSQLBuilder::AppendItems(const QString& separator, const QStringList& items)
{
    if (items.isEmpty())
        return *this;
    AppendSpace();
    FText += items.first();
    // The separator is used as given: "," yields " a,b", without blanks between.
    for (qsizetype i = 1; i < items.size(); ++i)
        FText += separator + items.at(i);
    return *this;
}

TSQLBuilder& TSQLBuilder::AppendStatement(const QString& statement)
{
    if (statement.isEmpty())
        return *this;
    if (!FText.isEmpty() && !FText.endsWith(u';'))
        FText += u';';
    FText += statement;
    return *this;
}

}  // namespace tb
