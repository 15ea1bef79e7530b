#pragma once
// The drop-down lookups of the customer side, over the read models of
// ModelGetDataCustomerLookups.h: customer groups (by their name in the
// current store language, read again when groups are posted or changed in
// bulk); countries; and the zones of a country. A grid column or editor row made with
// TTbLookupComboBoxPropertiesCustomerGroup (or ...Country) shows the name
// and stores the id. The zone lookup belongs to the grid that shows it: its
// list offers the zones of the country in the same row.
// Thread: main thread.

#include "catalog/CatalogLookups.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCustomerLookups.h"
#include "ui/HelperEditProp.h"

#include <functional>

namespace tb {

class THelperEditPropCustomerGroup : public THelperEditPropLookupOf<TModelGetDataCustomerGroup> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropCustomerGroup"); }
    QString KeyFieldName() const override { return ci().fnCustomerGroup_CustomerGroupId(); }
    // The name in the current store language.
    QString ListFieldName() const override;

protected:
    TEntityChanges GetEntityChanges() const override
    {
        return {kEntityChangeCustomerGroup, kEntityChangeCustomerGroups};
    }
};

using TTbLookupComboBoxPropertiesCustomerGroup =
    TTbLookupComboBoxPropertiesOf<THelperEditPropCustomerGroup>;

class THelperEditPropCountry : public THelperEditPropLookupOf<TModelGetDataCountry> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropCountry"); }
    QString KeyFieldName() const override { return ci().fnCountry_CountryId(); }
    QString ListFieldName() const override { return ci().fnCountry_Name(); }
};

using TTbLookupComboBoxPropertiesCountry = TTbLookupComboBoxPropertiesOf<THelperEditPropCountry>;

class THelperEditPropZone : public THelperEditPropLookupOf<TModelGetDataZoneByCountry> {
public:
    using TLinkedCountry = std::function<QVariant()>;
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropZone"); }
    QString KeyFieldName() const override { return ci().fnZone_ZoneId(); }
    QString ListFieldName() const override { return ci().fnZone_Name(); }

    // The source lists the zones of that country only (-1: of every country).
    void CountryID(int ACountryId);
    int CurrentCountryID() const { return FCountryID; }
    // The country of the row being edited; the drop-down offers its zones.
    TLinkedCountry LinkedCountryID;
    // The zones of a country, in list order.
    QList<TLookupItem> ZonesOfCountry(const QVariant& ACountryId);

protected:
    void PrepareSource(TSharedModelGetDataBase& AModel) override;

private:
    int FCountryID = -1;
};

// The zone column of a grid: its helper's names, the drop-down limited to
// the zones of the row's country.
class TTbLookupComboBoxPropertiesZone : public TTbHelperLookupComboBoxProperties {
public:
    explicit TTbLookupComboBoxPropertiesZone(THelperEditPropZone& AHelper) : FHelper(AHelper) { }
    TSharedManagerHelperEditPropLookupComboBase& Provider() const override { return FHelper; }
    QWidget* createEditor(QWidget* AParent) const override;

private:
    THelperEditPropZone& FHelper;
};

}  // namespace tb
