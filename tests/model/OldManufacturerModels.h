/*
 * Reads a manufacturer with its store links and its SEO keyword, and builds the statements that
 * write or delete them. On the read side two detail operators are created once and refreshed for
 * the current manufacturer, and a changed field is turned into a change record that carries its
 * table, its name and the old and new texts. On the write side the table name picks the statement
 * builder, so both sides have to spell the table names alike. Deleting goes by lists of ids and
 * also takes the store links.
 */
#pragma once
// An older-generation manufacturer entity for the tests of the older model
// generation: the list model over oc_manufacturer with its store assignment
// and SEO keyword, and the edit model that writes them. Both tests of the
// models and of the windows use it.

#include "model/BaseModel.h"
#include "model/ModelEditBase.h"

#include <QtCore/QList>

namespace tb::oldgentest {

class TOldManufacturerModel : public TBaseModel {
public:
    using TBaseModel::TBaseModel;

    TDataOperator* Stores() const { return FStores; }
    TDataOperator* Keyword() const { return FKeyword; }
    using TBaseModel::DeleteDetailRow;

protected:
    QString GetIDFieldName() const override { return QStringLiteral("manufacturer_id"); }
    QString GetMainTableName() const override { return QStringLiteral("manufacturer"); }
    // The store list alone has a key column here; the keyword operator, like any other, gets an
    // empty name.
    QString GetDOKeyFieldName(TDataOperator* AOperator) const override
    {
        return AOperator == FStores ? QStringLiteral("store_id") : QString();
    }
    void FillFieldLists() override
    {
        TBaseModel::FillFieldLists();
        FEtalonFields = {QStringLiteral("manufacturer_id"), QStringLiteral("name"),
            QStringLiteral("image"), QStringLiteral("sort_order")};
        // Takes the list set just above as its input, so FEtalonFields has to be filled first.
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
    }
    void CreateDataOperators() override
    {
        FStores = CreateDataOperator([this](QObject*) { LoadStores(); });
        // The lambda captures this and reads FKeyword only when it runs, so the loader must not
        // run before this assignment is done; until then the pointer is null.
        FKeyword = CreateDataOperator(
            [this](QObject*) { OpenUrlAliasData(*FKeyword, QStringLiteral("manufacturer_id=")); });
    }
    void LoadDependentData() override
    {
        RefreshDO(FStores, false);
        RefreshDO(FKeyword, false);
    }
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override
    {
        if (IsMainDataSetField(AField))
            return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
        // The data set is matched by address. The null test comes first because both operators
        // stay null until CreateDataOperators has run.
        if (FStores && &AField.dataSet() == &FStores->DataSet()) {
            AOperator.SetTable(QStringLiteral("manufacturer_to_store"));
            AOperator.SetName(FStores->DataSet().fieldByName(u"store_id").asString());
            AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
            AOperator.SetNewValue(FieldText(AField.value(), AField));
            return FStores->GetRecordObject();
        }
        // Only the keyword column of this data set counts as a change; its other columns fall
        // through to nullptr.
        if (FKeyword && &AField.dataSet() == &FKeyword->DataSet()
            && AField.fieldName() == QStringLiteral("keyword"))
            return FillUrlAliasObjectInfo(AOperator, AField);
        return nullptr;
    }

private:
    void LoadStores()
    {
        GetStoresList(*FStores, true);
        const int id = CurrentID();
        // Links to stores 0 and 2 come back as one text such as "0,2". Without any link
        // GROUP_CONCAT yields NULL, and the empty default stands for no store.
        const QString assigned = SQLProcessor().GetSQLResultAsString(
            QStringLiteral("SELECT GROUP_CONCAT(store_id) FROM /*PREFIX*/manufacturer_to_store "
                           "WHERE manufacturer_id = %1")
                .arg(id),
            QString());
        SetAssignedByIdList(*FStores, assigned, QStringLiteral("store_id"));
    }

    TDataOperator* FStores = nullptr;
    TDataOperator* FKeyword = nullptr;
};

class TOldManufacturerEdit : public TModelEditBase {
public:
    using TModelEditBase::GetDeleteSQL;
    using TModelEditBase::TModelEditBase;

    // The sizes of the id chunks Delete handed over.
    QList<int> Chunks;

protected:
    QString GetMainTable() const override { return QStringLiteral("manufacturer"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override
    {
        if (ATable == GetMainTable())
            return GetMainTableSQL(AChanges);
        if (ATable == QStringLiteral("manufacturer_to_store"))
            return GetStoreAssignmentSQL(AChanges, QStringLiteral("store_id"));
        if (ATable == ci().UrlAliasTable())
            return GetUrlAliasSQL(AChanges, QStringLiteral("manufacturer_id="));
        // A table this editor does not know adds no statement.
        return {};
    }
    QStringList GetDeleteSQL(const QList<int>& AIds) override
    {
        // One entry per call, so calls with 500 and then 20 ids leave {500, 20}.
        Chunks.append(static_cast<int>(AIds.size()));
        QStringList ids;
        for (int id : AIds)
            ids.append(QString::number(id));
        // Ids 3 and 5 give IN (3,5) in both statements. The list needs at least one id, since
        // MySQL does not accept an empty IN ().
        return {QStringLiteral("DELETE FROM %1 WHERE manufacturer_id IN (%2)")
                    .arg(FullTable(GetMainTable()), ids.join(u',')),
            QStringLiteral("DELETE FROM %1 WHERE manufacturer_id IN (%2)")
                .arg(FullTable(QStringLiteral("manufacturer_to_store")), ids.join(u','))};
    }
};

}  // namespace tb::oldgentest
