/*
 * Offers the columns an import file can be linked to and carries each row's values into an edit
 * model of the product and its child rows. LeaveOutUnusedChildren notes which kinds of fields are
 * linked, and StartEditRow uses those notes to choose the children that take part for the row. A
 * store name becomes an id in ConvertValue, and SetCurrentFieldValue uses that id to mark the
 * assignment. GetChanges adds the default store to a new product before the base gathers the
 * changes, so FStoreAssigned has to be reset at the start of each record.
 */
#include "importexport/products/engine/ModelImportDataProduct.h"

#include "importexport/products/engine/AfterProductImportCustomSqlManager.h"

#include "db/DatabaseInfo.h"
#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "platform/dataset/DataField.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "shopmodel/OCModelEditDataBase.h"

namespace tb {

namespace si = sharedimport;

TModelImportDataProduct::TModelImportDataProduct(QObject* AOwner)
    : TSharedModelImportDataBase(AOwner)
{
}

TModelImportDataProduct::~TModelImportDataProduct() = default;

TOCConnectionInfo& TModelImportDataProduct::ci() const
{
    // The cast to a reference throws std::bad_cast when the connection info is of another kind, so
    // callers need no check of their own.
    return dynamic_cast<TOCConnectionInfo&>(*Fci);
}

QString TModelImportDataProduct::StoreNameField() const
{
    return ci().fnStore_NameDF();
}

QString TModelImportDataProduct::GetEntityCaption() const
{
    return QStringLiteral("Import of Products");
}

TSharedModelImportDataBase::TModelEditDataClass
TModelImportDataProduct::GetModelEditDataClass() const
{
    return [](QObject* AOwner) -> TSharedModelEditDataBase* {
        return TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(AOwner);
    };
}

TSharedModelImportDataBase::TModelGetDataClass TModelImportDataProduct::GetModelGetDataClass() const
{
    return [](QObject* AOwner) -> TSharedModelGetDataBase* {
        return new TModelGetDataProduct(AOwner);
    };
}

TSharedModelImportDataBase::TAfterImportCustomSqlManagerClass
TModelImportDataProduct::GetAfterImportCustomSqlManagerClass() const
{
    return [](QObject* AOwner) -> TAfterImportCustomSqlManager* {
        return new TAfterProductImportCustomSqlManager(AOwner);
    };
}

void TModelImportDataProduct::FillFields(si::TImportFields& AFields)
{
    TOCConnectionInfo& c = ci();
    TDatabaseInfo* dbi = c.dbi();
    TTableInfos* product = dbi ? dbi->GetTableWP(c.tnProduct()) : nullptr;
    TTableInfos* description = dbi ? dbi->GetTableWP(c.tnProductDescription()) : nullptr;
    IStoreLanguages* sl = c.sl();
    const QList<int> languages = StoreLanguageIds(sl);
    const auto languageField = [sl](const QString& AField, int ALanguage) {
        return sl ? sl->CreateFieldName(AField, ALanguage) : QString();
    };
    // Without schema information for the product table every identifier is offered unchecked; with
    // it, a code the shop's table lacks is left out.
    const auto inProduct = [product](const QString& AField) {
        return product == nullptr || product->FieldExist(AField);
    };

    // The identifiers are added ahead of the loops over all columns, which reach the same names
    // again with options that never hold ifoIsId. Only the model gets ifoIsId here.
    AFields.AddField(c.fnProduct_ProductId(), {si::ifoCanBeId}, ftInteger);
    if (inProduct(c.fnProduct_Model()))
        AFields.AddField(c.fnProduct_Model(), {si::ifoCanBeId, si::ifoIsId}, ftWideString);
    for (const QString& code : {c.fnProduct_Sku(), c.fnProduct_Upc(), c.fnProduct_Ean(),
             c.fnProduct_Jan(), c.fnProduct_Isbn(), c.fnProduct_Mpn()})
        if (inProduct(code))
            AFields.AddField(code, {si::ifoCanBeId}, ftWideString);
    for (int language : languages) {
        AFields.AddField(
            languageField(c.fnProductDescription_Name(), language), {si::ifoCanBeId}, ftWideString);
        AFields.AddField(languageField(c.fnProductDescription_MetaKeyword(), language),
            {si::ifoCanBeId}, ftWideString);
    }

    const QStringList notOffered{
        c.fnProduct_DateAdded(), c.fnProduct_DateModified(), c.fnProduct_Viewed()};
    if (product != nullptr) {
        for (int i = 0; i < product->FieldsCount(); ++i) {
            const TFieldInfos* field = product->GetFieldItem(i);
            if (notOffered.contains(field->FieldName(), Qt::CaseInsensitive))
                continue;
            const si::TImportFieldOptions options = product->FieldIsBasic(field->FieldName())
                ? si::TImportFieldOptions{}
                : si::TImportFieldOptions{si::ifoCanBeId};
            AFields.AddField(field->FieldName(), options, field->DataType());
        }
    }
    if (description != nullptr) {
        // The two key columns say which product and language a description row belongs to, so they
        // are not offered for linking.
        const QStringList keys{
            c.fnProductDescription_ProductId(), c.fnProductDescription_LanguageId()};
        for (int i = 0; i < description->FieldsCount(); ++i) {
            const TFieldInfos* field = description->GetFieldItem(i);
            if (keys.contains(field->FieldName(), Qt::CaseInsensitive))
                continue;
            const si::TImportFieldOptions options = description->FieldIsBasic(field->FieldName())
                ? si::TImportFieldOptions{}
                : si::TImportFieldOptions{si::ifoCanBeId};
            // One column becomes one field per store language: with languages 1 and 2 each
            // description column is offered twice.
            for (int language : languages)
                AFields.AddField(
                    languageField(field->FieldName(), language), options, field->DataType());
        }
    }
    AFields.AddField(StoreNameField(), {}, ftWideString);
    AFields.AddField(QStringLiteral("DF_extra_images"), {}, ftWideString);
    AFields.AddField(QStringLiteral("DF_extra_images_sort_orders"), {}, ftWideString);
}

QString TModelImportDataProduct::GetFieldCaption(const QString& AField) const
{
    TOCConnectionInfo& c = ci();
    if (AField == StoreNameField())
        return QStringLiteral("Store Name");
    IStoreLanguages* sl = c.sl();
    QString base = AField;
    QVariant language;
    if (sl == nullptr || !sl->ExtractFieldName(base, language))
        return TSharedModelImportDataBase::GetFieldCaption(AField);
    // The id stands in for the name when the list has no language with it, so a caption may end in
    // " (3)".
    QString languageName = language.toString();
    for (sl->First(); !sl->GetEof(); sl->Next())
        if (sl->GetId().toString() == language.toString())
            languageName = sl->GetLanguageName();
    // The search moves the cursor of the shared language list. It is put back on the first
    // language, not on the one that was current before the call.
    sl->First();
    return c.FieldCaption(base, c.tnProductDescription()) + QStringLiteral(" (") + languageName
        + u')';
}

void TModelImportDataProduct::InitializeImport()
{
    // Stores added since the last run are found.
    FStore.reset();
    // FindStore only inserts into this map, so a renamed or deleted store would still be found by
    // its old name if the map outlived FStore.
    FStoreByName.clear();
    TSharedModelImportDataBase::InitializeImport();
}

void TModelImportDataProduct::LeaveOutUnusedChildren()
{
    FDescriptionsLinked = false;
    FStoreLinked = false;
    IStoreLanguages* sl = ci().sl();
    for (const si::TImportFieldInfo& info : Fields().Items()) {
        // A field counts as linked when it has a source column or an expression; blanks alone in
        // both do not count.
        if (info.SourceFieldName.trimmed().isEmpty() && info.Expression.trimmed().isEmpty())
            continue;
        QString base = info.DbFieldName;
        QVariant language;
        if (info.DbFieldName == StoreNameField())
            FStoreLinked = true;
        else if (sl != nullptr && sl->ExtractFieldName(base, language))
            FDescriptionsLinked = true;
    }
    // The links may have changed, so the remembered kind of record no longer tells which children
    // are left out. -1 matches neither 0 nor 1 and makes the next call do the work again.
    FChildrenLeftOutFor = -1;
    FLanguageColumns.clear();
    // Every import type but the plain update starts with the wider set of children, that of a new
    // product; StartEditRow settles it for each row.
    LeaveOutChildrenFor(ImportType() != si::itUpdate);
}

void TModelImportDataProduct::LeaveOutChildrenFor(bool AInserting)
{
    if (FChildrenLeftOutFor == int(AInserting))
        return;
    FChildrenLeftOutFor = int(AInserting);
    // The cast holds because GetModelEditDataClass creates a TModelEditDataProduct.
    auto& product = static_cast<TModelEditDataProduct&>(*ModelEditData());
    // A new product gets its name and the default store.
    const bool descriptions = FDescriptionsLinked || AInserting;
    const bool stores = FStoreLinked || AInserting;
    for (TSharedModelEditDataBase* child : product.Children()) {
        // The stores are known by their address and the descriptions by their class; any other
        // child counts as unused. An update with only a language column linked therefore keeps the
        // descriptions and leaves out the stores.
        const bool used = child == product.Stores()
            ? stores
            : (dynamic_cast<TModelEditDataProductLang*>(child) != nullptr && descriptions);
        child->SetLeftOutInBatch(!used);
    }
}

int TModelImportDataProduct::FindStore(const QString& AName)
{
    // The stores are read at the first name looked up and kept until InitializeImport drops them,
    // so a run without store names makes no query.
    if (!FStore) {
        FStore = std::make_unique<TModelGetDataStore>(this);
        FStore->DataFields().Add(ci().fnStore_Name());
        FStore->SetRowsPerPage(0);
        FStore->RefreshQuery();
        TDataSet& data = FStore->DataSet().Data();
        for (data.first(); !data.eof(); data.next()) {
            const int id = data.fieldByName(ci().fnStore_StoreId()).value().toInt();
            const QString name = data.fieldByName(ci().fnStore_Name()).asString().trimmed();
            // Names are kept trimmed and in lower case, the form the look-up uses. Where two
            // stores share a name, the one read later wins.
            FStoreByName.insert(name.toLower(), id);
            if (id == 0) {
                // The default store is listed as "<shop name> (Default)".
                QString plain = name;
                // The suffix is ten characters long with its leading blank. "My Shop (Default)" is
                // thus found as "my shop (default)", "my shop" and "default", each giving id 0.
                if (plain.endsWith(QStringLiteral(" (Default)")))
                    plain.chop(10);
                FStoreByName.insert(plain.toLower(), 0);
                FStoreByName.insert(QStringLiteral("default"), 0);
            }
        }
    }
    return FStoreByName.value(AName.trimmed().toLower(), -1);
}

bool TModelImportDataProduct::StartEditRow()
{
    FStoreAssigned = false;
    // The children an update of an existing product needs are fewer.
    const si::TImportType type = ImportType();
    // With itInsertAndUpdate the row decides: no positive id in the database means a new product.
    // The children are set before the base starts the row.
    LeaveOutChildrenFor(type == si::itInsert || type == si::itForceInsert
        || (type == si::itInsertAndUpdate && CurrentIdInDb() <= 0));
    return TSharedModelImportDataBase::StartEditRow();
}

bool TModelImportDataProduct::PrepareOwnRowUpdate()
{
    // The store name and the descriptions are rows of children: linked,
    // they keep a child in the run and the edit model refuses the way.
    FStoreAssigned = false;
    // An update that links neither a language column nor the store name leaves out every child
    // here.
    LeaveOutChildrenFor(false);
    return true;
}

bool TModelImportDataProduct::ConvertValue(
    const QString& AField, int ARow, QString& AError, QVariant& AValue, const QString& AText)
{
    if (AField != StoreNameField())
        return TSharedModelImportDataBase::ConvertValue(AField, ARow, AError, AValue, AText);
    AError.clear();
    AValue = QVariant();
    // A blank cell assigns nothing and is no error, so no warning is added for it.
    if (AText.trimmed().isEmpty())
        return false;
    const int store = FindStore(AText);
    if (store < 0) {
        // The warning goes through AddDataError while AError stays empty.
        AddDataError(AField, ARow, true,
            QStringLiteral("Store \"%1\" was not found: the product is not assigned to it.")
                .arg(AText.trimmed()));
        return false;
    }
    AValue = store;
    return true;
}

void TModelImportDataProduct::SetCurrentFieldValue(const QString& AField, const QVariant& AValue)
{
    auto& product = static_cast<TModelEditDataProduct&>(*ModelEditData());
    if (AField == StoreNameField()) {
        TModelEditDataProductStore& stores = *product.Stores();
        // An id the store list does not have leaves FStoreAssigned false, so a new product still
        // gets the default store in GetChanges.
        if (stores.GoToId(AValue)) {
            stores.SetFieldValue(ci().fnDFAssigned(), 1);
            FStoreAssigned = true;
        }
        return;
    }
    // The split of a field name is kept, as the same fields come back with each row. A name of no
    // language is kept too, with -1, so it is not tried again.
    auto column = FLanguageColumns.constFind(AField);
    if (column == FLanguageColumns.constEnd()) {
        IStoreLanguages* sl = ci().sl();
        QString base = AField;
        QVariant language;
        const bool ofLanguage = sl != nullptr && sl->ExtractFieldName(base, language);
        column = FLanguageColumns.insert(
            AField, {ofLanguage ? base : QString(), ofLanguage ? language.toInt() : -1});
    }
    if (column->second >= 0) {
        TModelEditDataProductLang* lang = nullptr;
        if (product.GetLanguageModel(column->second, lang) && lang != nullptr)
            lang->SetFieldValue(column->first, AValue);
    }
    // The product's own columns, and what the identification lookup learns
    // of a new product.
    TSharedModelImportDataBase::SetCurrentFieldValue(AField, AValue);
}

void TModelImportDataProduct::GetChanges(QList<TDataChangeItem>& AChanges)
{
    auto& product = static_cast<TModelEditDataProduct&>(*ModelEditData());
    // This has to come before the base gathers the changes, or the assignment would be missing
    // from them. A new product whose only store name was unknown also ends up here; an existing
    // product keeps the stores it has.
    if (product.IsInserting() && !FStoreAssigned)
        product.Stores()->SetAssignedDefaultStore();
    TSharedModelImportDataBase::GetChanges(AChanges);
}

}  // namespace tb
