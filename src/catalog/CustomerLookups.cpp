/*
 * Finds the customer group name field for the current store language and limits zone lookups to
 * one country. CountryID narrows the zone source itself and reads it again, while ZonesOfCountry
 * picks matching rows from whatever the source holds. The zone editor uses the latter, asking
 * LinkedCountryID for the country when it is created.
 */
#include "catalog/CustomerLookups.h"

#include "model/ModelInterfaces.h"

#include <QtWidgets/QComboBox>

namespace tb {

QString THelperEditPropCustomerGroup::ListFieldName() const
{
    const IStoreLanguages* languages = ci().sl();
    const QVariant current = languages ? languages->GetCurrentLanguage() : QVariant();
    const QString field = ci().fnCustomerGroupDescription_Name();
    // Without a language service the value above is null, so the plain field is returned and the
    // null pointer is never used.
    return current.isNull() ? field : languages->CreateFieldName(field, current);
}

void THelperEditPropZone::PrepareSource(TSharedModelGetDataBase& AModel)
{
    THelperEditPropLookupOf::PrepareSource(AModel);
    // ZonesOfCountry compares this field row by row, so it has to be read along with the id and
    // name.
    AModel.DataFields().Add(ci().fnZone_CountryId());
}

void THelperEditPropZone::CountryID(int ACountryId)
{
    if (ACountryId == FCountryID && SourceActive())
        return;
    FCountryID = ACountryId;
    TFilterById& filter = Model().FilterByExternalIds();
    // Cleared first so that countries do not pile up; -1 leaves the list empty.
    filter.IdList().Clear();
    if (FCountryID != -1) {
        filter.SetIsPositive(true);
        filter.IdList().Add(FCountryID);
    }
    RefreshSource();
}

QList<TLookupItem> THelperEditPropZone::ZonesOfCountry(const QVariant& ACountryId)
{
    if (!SourceActive())
        RefreshSource();
    QList<TLookupItem> zones;
    TSharedModelGetDataBase& model = Model();
    // Compared as text, so a country held as the number 38 matches one held as "38".
    const QString country = ACountryId.toString();
    for (model.First(); !model.Eof(); model.Next())
        if (model.FieldAsString(ci().fnZone_CountryId()) == country)
            zones.append(
                {model.GetFieldValue(KeyFieldName()), model.FieldAsString(ListFieldName())});
    return zones;
}

QWidget* TTbLookupComboBoxPropertiesZone::createEditor(QWidget* AParent) const
{
    if (!FHelper.LinkedCountryID)
        return TTbHelperLookupComboBoxProperties::createEditor(AParent);
    auto* combo = new TTbLookupComboBox(AParent);
    try {
        combo->SetItems(FHelper.ZonesOfCountry(FHelper.LinkedCountryID()));
    } catch (const std::exception&) {
        // An empty list: the zone cannot be chosen until the zones read.
    }
    return combo;
}

}  // namespace tb
