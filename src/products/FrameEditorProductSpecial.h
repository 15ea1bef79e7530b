#pragma once
// The "Special" and "Discount" tabs of the product editor: grids of the
// product's special prices and quantity discounts (customer group, priority,
// price, dates; the discount also the quantity). A new row takes the first
// customer group of the lookup. The models keep an end date no earlier
// than the start date.
// Thread: main thread.

#include "ui/EditorGridFrames.h"

namespace tb {

class TModelEditDataProductSpecial;
class TModelEditDataProductDiscount;

// The key of the customer-group lookup's first group; Null for a shop without groups.
QVariant FirstCustomerGroupId();

class TFrameEditorProductSpecial : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    TFrameEditorProductSpecial(TModelEditDataProductSpecial& AModel, QWidget* AParent);
    void InsertRecord() override;

protected:
    void CreateColumns() override;

private:
    TTbGridColumn* FCustomerGroupCol = nullptr;
};

class TFrameEditorProductDiscount : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    TFrameEditorProductDiscount(TModelEditDataProductDiscount& AModel, QWidget* AParent);
    void InsertRecord() override;

protected:
    void CreateColumns() override;

private:
    TTbGridColumn* FCustomerGroupCol = nullptr;
};

}  // namespace tb
