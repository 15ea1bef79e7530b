#pragma once
// The filters that restrict the rows of a read model and their WHERE
// conditions: free-text search over chosen columns in four word modes, a
// date range on one column, and lists of ids to keep or to exclude.
//
// Every value from outside reaches the SQL text as a single-quoted literal
// escaped by the renderer of the connection the statement runs on; the LIKE
// patterns name their escape character explicitly, so the pattern means the
// same whatever the session's SQL mode.
// Thread: the thread that owns the read model.

#include "foundation/DateTimeUtils.h"
#include "foundation/IdList.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace tb {

class ISqlLiteralRenderer;

class TFilterBy {
public:
    virtual ~TFilterBy() = default;
    virtual bool CanApply() const = 0;
};

enum TWordsSearchMode { wsmAnyWord = 0, wsmAllWords = 1, wsmExactPhrase = 2, wsmExactMatch = 3 };

class TFilterBySearch : public TFilterBy {
public:
    TFilterBySearch() = default;

    // Sorted, without duplicates.
    const QStringList& SearchFields() const { return FSearchFields; }
    void AddSearchField(const QString& AField);
    void SetSearchFields(const QStringList& AFields);
    const QString& Name() const { return FName; }
    void SetName(const QString& A) { FName = A; }
    const QString& SearchText() const { return FSearchText; }
    void SetSearchText(const QString& A) { FSearchText = A; }
    TWordsSearchMode WordsSearchMode() const { return FWordsSearchMode; }
    void SetWordsSearchMode(TWordsSearchMode A) { FWordsSearchMode = A; }
    bool AllFieldsMatch() const { return FAllFieldsMatch; }
    void SetAllFieldsMatch(bool A) { FAllFieldsMatch = A; }

    void Assign(const TFilterBySearch& ASource) { *this = ASource; }
    bool CanApply() const override { return !FSearchText.isEmpty(); }

    // Name=value lines (ConditionName, SearchText, WordsSearchMode,
    // AllFieldsMatch, SearchFields0...) as one Base64 text.
    QString SaveToString() const;
    // False for a text without a name or, with one, without search text;
    // never raises (a bad text is logged and gives false).
    bool LoadFromString(const QString& AValue);

private:
    QStringList FSearchFields;
    QString FName;
    QString FSearchText;
    TWordsSearchMode FWordsSearchMode = wsmAnyWord;
    bool FAllFieldsMatch = false;
};

class TFilterById : public TFilterBy {
public:
    TIdList& IdList() { return FIdList; }
    const TIdList& IdList() const { return FIdList; }
    bool Force() const { return FForce; }
    void SetForce(bool A) { FForce = A; }
    bool IsPositive() const { return FIsPositive; }
    void SetIsPositive(bool A) { FIsPositive = A; }

    void Assign(const TFilterById& ASource) { *this = ASource; }
    bool CanApply() const override { return FForce || FIdList.Count() > 0; }
    void Reset();

    // The condition on the column expression: runs of 10 or more ids as
    // BETWEEN ranges, the rest as one IN list (NOT and AND when not
    // positive; negative ids skipped). An empty list: ISNULL(column), which
    // keeps no row, or NOT ISNULL(column), which keeps every row.
    QString Condition(const QString& AColumn) const;

private:
    TIdList FIdList;
    bool FForce = false;
    bool FIsPositive = true;
};

// A further filter of the list: an id filter bound to a column of its own.
class TFilterByIdOnField : public TFilterById {
public:
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& A) { FFieldName = A; }

private:
    QString FFieldName;
};

using TFiltersBy = std::vector<std::unique_ptr<TFilterBy>>;

// The escape character of the LIKE patterns in the statements. Not the
// backslash: a backslash means something else in a string literal in each
// backslash mode of SQL, this one means the same in both.
inline constexpr char16_t kLikeEscape = u'|';

// The search text made a LIKE pattern with AEscape as its escape character:
// "*" and "?" are the user's wildcards, a backslash before them makes them
// literal, "%" and "_" (and AEscape itself) are always literal, and so is a
// backslash otherwise (a pair of them stands for one).
QString LikeEscapeSearchText(const QString& AText, QChar AEscape = QLatin1Char('\\'));

// The items of the search text after escaping, lower-casing and trimming:
// one (or one per line) for the exact modes, the distinct blank-separated
// words in sorted order for the word modes.
QStringList SearchItems(
    const QString& AText, TWordsSearchMode AMode, QChar AEscape = QLatin1Char('\\'));

// The search condition over the column expressions (empty when there is
// nothing to search: no text, a lone "*", no expression, no item). An
// expression whose AShopText flag is set holds the shop's escaped form
// (model/ShopText.h): each item is looked for as typed and in that form.
QString SearchCondition(const QStringList& AExpressions, const TFilterBySearch& AFilter,
    const ISqlLiteralRenderer& ARenderer, const QList<bool>& AShopText = {});

// The two bounds of the period on the expression: from the start day's
// midnight, to before the midnight after the finish day; an end left unset
// or at the date-time zero (as a new period has both) is no bound.
QStringList PeriodConditions(const QString& AExpression, const TDateTimePeriod& APeriod,
    const ISqlLiteralRenderer& ARenderer);

}  // namespace tb
