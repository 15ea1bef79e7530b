#pragma once
// The category filter of a product list: "All", the products of the
// categories selected in the window's category tree ("Assigned"), those of
// the selected categories and all their subcategories
// ("AssignedToSelectedAndNested"), and the products without any category
// ("NotAssigned"). The product list fills the ids the filter needs.
// Thread: main thread.

#include "ui/DisplayerFilter.h"

namespace tb {

class TIntList;

class TDisplayerFilterProductBase : public TDisplayerFilterAssignmentBase {
public:
    // What FillAssignedIds collects.
    enum TAssignedMode { amAnyCategory = 0, amSelected = 1, amSelectedAndNested = 2 };

    TDisplayerFilterProductBase(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    QString FilterClassName() const override
    {
        return QStringLiteral("TDisplayerFilterProductBase");
    }
    // "Assigned" and "AssignedToSelectedAndNested" with an empty selection
    // read as "All" (and the bar shows "All").
    TFilter GetCurrentFilter() override;
    bool NeedRefreshOnLinkedIDChange() override;

    // The ids of the products in the linked categories (amSelected), in them
    // and their subcategories (amSelectedAndNested), or of every product that
    // has a category (amAnyCategory).
    virtual void FillAssignedIds(const TIntList& ALinkedIds, TIntList& AIdList, int AMode) = 0;

protected:
    void ApplyCurrentFilter(const TFilter& AFilter, TSharedModelGetDataBase& AModel) override;
    // The mode of a filter name; -1 for "All" and the user's filters.
    static int ModeOf(const QString& AFilterName);
};

}  // namespace tb
