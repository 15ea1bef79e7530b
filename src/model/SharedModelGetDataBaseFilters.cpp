/*
 * Builds the SQL conditions for the filters of a read model and turns a search filter into a
 * storable text and back. For a text search, SearchCondition() has SearchItems() escape and split
 * the typed text through LikeEscapeSearchText(), then compares each resulting pattern with each
 * column. Column expressions go into the SQL as given; only the values are quoted. The search and
 * period builders return an empty result for no restriction, whereas TFilterById::Condition()
 * always returns a condition and does not ask CanApply() itself.
 */
#include "model/SharedModelGetDataBaseFilters.h"

#include "db/SqlLiteralRenderer.h"
#include "foundation/Base64.h"
#include "foundation/FormatSettings.h"
#include "foundation/Log.h"
#include "model/ShopText.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tb {

namespace {

// name=value lines: the text before the first "=" names the value.
QHash<QString, QString> ReadNameValues(const QString& AText)
{
    // Only the first "=" separates, so "SearchText=a=b" gives the value "a=b". Lines without "="
    // or with nothing before it are skipped, and of two lines with the same name the first counts.
    QHash<QString, QString> values;
    const QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !values.contains(line.left(eq)))
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

}  // namespace

void TFilterBySearch::AddSearchField(const QString& AField)
{
    // The binary search relies on the list being sorted already, which holds because fields enter
    // it only here. The comparison is case-sensitive, so "Name" and "name" are two fields.
    const auto it = std::lower_bound(FSearchFields.begin(), FSearchFields.end(), AField);
    if (it == FSearchFields.end() || *it != AField)
        FSearchFields.insert(it, AField);
}

void TFilterBySearch::SetSearchFields(const QStringList& AFields)
{
    FSearchFields.clear();
    for (const QString& f : AFields)
        AddSearchField(f);
}

QString TFilterBySearch::SaveToString() const
{
    // The mode is written as its number, so the enumerators must keep their values for texts saved
    // earlier to load with the same meaning.
    QStringList lines;
    lines << QStringLiteral("ConditionName=") + FName << QStringLiteral("SearchText=") + FSearchText
          << QStringLiteral("WordsSearchMode=") + QString::number(int(FWordsSearchMode))
          << QStringLiteral("AllFieldsMatch=")
            + (FAllFieldsMatch ? QLatin1Char('1') : QLatin1Char('0'));
    // The fields are numbered from 0 without gaps, because LoadFromString() stops at the first
    // number it does not find.
    for (qsizetype i = 0; i < FSearchFields.size(); ++i)
        lines << QStringLiteral("SearchFields%1=").arg(i) + FSearchFields.at(i);
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return EncodeBase64(text);
}

bool TFilterBySearch::LoadFromString(const QString& AValue)
{
    // The members are assigned while reading, before the final checks, so a false result for a
    // missing name or search text still leaves the filter changed. Fields read are added to those
    // the filter already holds.
    try {
        const QHash<QString, QString> values =
            ReadNameValues(QString::fromUtf8(DecodeBase64Checked(AValue)));
        FName = values.value(QStringLiteral("ConditionName"));
        FSearchText = values.value(QStringLiteral("SearchText"));
        bool ok = false;
        // A mode that is absent, not a number or outside 0 to 3 falls back to wsmAnyWord; the
        // range is tested before the cast, so the member only gets a declared enumerator from
        // here.
        const int mode = values.value(QStringLiteral("WordsSearchMode")).toInt(&ok);
        FWordsSearchMode =
            ok && mode >= wsmAnyWord && mode <= wsmExactMatch ? TWordsSearchMode(mode) : wsmAnyWord;
        FAllFieldsMatch = values.value(QStringLiteral("AllFieldsMatch")) == QLatin1String("1");
        // The end of the fields is the first absent or blank one: with SearchFields0,
        // SearchFields1 and SearchFields3 present, only the first two are read.
        for (int i = 0;; ++i) {
            const QString field = values.value(QStringLiteral("SearchFields%1").arg(i));
            if (field.trimmed().isEmpty())
                break;
            AddSearchField(field);
        }
        if (FName.trimmed().isEmpty())
            return false;
        return !FSearchText.isEmpty();
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()), QStringLiteral("TFilterBySearch.LoadFromString()"));
        return false;
    }
}

void TFilterById::Reset()
{
    // With the list empty and the force flag off, CanApply() is false again until ids are added or
    // the flag is set.
    FIdList.Clear();
    FIsPositive = true;
    FForce = false;
}

QString TFilterById::Condition(const QString& AColumn) const
{
    // Works on a copy without the negative ids and leaves FIdList as it is. A list of nothing but
    // negative ids, such as -1 alone, therefore ends in the same condition as an empty one.
    TIntList ids;
    for (const qint32 id : FIdList.Ids()) {
        if (id >= 0)
            ids.Add(id);
    }
    const QString grouped = ids.ToWhereStringGrouped(AColumn, FIsPositive);
    if (!grouped.isEmpty())
        return grouped;
    return (FIsPositive ? QStringLiteral("ISNULL(") : QStringLiteral("NOT ISNULL(")) + AColumn
        + QLatin1Char(')');
}

QString LikeEscapeSearchText(const QString& AText, QChar AEscape)
{
    // One pass, so no text the user types can pose as an escape.
    QString s;
    s.reserve(AText.size() + 8);
    // Adds one character that must match itself, with the escape before it where LIKE would read
    // it otherwise. With "|" as the escape, "50%|" becomes "50|%||".
    const auto literal = [&s, AEscape](QChar c) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == AEscape)
            s += AEscape;
        s += c;
    };
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        // At the last character this is a null QChar, which equals none of the characters tested
        // below, so a backslash ending the text is taken literally.
        const QChar next = i + 1 < AText.size() ? AText.at(i + 1) : QChar();
        if (c == QLatin1Char('\\')) {
            if (next == QLatin1Char('*') || next == QLatin1Char('?')) {
                s += next;  // literal: neither is special to LIKE
                ++i;
            } else {
                literal(c);
                // The second backslash of a pair is consumed here, so it cannot go on to escape
                // what follows: two backslashes and "*" give a literal backslash and the wildcard
                // "%".
                if (next == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('*')) {
            s += QLatin1Char('%');
        } else if (c == QLatin1Char('?')) {
            s += QLatin1Char('_');
        } else {
            literal(c);
        }
    }
    return s;
}

QStringList SearchItems(const QString& AText, TWordsSearchMode AMode, QChar AEscape)
{
    // Escaping comes before splitting, which cannot tear an escape from its character: the escape
    // only ever stands before "%", "_" or itself, never before a blank or a line break.
    const QString pattern = LikeEscapeSearchText(AText, AEscape).toLower().trimmed();
    QStringList items;
    if (AMode == wsmExactPhrase || AMode == wsmExactMatch) {
        items = pattern.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    } else {
        // Only the blank separates words; a tab or line break inside the text stays part of its
        // word. Sorting brings equal words together, as std::unique drops only neighbours: "red
        // blue red" gives "blue", "red".
        items = pattern.split(QLatin1Char(' '));
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
    }
    // Double blanks and blank lines leave empty items, which would turn into the pattern "%%" and
    // match any text. A text of blanks alone ends as an empty list.
    items.removeAll(QString());
    return items;
}

QString SearchCondition(const QStringList& AExpressions, const TFilterBySearch& AFilter,
    const ISqlLiteralRenderer& ARenderer, const QList<bool>& AShopText)
{
    if (!AFilter.CanApply() || AFilter.SearchText().trimmed() == QLatin1String("*"))
        return {};
    // A repeated expression is compared once, with the flag of its first occurrence. The two lists
    // grow together so that an index means the same column in both; value() gives false past the
    // end, so AShopText may be shorter than AExpressions or empty.
    QStringList expressions;
    QList<bool> shopText;
    for (qsizetype i = 0; i < AExpressions.size(); ++i) {
        const QString& e = AExpressions.at(i);
        if (!e.isEmpty() && !expressions.contains(e)) {
            expressions.append(e);
            shopText.append(AShopText.value(i));
        }
    }
    const QStringList items =
        SearchItems(AFilter.SearchText(), AFilter.WordsSearchMode(), QChar(kLikeEscape));
    if (expressions.isEmpty() || items.isEmpty())
        return {};

    // Only the exact match compares with the whole column value; the other modes find the item
    // anywhere in it. The user's own wildcards still work in an exact match, so "ab*" finds values
    // that begin with "ab".
    const bool anywhere = AFilter.WordsSearchMode() != wsmExactMatch;
    const QString escape =
        QStringLiteral(" ESCAPE ") + ARenderer.QuotedString(QString(QChar(kLikeEscape)));
    const auto pattern = [&](const QString& AItem) {
        return ARenderer.QuotedString(
                   anywhere ? QLatin1Char('%') + AItem + QLatin1Char('%') : AItem)
            + escape;
    };
    // Per item: the typed pattern, and its stored form where that differs
    // (" & < > are no wildcards nor the escape, so escaping keeps the pattern).
    QStringList patterns;
    // Runs parallel to patterns; an empty entry means there is no second form. A real pattern is
    // never empty, since it carries quotes and the ESCAPE clause. For the item "a&b" the two are
    // '%a&b%' and '%a&amp;b%'.
    QStringList storedPatterns;
    for (const QString& item : items) {
        patterns.append(pattern(item));
        const QString stored = EscapeShopText(item);
        storedPatterns.append(stored == item ? QString() : pattern(stored));
    }
    const QString wordJoiner =
        AFilter.WordsSearchMode() == wsmAnyWord ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    const QString columnJoiner =
        AFilter.AllFieldsMatch() ? QStringLiteral(" AND ") : QStringLiteral(" OR ");

    QStringList perColumn;
    for (qsizetype c = 0; c < expressions.size(); ++c) {
        // The conversion lets numeric or binary expressions be compared as text. The items are
        // lower-cased but the column is not, so finding upper-case values depends on the collation
        // of the comparison.
        const QString like = QStringLiteral("CONVERT(") + expressions.at(c)
            + QStringLiteral(" USING utf8mb4) LIKE ");
        QStringList comparisons;
        // arg() with all three texts at once fills the places in one pass. Chained calls would
        // also replace a "%1" inside a pattern, which the item "1abc" produces as '%1abc%'. The
        // parentheses keep the inner OR together when the words are joined by AND.
        for (qsizetype i = 0; i < patterns.size(); ++i)
            comparisons.append(shopText.at(c) && !storedPatterns.at(i).isEmpty()
                    ? QStringLiteral("(%1%2 OR %1%3)")
                          .arg(like, patterns.at(i), storedPatterns.at(i))
                    : like + patterns.at(i));
        // Words are joined within a column before the columns are joined, so with wsmAllWords one
        // column has to hold all the words; words spread over two columns do not match.
        perColumn.append(QLatin1Char('(') + comparisons.join(wordJoiner) + QStringLiteral(") "));
    }
    // There are no parentheses around the whole, so columns joined by OR need a pair from the
    // caller before anything is added with AND.
    return perColumn.join(columnJoiner);
}

QStringList PeriodConditions(const QString& AExpression, const TDateTimePeriod& APeriod,
    const ISqlLiteralRenderer& ARenderer)
{
    QStringList conditions;
    const auto midnight = [&ARenderer](const QDate& day) {
        return ARenderer.QuotedString(
            day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    };
    // An end at the date-time zero (a new period's) or unset is no bound.
    const auto bounds = [](const QDateTime& AEnd) {
        return AEnd.isValid() && AEnd != DateTimeZero();
    };
    // Only the day of each end counts; its time of day is dropped.
    if (bounds(APeriod.Start))
        conditions.append(AExpression + QStringLiteral(" >= ") + midnight(APeriod.Start.date()));
    // A finish on 2024-03-31 gives a bound below '2024-04-01 00:00:00', which takes in every
    // moment of the last day, fractions of a second included.
    if (bounds(APeriod.Finish))
        conditions.append(
            AExpression + QStringLiteral(" < ") + midnight(APeriod.Finish.date().addDays(1)));
    return conditions;
}

}  // namespace tb
