#pragma once
// The models of the older options window: the shop's product options (type,
// sort order, name per store language) and the values of the selected
// option (image, sort order, name), each with its edit model. Deleting
// options takes their values and product rows with them. No widgets.
// Thread: main thread.

#include "model/BaseModel.h"
#include "model/ModelEditBase.h"

#include <functional>

namespace tb {

class TModelOptionEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;

protected:
    QString GetIDFieldName() const override { return QStringLiteral("option_id"); }
    QString GetMainTableName() const override { return QStringLiteral("option"); }
    void FillFieldLists() override;
    QString GetExtraFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void InitNewRecord() override;
    void AfterRecordChanged() override;
    void LoadDependentData() override;
    void RefreshAdditionalLanguageData(QObject* AOperator) override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;
};

class TModelEditOption : public TModelEditBase {
public:
    using TModelEditBase::TModelEditBase;
    // How many products use the options; -1 when it cannot be read.
    int ProductCount(const QList<int>& AIds);

protected:
    QString GetMainTable() const override { return QStringLiteral("option"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
    void AfterPostChanges(bool AIsNew) override;
};

class TModelValueEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;
    void SetOnGetOptionsID(std::function<QString()> A) { FOnGetOptionsID = std::move(A); }

protected:
    QString GetIDFieldName() const override { return QStringLiteral("option_value_id"); }
    QString GetMainTableName() const override { return QStringLiteral("option_value"); }
    void FillFieldLists() override;
    QString GetExtraFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void AddFilterConditions(TSelectSQLBuilder& ABuilder) const override;
    void InitNewRecord() override;
    void LoadDependentData() override;
    void RefreshAdditionalLanguageData(QObject* AOperator) override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;

private:
    // The selected option's id; -1 without one.
    int OptionId() const;
    std::function<QString()> FOnGetOptionsID;
};

class TModelEditValue : public TModelEditBase {
public:
    using TModelEditBase::TModelEditBase;

protected:
    QString GetMainTable() const override { return QStringLiteral("option_value"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
    void AfterPostChanges(bool AIsNew) override;
    void PrepareChanges(QList<TObjectInfo>& AChanges) override;
};

}  // namespace tb
