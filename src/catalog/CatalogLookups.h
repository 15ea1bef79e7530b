#pragma once
// The drop-down lookups of stock statuses, manufacturers, tax classes and options: each
// over a read model (ModelGetDataCatalogLookups.h), a lookup provider (one per
// connection) that lists the key and the caption ordered by the caption, and
// the edit properties a grid column or editor row is made with. Stock
// statuses are listed in the current language only; options by their name in
// the current language, read again when options are posted (107) or
// imported (108). The other lookups are
// read once and do not follow entity-change notices.
// Thread: main thread.

#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCatalogLookups.h"
#include "ui/HelperEditProp.h"

namespace tb {

// A lookup provider over the read model M with the key and caption fields.
template <class M> class THelperEditPropLookupOf : public THelperEditPropLookupComboBaseOpenCart {
public:
    using THelperEditPropLookupComboBaseOpenCart::THelperEditPropLookupComboBaseOpenCart;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override
    {
        return std::make_unique<M>(this);
    }
};

class THelperEditPropStockStatus : public THelperEditPropLookupOf<TModelGetDataStockStatus> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropStockStatus"); }
    QString KeyFieldName() const override { return ci().fnStockStatus_StockStatusId(); }
    QString ListFieldName() const override { return ci().fnStockStatus_Name(); }
};

class THelperEditPropTaxClass : public THelperEditPropLookupOf<TModelGetDataTaxClass> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropTaxClass"); }
    QString KeyFieldName() const override { return ci().fnTaxClass_TaxClassId(); }
    QString ListFieldName() const override { return ci().fnTaxClass_Title(); }
};

class THelperEditPropOption : public THelperEditPropLookupOf<TModelGetDataOption> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropOption"); }
    QString KeyFieldName() const override { return ci().fnOption_OptionId(); }
    // The name in the current language.
    QString ListFieldName() const override;

protected:
    TEntityChanges GetEntityChanges() const override
    {
        return {kEntityChangeOption, kEntityChangeOptions};
    }
};

// Over the manufacturer list's own read model, which the lookup asks for
// the key and the name only (no logo, no keyword join).
class THelperEditPropManufacturer : public THelperEditPropLookupComboBaseOpenCart {
public:
    using THelperEditPropLookupComboBaseOpenCart::THelperEditPropLookupComboBaseOpenCart;
    QString ClassName() const override { return QStringLiteral("THelperEditPropManufacturer"); }
    QString KeyFieldName() const override { return ci().fnManufacturer_ManufacturerId(); }
    QString ListFieldName() const override { return ci().fnManufacturer_Name(); }

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override;
};

using TTbLookupComboBoxPropertiesManufacturer =
    TTbLookupComboBoxPropertiesOf<THelperEditPropManufacturer>;
using TTbLookupComboBoxPropertiesStockStatus =
    TTbLookupComboBoxPropertiesOf<THelperEditPropStockStatus>;
using TTbLookupComboBoxPropertiesTaxClass = TTbLookupComboBoxPropertiesOf<THelperEditPropTaxClass>;
using TTbLookupComboBoxPropertiesOption = TTbLookupComboBoxPropertiesOf<THelperEditPropOption>;

}  // namespace tb
