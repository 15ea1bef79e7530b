/*
 * Offers the category filters of a product list and turns the chosen one into an external-id
 * filter on the read model. ModeOf maps the filter's name to a mode, which steers the fallback to
 * "All", the refresh on a new selection and the ids asked of the subclass through FillAssignedIds.
 * The linked id list is the shared input.
 */
#include "ui/DisplayerFilterProductBase.h"

#include "app/StringConstants.h"
#include "foundation/IdList.h"
#include "model/SharedModelGetDataBase.h"

namespace tb {

TDisplayerFilterProductBase::TDisplayerFilterProductBase(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterAssignmentBase(AOwner, ABar, ABarManager)
{
    putFilter({ftPredefined, QStringLiteral("All"),
        GetStringConstant(QStringLiteral("cvShowAllProducts"), QStringLiteral("Show all products")),
        {}});
    AddFilter(QStringLiteral("Assigned"),
        GetStringConstant(QStringLiteral("cvFilterBySelectedCategory(ies)"),
            QStringLiteral("Filter by selected category(ies)")),
        ftPredefined);
    AddFilter(QStringLiteral("AssignedToSelectedAndNested"),
        GetStringConstant(QStringLiteral("cvFilterBySelectedAndNestedCategory(ies)"),
            QStringLiteral("Filter by selected and nested category(ies)")),
        ftPredefined);
    AddFilter(QStringLiteral("NotAssigned"),
        GetStringConstant(QStringLiteral("cvShowProductsWithoutCategory"),
            QStringLiteral("Show products without category")),
        ftPredefined);
    rebuild();
}

int TDisplayerFilterProductBase::ModeOf(const QString& AFilterName)
{
    if (AFilterName == QLatin1String("AssignedToSelectedAndNested"))
        return amSelectedAndNested;
    if (AFilterName == QLatin1String("Assigned"))
        return amSelected;
    if (AFilterName == QLatin1String("NotAssigned"))
        return amAnyCategory;
    return -1;
}

TFilter TDisplayerFilterProductBase::GetCurrentFilter()
{
    TFilter filter = TDisplayerFilterAssignmentBase::GetCurrentFilter();
    const int mode = ModeOf(filter.FilterName);
    // Reading can change the choice: "Assigned" with zero linked ids moves the bar to "All" and
    // reads again. Without a linked list (null) the filter stays.
    if ((mode == amSelected || mode == amSelectedAndNested) && FLinkedIDs
        && FLinkedIDs->Count() == 0) {
        SetCurrentFilter(QStringLiteral("All"));
        filter = TDisplayerFilterAssignmentBase::GetCurrentFilter();
    }
    return filter;
}

bool TDisplayerFilterProductBase::NeedRefreshOnLinkedIDChange()
{
    // The base version is asked, so this question never switches the filter to "All" as the
    // override would.
    const int mode = ModeOf(TDisplayerFilterAssignmentBase::GetCurrentFilter().FilterName);
    return mode == amSelected || mode == amSelectedAndNested
        || (FLinkedIDs && FLinkedIDs->Count() > 0);
}

void TDisplayerFilterProductBase::ApplyCurrentFilter(
    const TFilter& AFilter, TSharedModelGetDataBase& AModel)
{
    TDisplayerFilterAssignmentBase::ApplyCurrentFilter(AFilter, AModel);
    const int mode = ModeOf(AFilter.FilterName);
    if (mode < 0)
        return;
    TFilterById& external = AModel.FilterByExternalIds();
    external.SetForce(true);
    // "NotAssigned" works by exclusion: if products 1 and 3 of 1, 2, 3 have a category, the ids
    // are 1 and 3 and the negative filter leaves 2.
    external.SetIsPositive(mode != amAnyCategory);
    TIntList ids;
    // No linked list counts as an empty selection.
    FillAssignedIds(FLinkedIDs ? FLinkedIDs->Ids() : TIntList(), ids, mode);
    external.IdList().Clear();
    for (qint32 id : ids)
        external.IdList().Add(id);
}

}  // namespace tb
