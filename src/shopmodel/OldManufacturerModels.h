#pragma once
// The models of the older manufacturers window: the shop's manufacturers
// (id, name, image, sort order, the further columns), their store rows and
// SEO keyword (url_alias before 3.0, seo_url from 3.0 on), and the edit
// model. A delete takes the store rows and keywords with it and leaves the
// manufacturers' products without one. No widgets. Thread: main thread.

#include "model/BaseModel.h"
#include "model/ModelEditBase.h"

namespace tb {

class TModelManufacturerEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;
    TDataOperator* Stores() const { return FStores; }
    TDataOperator* SEOKeyword() const { return FSEOKeyword; }

protected:
    QString GetIDFieldName() const override { return QStringLiteral("manufacturer_id"); }
    QString GetMainTableName() const override { return QStringLiteral("manufacturer"); }
    QString GetDOKeyFieldName(TDataOperator* AOperator) const override;
    void FillFieldLists() override;
    void CreateDataOperators() override;
    void LoadDependentData() override;
    void InitNewRecord() override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;

private:
    void LoadStores();

    TDataOperator* FStores = nullptr;
    TDataOperator* FSEOKeyword = nullptr;
};

class TModelEditManufacturer : public TModelEditBase {
public:
    using TModelEditBase::TModelEditBase;

protected:
    QString GetMainTable() const override { return QStringLiteral("manufacturer"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
    void AfterPostChanges(bool AIsNew) override;
    void PrepareChanges(QList<TObjectInfo>& AChanges) override;
};

}  // namespace tb
