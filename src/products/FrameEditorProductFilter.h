#pragma once
// The "Filters" tab of the product editor: the shop filters the edited
// products carry, and the quick-add panel of the shop's filters grouped by
// filter group.
// Thread: main thread.

#include "model/EntityChangeKinds.h"
#include "products/FrameEditorProductQuickAdd.h"

namespace tb {

class TModelEditDataProductFilter;

class TFrameEditorProductFilter : public TFrameEditorProductQuickAddBase {
    Q_OBJECT

public:
    TFrameEditorProductFilter(TModelEditDataProductFilter& AModel, QWidget* AParent);

    void AddSelectedFilters() { AddSelected(); }
    void RemoveSelectedFilters() { RemoveSelected(); }

protected:
    std::unique_ptr<TOCModelGetDataBase> CreateAvailableModel() override;
    TAvailFields AvailFields() const override;
    TEntityChanges AvailEntityChanges() const override
    {
        return TEntityChanges{kEntityChangeFilterGroup, kEntityChangeFilters,
            kEntityChangeFilterGroupsBulk, kEntityChangeFilterGroupsAll};
    }
    QString AvailListSuffix() const override { return QStringLiteral("_AddFiltersGrid"); }
    QString RemoveButtonName() const override
    {
        return QStringLiteral("DeleteProductFilterButton");
    }
    void FillNewRow(const TAvailItem& AItem) override;
    void CreateColumns() override;
    void AddGridBarItems() override { }
};

}  // namespace tb
