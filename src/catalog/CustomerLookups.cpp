#include "catalog/CustomerLookups.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <QtWidgets/QComboBox>

namespace tb {

QString TModelGetDataCustomerGroup::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    if (AField == ci().dfCustomerGroup_IsDefault()) {
        const int group = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
        return ABuilder.mtf(ci().fnCustomerGroup_CustomerGroupId()) + QStringLiteral(" = ")
            + QString::number(group);
    }
    const QString expression =
        AddLanguageFieldJoin(ABuilder, AField, ci().tnCustomerGroupDescription(),
            QStringLiteral("cgd"), ci().fnCustomerGroupDescription_CustomerGroupId(),
            ci().fnCustomerGroupDescription_LanguageId());
    return expression.isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                : expression;
}

QString THelperEditPropCustomerGroup::ListFieldName() const
{
    const IStoreLanguages* languages = ci().sl();
    const QVariant current = languages ? languages->GetCurrentLanguage() : QVariant();
    const QString field = ci().fnCustomerGroupDescription_Name();
    return current.isNull() ? field : languages->CreateFieldName(field, current);
}

void THelperEditPropZone::PrepareSource(TSharedModelGetDataBase& AModel)
{
    THelperEditPropLookupOf::PrepareSource(AModel);
    AModel.DataFields().Add(ci().fnZone_CountryId());
}

void THelperEditPropZone::CountryID(int ACountryId)
{
    if (ACountryId == FCountryID && SourceActive())
        return;
    FCountryID = ACountryId;
    TFilterById& filter = Model().FilterByExternalIds();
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
    auto* combo = new QComboBox(AParent);
    try {
        for (const TLookupItem& item : FHelper.ZonesOfCountry(FHelper.LinkedCountryID()))
            combo->addItem(item.Text, item.Key);
    } catch (const std::exception&) {
        // An empty list: the zone cannot be chosen until the zones read.
    }
    return combo;
}

}  // namespace tb
