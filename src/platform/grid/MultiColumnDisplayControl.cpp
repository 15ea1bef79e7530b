/*
 * Enters columns into a hash and an order list kept in step, and hands error reports to one
 * replaceable callback.
 */
#include "platform/grid/MultiColumnDisplayControl.h"

namespace tb {

void TColumnInfoMap::AddInfo(const QString& AFieldName, const QString& ACaption, QObject* AColumn)
{
    // Without this check a repeated field would replace its hash entry yet appear twice in Keys().
    if (map_.contains(AFieldName))
        throw TGridError(QStringLiteral("Duplicate column field: ") + AFieldName);
    map_.insert(AFieldName, TColumnInfo{ACaption, AColumn});
    fields_.append(AFieldName);
}

namespace {
TGridErrorLog& errorLog()
{
    static TGridErrorLog log;
    return log;
}
}  // namespace

void SetGridErrorLog(TGridErrorLog ALog)
{
    errorLog() = std::move(ALog);
}

void GridErrorLog(const QString& AContext, const QString& AText)
{
    // With no callback set the report is dropped, as calling an empty std::function throws.
    if (errorLog())
        errorLog()(AContext, AText);
}

}  // namespace tb
