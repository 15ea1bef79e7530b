/*
 * Extends the cursor list of 32-bit integers with bulk adding, comparison and the comma texts used
 * in SQL. ToString sorts the list itself before writing it out; DivideByChunks and
 * ToWhereStringGrouped leave it alone and work in its current order, so whether it was sorted
 * first shows in their result.
 */
#include "foundation/IntList.h"

#include "foundation/FormatConverter.h"
#include "foundation/StringList.h"

#include <algorithm>

namespace tb {

void TIntList::Add(std::initializer_list<qint32> values)
{
    append(QList<qint32>(values));
}

void TIntList::Add(const TIntList& other)
{
    // The copy holds its own reference to the items, so a list can be added to itself: [1, 2]
    // becomes [1, 2, 1, 2].
    append(QList<qint32>(other));
}

void TIntList::AddFromCommaString(const QString& idString)
{
    tb::TStringList items;
    items.SetCommaText(idString);
    for (const QString& item : items.ToStringList()) {
        int v = 0;
        if (tb::TryParseInt32(item, v))
            append(v);
    }
}

void TIntList::Exchange(qsizetype index1, qsizetype index2)
{
    if (IsValidIndex(index1) && IsValidIndex(index2))
        swapItemsAt(index1, index2);
}

bool TIntList::Equals(const TIntList* other) const
{
    if (other == this)
        return true;
    return other
        && static_cast<const QList<qint32>&>(*other) == static_cast<const QList<qint32>&>(*this);
}

bool TIntList::SameAs(TIntList& other) const
{
    if (other.Count() != Count())
        return false;
    other.GoToStart();
    while (other.GoNext()) {
        if (!contains(other.CurrentItem()))
            return false;
    }
    return true;
}

QString TIntList::ToString()
{
    std::sort(begin(), end());
    return ToStringUnsorded();
}

QString TIntList::ToStringUnsorded() const
{
    if (isEmpty())
        return QStringLiteral("Null");
    QString out;
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QString::number(at(i));
    }
    return out;
}

QStringList TIntList::DivideByChunks(int chunkSize) const
{
    QStringList chunks;
    // With an empty list the step can be 0, but then the loop below does not run at all.
    const qsizetype step = chunkSize <= 0 ? size() : chunkSize;
    for (qsizetype start = 0; start < size(); start += step) {
        QString text;
        for (qsizetype i = start; i < std::min(size(), start + step); ++i) {
            if (i > start)
                text += QLatin1Char(',');
            text += QString::number(at(i));
        }
        chunks.append(text);
    }
    return chunks;
}

QString TIntList::ToWhereStringGrouped(
    const QString& fieldName, bool positiveComparison, int minRunLength) const
{
    // Runs are grown in list order and never merged; a value joins the first
    // run it extends downwards (Min) or, failing that, upwards (Max).
    QList<TIdItem> runs;
    // The values 1, 3, 2 give the runs 1 to 2 and 3 to 3, because the 2 joins the first match.
    for (const qint32 v : *this) {
        const QString text = QString::number(v) + QLatin1Char(',');
        auto run = std::find_if(runs.begin(), runs.end(), [v](const TIdItem& r) {
            // In 64 bits, since adding 1 to 2147483647 would overflow a qint32.
            return qint64(r.Min) == qint64(v) + 1 || qint64(r.Max) + 1 == qint64(v);
        });
        if (run == runs.end()) {
            runs.append(TIdItem{v, v, text});
            continue;
        }
        if (qint64(run->Min) == qint64(v) + 1)
            run->Min = v;
        else
            run->Max = v;
        run->Value += text;
    }

    const QString field =
        fieldName.trimmed() + (positiveComparison ? QString() : QStringLiteral(" NOT"));
    // The negated parts are joined by AND, since a row must lie outside every one of them.
    const QString joiner = positiveComparison ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    QString inList;
    QString ranges;
    for (const TIdItem& r : runs) {
        if (qint64(r.Max) - r.Min + 1 < minRunLength)
            inList += r.Value;
        else
            ranges +=
                QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(field).arg(r.Min).arg(r.Max) + joiner;
    }
    ranges.chop(ranges.isEmpty() ? 0 : joiner.size());
    inList.chop(inList.isEmpty() ? 0 : 1);

    // Ids 1, 2, 3, 7 on a field named id with minRunLength 3 give (id IN (7) OR (id BETWEEN 1 AND
    // 3)).
    QString result;
    if (!inList.isEmpty())
        result = field + QStringLiteral(" IN (") + inList + QLatin1Char(')');
    if (!inList.isEmpty() && !ranges.isEmpty())
        result += joiner;
    result += ranges;
    return result.isEmpty() ? result : QLatin1Char('(') + result + QLatin1Char(')');
}

}  // namespace tb
