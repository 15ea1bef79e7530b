#pragma once
// The "Attribute" tab of the product editor: the attributes of the edited
// products with their text in every store language, and the quick-add
// panel of the shop's attributes grouped by attribute group. A new
// attribute gets a single space as its text in every language.
// Thread: main thread.

#include "model/EntityChangeKinds.h"
#include "products/FrameEditorProductQuickAdd.h"

namespace tb {

class TModelEditDataProductAttribute;

class TFrameEditorProductAttribute : public TFrameEditorProductQuickAddBase {
    Q_OBJECT

public:
    TFrameEditorProductAttribute(TModelEditDataProductAttribute& AModel, QWidget* AParent);

    void AddSelectedAttributes() { AddSelected(); }
    void RemoveSelectedAttributes() { RemoveSelected(); }

    // An attribute given twice, or taken from one row and given to another
    // in the same edit, is refused before the post (the row is focused).
    bool FieldsAreFilledCorrectly() override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    void ClearFieldErrorsHighLight() override { FError.clear(); }

protected:
    std::unique_ptr<TOCModelGetDataBase> CreateAvailableModel() override;
    TAvailFields AvailFields() const override;
    TEntityChanges AvailEntityChanges() const override
    {
        return TEntityChanges{kEntityChangeAttributeGroup, kEntityChangeAttributeGroups,
            kEntityChangeAttribute, kEntityChangeAttributes};
    }
    QString AvailListSuffix() const override { return QStringLiteral("_AddAttributesGrid"); }
    QString RemoveButtonName() const override
    {
        return QStringLiteral("DeleteProductAttributeButton");
    }
    void FillNewRow(const TAvailItem& AItem) override;
    void CreateColumns() override;

private:
    // Another attribute picked in a row: the row shows its group at once.
    void ShowPickedGroups(const QModelIndex& ATopLeft, const QModelIndex& ABottomRight);

    TModelEditDataProductAttribute& FAttributes;
    QString FError;
    int FErrorRow = -1;
    bool FShowingGroup = false;
    QMetaObject::Connection FGroupsShown;
};

}  // namespace tb
