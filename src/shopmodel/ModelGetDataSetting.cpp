/*
 * Loads the shop's setting rows and answers lookups by store and key from memory. TOCCartSettings
 * runs the query once in its constructor, and its getters then go through GetSettingValue, which
 * builds the hash on the first lookup after a refresh.
 */
#include "shopmodel/ModelGetDataSetting.h"

namespace tb {

TModelGetDataSetting::TModelGetDataSetting(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    DataFields().Add(ci().fnSetting_StoreId());
    DataFields().Add(ci().fnSetting_Group());
    DataFields().Add(ci().fnSetting_Key());
    DataFields().Add(ci().fnSetting_Value());
}

TModelGetDataSetting& TModelGetDataSetting::GetInstance(const QObject* AOwner)
{
    return GetFromCi<TModelGetDataSetting>(AOwner);
}

QString TModelGetDataSetting::GetMainTableName() const
{
    return ci().tnSetting();
}

QString TModelGetDataSetting::GetIdFieldName() const
{
    return ci().fnSetting_SettingId();
}

void TModelGetDataSetting::AfterRefreshQuery()
{
    // The hash describes the rows of the previous load, so the next lookup has to build it again.
    FHashBuilt = false;
}

QString TModelGetDataSetting::GetSettingValue(const QString& AKey)
{
    return GetSettingValue(0, AKey);
}

QString TModelGetDataSetting::GetSettingValue(int AStoreId, const QString& AKey)
{
    // Returning before the hash is built keeps FHashBuilt false until there are rows to index.
    if (!Active())
        return {};
    if (!FHashBuilt) {
        EnableInstantLocateValue(
            {ci().fnSetting_StoreId(), ci().fnSetting_Key()}, ci().fnSetting_Value(), QVariant());
        FHashBuilt = true;
    }
    // The store id is passed as text beside the key, in the field order given above: store 0 looks
    // up "0" and the key.
    const QVariant value = InstantLocateValue({QString::number(AStoreId), AKey});
    return value.isNull() ? QString() : value.toString();
}

TOCCartSettings::TOCCartSettings(QObject* AOwner)
    : TOCComponent(AOwner), FModel(std::make_unique<TModelGetDataSetting>(this))
{
    FModel->RefreshQuery();
}

TOCCartSettings& TOCCartSettings::GetInstance(const QObject* AOwner)
{
    return GetFromCi<TOCCartSettings>(AOwner);
}

int TOCCartSettings::DefaultCustomerGroupID() const
{
    bool ok = false;
    const int id = FModel->GetSettingValue(QStringLiteral("config_customer_group_id")).toInt(&ok);
    return ok ? id : 0;
}

QString TOCCartSettings::StoreSettingValue(const QString& AKey) const
{
    // The storefront reads store 0 first and lets the store's own rows win.
    const int store = ci().ActiveStoreId();
    if (store > 0) {
        // An own row with an empty value counts as missing, so the default store's value is used.
        const QString own = FModel->GetSettingValue(store, AKey);
        if (!own.isEmpty())
            return own;
    }
    return FModel->GetSettingValue(0, AKey);
}

std::optional<int> TOCCartSettings::StoreSettingInt(const QString& AKey) const
{
    bool ok = false;
    // " 12 " gives 12 and "0" gives 0, while "12px" or an empty text gives no value.
    const int value = StoreSettingValue(AKey).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace tb
