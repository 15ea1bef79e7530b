/*
 * Loads the manufacturers with their store ticks and SEO keyword, and turns recorded edits into
 * SQL. On a record change LoadDependentData refreshes the two side operators, whose loaders read
 * the data of the current manufacturer. FillObjectInfo then labels an edited field with the shop
 * table it belongs to, and the edit model's GetTableSQL chooses the SQL by that table name, so a
 * table added in one must be added in the other. Posting ends with a published change, so that
 * other lists can reload.
 */
#include "shopmodel/OldManufacturerModels.h"

#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelCaptions.h"
#include "shopmodel/OldModelSupport.h"

namespace tb {

// --- list model ----------------------------------------------------------------------------

QString TModelManufacturerEntity::GetDOKeyFieldName(TDataOperator* AOperator) const
{
    // Rows of the store list are identified by store_id; for other operators the key name is
    // empty.
    return AOperator == FStores ? QStringLiteral("store_id") : QString();
}

void TModelManufacturerEntity::FillFieldLists()
{
    // A standard exception is logged and goes no further, so the lists then hold whatever was
    // filled before it was thrown.
    try {
        TBaseModel::FillFieldLists();
        // Must be set before the next call, which takes this list as its input to find the further
        // columns.
        FEtalonFields = {QStringLiteral("manufacturer_id"), QStringLiteral("name"),
            QStringLiteral("image"), QStringLiteral("sort_order")};
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelManufacturerEntity.FillFieldLists"));
    }
}

void TModelManufacturerEntity::CreateDataOperators()
{
    // The loaders are only registered here. LoadStores asks for CurrentID() when it runs, so the
    // same operator serves one manufacturer after another.
    FStores = CreateDataOperator([this](QObject*) { LoadStores(); });
    FSEOKeyword = CreateDataOperator(
        [this](QObject*) { OpenUrlAliasData(*FSEOKeyword, QStringLiteral("manufacturer_id=")); });
}

void TModelManufacturerEntity::LoadDependentData()
{
    RefreshDO(FStores, false);
    RefreshDO(FSEOKeyword, false);
}

void TModelManufacturerEntity::InitNewRecord()
{
    if (TDataField* name = MainDataSet().findField(u"name"))
        name->setValue(
            ModelCaption(QStringLiteral("cvNewManufacturer"), QStringLiteral("New Manufacturer")));
}

void TModelManufacturerEntity::LoadStores()
{
    // The store rows must be loaded first, since SetAssignedByIdList below marks rows of this
    // list.
    GetStoresList(*FStores, true);
    // The assigned stores arrive as one text: a manufacturer in stores 0 and 2 gives "0,2".
    // Without any row GROUP_CONCAT is NULL, and CONCAT keeps it NULL.
    const QString assigned = SQLProcessor().GetSQLResultAsString(
        QStringLiteral("SELECT CONCAT(GROUP_CONCAT(mts.store_id), '') FROM "
                       "/*PREFIX*/manufacturer_to_store AS mts WHERE mts.manufacturer_id = %1")
            .arg(CurrentID()),
        QString());
    SetAssignedByIdList(*FStores, assigned, QStringLiteral("store_id"));
}

TChangesInspector::TThing TModelManufacturerEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    if (IsMainDataSetField(AField))
        return FillFieldObjectInfo(AOperator, AField, GetMainTableName());
    if (FStores && &AField.dataSet() == &FStores->DataSet()) {
        // Only the tick is an edit; the other columns of a store row just describe the store. The
        // change is named by the store id, so ticking store 2 is recorded under the name "2" with
        // the old and new tick as its values.
        if (AField.fieldName() != QStringLiteral("Assigned"))
            return nullptr;
        AOperator.SetTable(QStringLiteral("manufacturer_to_store"));
        AOperator.SetName(FStores->DataSet().fieldByName(u"store_id").asString());
        AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
        AOperator.SetNewValue(FieldText(AField.value(), AField));
        return FStores->GetRecordObject();
    }
    if (FSEOKeyword && &AField.dataSet() == &FSEOKeyword->DataSet()
        && AField.fieldName() == QStringLiteral("keyword"))
        return FillUrlAliasObjectInfo(AOperator, AField);
    return nullptr;
}

// --- edit model ----------------------------------------------------------------------------

QStringList TModelEditManufacturer::GetTableSQL(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable())
        return GetMainTableSQL(AChanges);
    if (ATable == QStringLiteral("manufacturer_to_store"))
        return GetStoreAssignmentSQL(AChanges, QStringLiteral("store_id"));
    if (ATable == ci().UrlAliasTable())
        return GetUrlAliasSQL(AChanges, QStringLiteral("manufacturer_id="));
    return {};
}

QStringList TModelEditManufacturer::GetDeleteSQL(const QList<int>& AIds)
{
    const QString ids = OldIdList(AIds);
    // The ids must not be empty, because MySQL rejects "IN ()". Products are updated rather than
    // deleted: they stay in the shop with manufacturer 0.
    QStringList result{
        QStringLiteral("DELETE FROM %1 WHERE manufacturer_id IN (%2)")
            .arg(FullTable(QStringLiteral("manufacturer")), ids),
        QStringLiteral("DELETE FROM %1 WHERE manufacturer_id IN (%2)")
            .arg(FullTable(QStringLiteral("manufacturer_to_store")), ids),
        QStringLiteral("UPDATE %1 AS p SET p.manufacturer_id = 0 WHERE p.manufacturer_id IN (%2)")
            .arg(FullTable(QStringLiteral("product")), ids),
    };
    // The keywords lie in url_alias before 3.0, in seo_url (every store and
    // language) from 3.0 on.
    QStringList queries;
    // Keywords are found by their query text, not by a numeric column: ids 5 and 8 become
    // 'manufacturer_id=5','manufacturer_id=8'.
    for (int id : AIds)
        queries.append(QStringLiteral("'manufacturer_id=%1'").arg(id));
    result.append(QStringLiteral("DELETE FROM %1 WHERE `query` IN (%2)")
                      .arg(FullTable(ci().UrlAliasTable()), queries.join(u',')));
    return result;
}

void TModelEditManufacturer::PrepareChanges(QList<TObjectInfo>& AChanges)
{
    OldPrepareImageChanges(AChanges, GetMainTable(), QStringLiteral("manufacturer/"));
}

void TModelEditManufacturer::AfterPostChanges(bool)
{
    // Product listeners are told as well, since products refer to manufacturers through
    // manufacturer_id.
    PubSubEntityChange()->Publish({kEntityChangeOldManufacturers, kEntityChangeProducts});
}

}  // namespace tb
