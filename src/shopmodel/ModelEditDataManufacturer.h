#pragma once
// The edit model of the manufacturers window: a manufacturer's row (name,
// sort order, logo), its SEO keyword and its store rows. A new manufacturer
// appears in the default store; a logo picked on this computer is uploaded
// into the shop's image folder when the record is posted. No widgets.
// Thread: main thread.

#include "shopmodel/ModelEditDataWithUrlAlias.h"

namespace tb {

class TModelEditDataManufacturerStore : public TModelEditDataEntityStoreBase {
public:
    TModelEditDataManufacturerStore(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataEntityStoreBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetMainTableName() const override { return ci().tnManufacturerToStore(); }
    QString GetStoreIdFieldName() const override { return ci().fnManufacturerToStore_StoreId(); }
    QString GetEntityIdFieldName() const override
    {
        return ci().fnManufacturerToStore_ManufacturerId();
    }
};

class TModelEditDataManufacturer : public TModelEditDataWithUrlAlias {
public:
    TModelEditDataManufacturer(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataWithUrlAlias(AOwner, ALanguage)
    {
    }
    TModelEditDataManufacturerStore* Store() const { return FStore; }
    void Insert(int AId) override;

protected:
    QString GetIdFieldName() const override { return ci().fnManufacturer_ManufacturerId(); }
    QString GetMainTableName() const override { return ci().tnManufacturer(); }
    QString GetCaptionFieldName() const override { return ci().fnManufacturer_Name(); }
    void CreateChildModels() override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;

private:
    TModelEditDataManufacturerStore* FStore = nullptr;
};

}  // namespace tb
