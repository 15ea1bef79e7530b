#pragma once
// The read models of the customer side's lookups: the shop's customer
// groups (the read model that also feeds the customer-group list and flags
// the shop's default group), countries and zones, and the country and zone
// rows the address picker lists. No widgets. Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TDataOperator;

// The shop's customer groups; names per language from
// customer_group_description ("cgd"); "df_customer_group_is_default" is 1 on
// the shop's default group.
class TModelGetDataCustomerGroup : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnCustomerGroup(); }
    QString GetIdFieldName() const override { return ci().fnCustomerGroup_CustomerGroupId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

class TModelGetDataCountry : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnCountry(); }
    QString GetIdFieldName() const override { return ci().fnCountry_CountryId(); }
};

class TModelGetDataZone : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnZone(); }
    QString GetIdFieldName() const override { return ci().fnZone_ZoneId(); }
};

// The zones, filtered by country through the external-id filter.
class TModelGetDataZoneByCountry : public TModelGetDataZone {
public:
    using TModelGetDataZone::TModelGetDataZone;

protected:
    QString GetExternalIdFieldName() const override { return ci().fnZone_CountryId(); }
};

// The shop's countries (country_id, name, iso_code_2) into AOperator.
void OpenCountries(TDataOperator& AOperator);
// The zones of the country (zone_id, country_id, code, name) into AOperator.
void OpenZones(TDataOperator& AOperator, int ACountryId);

}  // namespace tb
