/*
 * Chooses a short way to a deep page of a list and writes the SQL for it. PageKeysSql takes the
 * window chosen by PageWalk, counted from the start, the end or a kept anchor, and turns it into a
 * key statement. What PageWalk knows comes from earlier reads: RecordCountRead stores the count,
 * ReadsAfterCount asks for anchors and RowsReadAfterCount stores them. Count and anchors are tied
 * to the text of their statements, so they stop matching once the conditions or the order change.
 */
#include "model/PagedKeys.h"

#include "db/SqlText.h"
#include "model/SharedModelGetDataBase.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"

#include <algorithm>
#include <limits>

namespace tb {

TSelectRequest TSelectRequest::Keys(const TPageWalk& AWalk)
{
    TSelectRequest r;
    r.columns = TColumns::KeyAndSort;
    r.pageWindow = false;
    r.keyStep = false;
    r.offset = AWalk.offset;
    r.count = AWalk.count;
    r.reversed = AWalk.reversed;
    r.from = AWalk.from;
    r.embedded = true;
    return r;
}

TPageWalk TPagedKeys::PageWalk()
{
    const qint64 rows = FModel.RowsPerPage();
    const qint64 offset = rows * (FModel.PageNumber() - 1);
    const qint64 known = KnownRecordCount();
    const std::optional<TPageAnchor> anchor = NearestAnchor(offset);
    // From the end when that is the shorter walk: the rows offset ..
    // offset + rows - 1 are, counted from the last, the window that ends
    // known - offset - 1 rows before it.
    const qint64 end = std::min(offset + rows, known);
    // With 50 rows a page and 1020 known rows, page 20 has offset 950 and end 1000; 950 * 2
    // exceeds 1020, so it takes 50 rows after skipping 20 from the end. Page 21 is cut to the 20
    // rows left.
    const bool fromEnd = known >= 0 && offset < known
        && (anchor ? known - end < offset - anchor->position : offset * 2 > known);
    if (fromEnd)
        return {known - end, end - offset, true, {}};
    if (anchor)
        return {offset - anchor->position, rows, false, anchor};
    return {offset, rows, false, {}};
}

QString TPagedKeys::PageKeysSql()
{
    const TPageWalk walk = PageWalk();
    const QString own = FModel.WalkKeysSql(walk);
    if (!own.isEmpty())
        return own;
    return FModel.BuildSQL(bstMainSQL, TSelectRequest::Keys(walk));
}

void TPagedKeys::RecordCountRead(const QString& ACountSql, int ACount)
{
    FKnownCountSql = ACountSql;
    FKnownCount = ACount;
    // Another number of rows: the kept places are not theirs any more.
    if (ACountSql == FAnchorsCountSql && ACount != FAnchorsCount)
        Forget();
}

int TPagedKeys::KnownRecordCount()
{
    if (FKnownCount < 0 || FKnownCountSql.isEmpty())
        return -1;
    // The count statement is built again and compared, so a count read under other conditions is
    // not used.
    return FModel.BuildSQL(bstRecordCountSQL) == FKnownCountSql ? FKnownCount : -1;
}

bool TPagedKeys::PageIsDeep(qint64 ACount) const
{
    // Past the first step, and farther from the end than a step (a page
    // near the end walks from there).
    const qint64 rows = FModel.RowsPerPage();
    const qint64 offset = rows * (FModel.PageNumber() - 1);
    // With a step of 1000 and 10000 rows, the offsets from 1000 to 8999 are deep.
    return rows > 0 && offset >= FOptions.anchorStep && ACount - offset > FOptions.anchorStep;
}

QStringList TPagedKeys::ReadsAfterCount(const QString& ACountSql, int ACount)
{
    if (FOptions.anchorStep < 1 || ACount < FOptions.anchorsFrom || !PageIsDeep(ACount)
        || FModel.BuildSQL(bstRecordCountSQL) != ACountSql)
        return {};
    const QString anchors = AnchorsSql();
    // Those kept hold while the count finds as many rows.
    if (anchors.isEmpty()
        || (anchors == FAnchorsSql && ACountSql == FAnchorsCountSql && ACount == FAnchorsCount))
        return {};
    return {anchors};
}

bool TPagedKeys::RowsReadAfterCount(
    const QString& ACountSql, const QString& ASql, const TDataSet* ARows)
{
    // The anchor statement is built anew, so rows arriving after the order changed are not taken
    // in.
    if (ASql.isEmpty() || ASql != AnchorsSql())
        return false;
    // Clearing comes before the null test: a failed read leaves no anchors rather than old ones.
    Forget();
    if (ARows == nullptr)
        return true;
    for (qsizetype r = 0; r < ARows->recordCount(); ++r) {
        // The columns are key, sort value and row number. The number starts at 1, so 1001 becomes
        // position 1000.
        const QVariant value = ARows->value(r, 1);
        FAnchors.append({ARows->value(r, 2).toLongLong() - 1, ARows->value(r, 0).toLongLong(),
            value.isNull() ? QVariant() : QVariant(value.toString())});
    }
    FAnchorsSql = ASql;
    FAnchorsCountSql = ACountSql;
    // Becomes -1 when the kept count is of another statement; NearestAnchor then refuses these
    // anchors.
    FAnchorsCount = ACountSql == FKnownCountSql ? FKnownCount : -1;
    return true;
}

void TPagedKeys::Forget()
{
    FAnchors.clear();
    FAnchorsSql.clear();
    FAnchorsCountSql.clear();
    FAnchorsCount = -1;
}

int TPagedKeys::KnownPageAnchors()
{
    return NearestAnchor(std::numeric_limits<qint64>::max()) ? int(FAnchors.size()) : 0;
}

std::optional<TPageAnchor> TPagedKeys::NearestAnchor(qint64 AOffset)
{
    if (FAnchors.isEmpty() || AOffset <= 0 || KnownRecordCount() < 0
        || FAnchorsCountSql != FKnownCountSql || FAnchorsCount != FKnownCount
        || FAnchorsSql != AnchorsSql())
        return {};
    // The last anchor at or before the row (the first is the first row).
    const auto after = std::upper_bound(FAnchors.begin(), FAnchors.end(), AOffset,
        [](qint64 AOffset, const TPageAnchor& AAnchor) { return AOffset < AAnchor.position; });
    // The search needs ascending positions, which the ORDER BY of the anchor statement gives. With
    // anchors at 0, 1000 and 2000, offset 1999 takes 1000 and offset 2000 takes 2000. The one at 0
    // saves nothing and is refused.
    if (after == FAnchors.begin() || (after - 1)->position <= 0)
        return {};
    return *(after - 1);
}

QString TPagedKeys::AnchorCondition(
    const QString& AValueExpression, const QString& AIdExpression, const TPageAnchor& AAnchor) const
{
    const QString order = FModel.OrderByField();
    const bool descending = FModel.OrderByDescending();
    const QString id = QString::number(AAnchor.id);
    // Without a usable sort column the list runs by the key alone, upwards whatever direction is
    // set.
    if (!FModel.CanOrderByField(order) || order == FModel.IdFieldName())
        return AIdExpression
            + (FModel.CanOrderByField(order) && descending ? QStringLiteral(" <= ")
                                                           : QStringLiteral(" >= "))
            + id;
    // The key breaks ties upwards in both directions; the rows without a
    // value come first ascending, last descending.
    const QString fromAnchorsId = QStringLiteral("%1 >= %2").arg(AIdExpression, id);
    if (AAnchor.value.isNull())
        return (descending ? QStringLiteral("(%1 IS NULL AND %2)")
                           : QStringLiteral("(%1 IS NOT NULL OR %2)"))
            .arg(AValueExpression, fromAnchorsId);
    const QString value = FModel.GetConnection().quoteString(AAnchor.value.toString());
    // For value 5 and key 7 ascending, this takes the rows above '5' and those equal to '5' with a
    // key of at least 7. The places are filled in one pass, so a percent sign in the value is not
    // read as a place.
    return (descending ? QStringLiteral("(%1 < %2 OR (%1 = %2 AND %3) OR %1 IS NULL)")
                       : QStringLiteral("(%1 > %2 OR (%1 = %2 AND %3))"))
        .arg(AValueExpression, value, fromAnchorsId);
}

bool TPagedKeys::ServerNumbersRows() const
{
    const TMySqlConnection& connection = FModel.GetConnection();
    const unsigned long version = connection.serverVersionNumber();
    // MariaDB has to be told apart by name first: its 10.1 gives 100100, which would pass the
    // limit of 80000 meant for MySQL 8.
    if (connection.serverVersion().contains(QStringLiteral("MariaDB"), Qt::CaseInsensitive))
        return version >= 100200;
    return version >= 80000;
}

QString TPagedKeys::AnchorsSql()
{
    if (FOptions.anchorStep < 1 || !ServerNumbersRows())
        return {};
    const QString order = FModel.OrderByField();
    const bool byId = !FModel.CanOrderByField(order) || order == FModel.IdFieldName();
    if (!byId && !FModel.HasSortExpression())
        return {};
    TSelectRequest request;
    request.columns = TSelectRequest::TColumns::KeyAndSort;
    // The inner statement stays unsorted, since ROW_NUMBER brings its own order.
    request.order = TSelectRequest::TOrder::None;
    request.pageWindow = false;
    request.keyStep = false;
    request.embedded = true;
    const QString keys = FModel.BuildSQL(bstMainSQL, request);
    const QString id = QStringLiteral("tb_k.") + QuoteMySQLIdentifier(FModel.IdFieldName());
    const QString descending = FModel.OrderByDescending() ? QStringLiteral(" DESC") : QString();
    QString sortColumn = order;
    // The back quotes come off because QuoteMySQLIdentifier puts its own around the name.
    if (sortColumn.startsWith(u'`'))
        sortColumn.remove(0, 1);
    if (sortColumn.endsWith(u'`'))
        sortColumn.chop(1);
    const QString sort = QStringLiteral("tb_k.") + QuoteMySQLIdentifier(sortColumn);
    // The order of the list (ties by the key); the value as text, the way a
    // literal gives it back.
    const QString numbering = byId ? id + (FModel.CanOrderByField(order) ? descending : QString())
                                   : sort + descending + QStringLiteral(", ") + id;
    // The numbering has to agree with AnchorCondition, or a walk from an anchor would skip or
    // repeat rows. A step of 1000 keeps the rows numbered 1, 1001 and 2001. By the key alone no
    // sort value is needed, so NULL is selected.
    return QStringLiteral("SELECT tb_a.%1, tb_a.tb_value, tb_a.tb_row FROM (SELECT %2 AS %1, %3 "
                          "AS tb_value, ROW_NUMBER() OVER (ORDER BY %4) AS tb_row FROM (%5) AS "
                          "tb_k) AS tb_a WHERE MOD(tb_a.tb_row - 1, %6) = 0 ORDER BY tb_a.tb_row")
        .arg(QuoteMySQLIdentifier(FModel.IdFieldName()), id,
            byId ? QStringLiteral("NULL") : QStringLiteral("CAST(%1 AS CHAR)").arg(sort), numbering,
            keys, QString::number(FOptions.anchorStep));
}

}  // namespace tb
