/*
 * Reads products, categories, languages and store settings from the shop into data containers.
 * CreateDataContainerGet picks the class for the requested type. In general FillIds lists the
 * identifiers and FillData then adds one element for each record, but categories and store
 * settings ignore the ID list handed to FillData. Each root keeps its own copy of the request,
 * which decides the fields and filters. Translated texts are read in the connection's current
 * language only.
 */
#include "plugins/OCDataContainerGet.h"

#include "addondata/DataContainerEntities.h"
#include "addondata/DataContainerProduct.h"
#include "foundation/Exception.h"
#include "foundation/FormatConverter.h"
#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataSet.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "shopmodel/ModelGetDataProductChildren.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <QtCore/QHash>

#include <utility>

namespace tb {

namespace {

// The column of a text in the current language, as the read models name it.
QString getLanguageField(TOCConnectionInfo& ACi, const QString& AColumn, int ALanguage)
{
    // Without a language list the plain column name is used.
    const IStoreLanguages* languages = ACi.sl();
    return languages ? languages->CreateFieldName(AColumn, ALanguage) : AColumn;
}

// Makes an empty request of the concrete type T. The base constructor then fills it with Assign,
// so T has to be the type whose fields the class reads through Params().
template <class T> std::unique_ptr<TRequestDataContainerBase> getRequestCopy()
{
    return std::make_unique<T>();
}

// The identifiers as integers. Throws EConvertError for one that is none.
QList<int> getProductIds(const QStringList& AIDList)
{
    QList<int> ids;
    ids.reserve(AIDList.size());
    for (const QString& text : AIDList) {
        bool ok = false;
        // Blanks around a number are accepted: " 12 " gives 12. "12a" and an empty text throw, and
        // one such entry fails the whole list, so no product is added.
        const int id = text.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        ids.append(id);
    }
    return ids;
}

struct TGetProductRow {
    QString Sku;
    QString Name;
};

}  // namespace

// AOwnCopy must not be null, as it is written to at once. The copy makes the root independent of
// the caller's request, which may be gone by the time the controller builds another root from
// Params().
TOCDataContainerGetBase::TOCDataContainerGetBase(TOCConnectionInfo& ACi,
    const TRequestDataContainerBase& AParams, std::unique_ptr<TRequestDataContainerBase> AOwnCopy)
    : TOCDataContainerBase(ACi, AParams.DataType()), FParams(std::move(AOwnCopy))
{
    FParams->Assign(&AParams);
}

int TOCDataContainerGetBase::CurrentLanguageId() const
{
    return ci().CurrentLanguageId(1);
}

// Returns null for a type it has no class for; the caller has to test for that, as both uses in
// the controller do.
std::unique_ptr<TOCDataContainerGetBase> CreateDataContainerGet(
    TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams)
{
    switch (AParams.DataType()) {
    case TDCEntityDataType::edtProducts:
        return std::make_unique<TOCDataContainerGetProducts>(ACi, AParams);
    case TDCEntityDataType::edtCategories:
        return std::make_unique<TOCDataContainerGetCategories>(ACi, AParams);
    case TDCEntityDataType::edtLanguages:
        return std::make_unique<TOCDataContainerLanguages>(ACi, AParams);
    case TDCEntityDataType::edtStoreSettings:
        return std::make_unique<TOCDataContainerGetStoreSettings>(ACi, AParams);
    default:
        return nullptr;
    }
}

// --- products ------------------------------------------------------------------------------

TOCDataContainerGetProducts::TOCDataContainerGetProducts(
    TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams)
    : TOCDataContainerGetBase(ACi, AParams, getRequestCopy<TRequestDataContainerProducts>())
{
}

void TOCDataContainerGetProducts::FillIds(QStringList& AIDList)
{
    // Only the ID column is requested, which keeps this pass small on a large shop. Sorting by it
    // gives the caller a stable order.
    TModelGetDataProduct model(&ci());
    const QString idField = model.IdFieldName();
    model.DataFields().Add(idField);
    model.SetOrderByField(idField);
    // Only the filter by IDs is looked at here; with another filter type no condition is set. The
    // condition is a comma-separated list, so "5, 7" is split and trimmed to the IDs 5 and 7.
    if (Params().ProductFilterType() == TProductFilterType::pftIds) {
        // Items that are no integers are skipped; none left reads nothing.
        for (const QString& item : Params().FilterCondition().split(u','))
            model.FilterByIds().IdList().Add(QVariant(item.trimmed()));
        model.FilterByIds().SetForce(true);
    }
    model.RefreshQuery();
    for (model.First(); !model.Eof(); model.Next())
        AIDList.append(model.FieldAsString(idField));
}

// Reads attributes and basic fields in up to two separate queries, collects each by product ID,
// and joins them at the end in the order of AIDList. A query whose fields were not requested is
// left out.
void TOCDataContainerGetProducts::FillData(const QStringList& AIDList)
{
    const QList<int> ids = getProductIds(AIDList);
    // Above the limit the queries run without an ID filter and read all rows. The result is the
    // same, because the last loop picks only the requested IDs from the hashes; only the amount
    // read differs.
    const bool byIds = ids.size() <= kIdFilterLimit;
    const int language = CurrentLanguageId();
    TOCConnectionInfo& shop = ci();

    // Attribute rows by product ID, in row order.
    QHash<int, QList<std::pair<QString, QString>>> attributes;
    const bool withAttributes = Params().ProductFieldExist(TRequestProdData::rpdAttributes);
    if (withAttributes) {
        TModelGetdataProductAttributes model(&shop);
        const QString productField = shop.fnProductAttribute_ProductId();
        const QString nameField =
            getLanguageField(shop, shop.fnAttributeDescription_Name(), language);
        const QString textField = shop.fnProductAttribute_Text();
        model.DataFields().Add(productField);
        model.DataFields().Add(nameField);
        model.DataFields().Add(textField);
        // The texts of the current language only: another language's row
        // would replace them.
        auto languageFilter = std::make_unique<TFilterByIdOnField>();
        languageFilter->SetFieldName(shop.fnProductAttribute_LanguageId());
        languageFilter->IdList().Add(qint32(language));
        model.Filters().push_back(std::move(languageFilter));
        if (byIds) {
            for (const int id : ids)
                model.FilterByExternalIds().IdList().Add(qint32(id));
            // Keeps the filter in force for an empty ID list too, where otherwise all attributes
            // would be read for nothing.
            model.FilterByExternalIds().SetForce(true);
        }
        model.RefreshQuery();
        // The fields are looked up once, after the query has run. They follow the cursor, so the
        // loop reads each row without a search by name.
        const TDataField* product = model.GetField(productField);
        const TDataField* name = model.GetField(nameField);
        const TDataField* text = model.GetField(textField);
        for (model.First(); !model.Eof(); model.Next())
            attributes[int(product->asInteger(0))].append(
                {DecodeShopText(name->asString()), DecodeShopText(text->asString())});
    }

    // SKU and name by product ID.
    QHash<int, TGetProductRow> rows;
    const bool withSku = Params().ProductFieldExist(TRequestProdData::rpdSKU);
    const bool withName = Params().ProductFieldExist(TRequestProdData::rpdName);
    if (withSku || withName) {
        TModelGetDataProduct model(&shop);
        const QString idField = model.IdFieldName();
        const QString skuField = shop.fnProduct_Sku();
        const QString nameField =
            getLanguageField(shop, shop.fnProductDescription_Name(), language);
        model.DataFields().Add(idField);
        if (withSku)
            model.DataFields().Add(skuField);
        if (withName)
            model.DataFields().Add(nameField);
        if (byIds) {
            for (const int id : ids)
                model.FilterByIds().IdList().Add(qint32(id));
            model.FilterByIds().SetForce(true);
        }
        model.RefreshQuery();
        rows.reserve(model.RecordCount());
        const TDataField* id = model.GetField(idField);
        // A null pointer marks a field that was not requested and so is not among the query's
        // columns; the loop below puts an empty text in its place.
        const TDataField* sku = withSku ? model.GetField(skuField) : nullptr;
        const TDataField* name = withName ? model.GetField(nameField) : nullptr;
        for (model.First(); !model.Eof(); model.Next())
            rows.insert(int(id->asInteger(0)),
                {sku ? sku->asString() : QString(),
                    name ? DecodeShopText(name->asString()) : QString()});
    }

    const QString languageId = QString::number(language);
    // Runs over the requested IDs, not the rows found. An ID without a row still gets an element
    // holding just its ID, and an ID given twice gets two elements.
    for (const int id : ids) {
        TDataContainerProduct* element = AddElementAsProduct();
        element->SetID(id);
        const auto row = rows.constFind(id);
        if (row != rows.constEnd()) {
            // Tests the request again, so that a field nobody asked for is left unset instead of
            // being set to the empty text kept in the row.
            if (withSku)
                element->SetSKU(row->Sku);
            if (withName)
                element->ProductLangData()->AddLanguageContainer(languageId)->SetName(row->Name);
        }
        const auto found = attributes.constFind(id);
        if (found == attributes.constEnd())
            continue;
        TDataContainerBase* values = element->ProductAttributes();
        for (const auto& [name, text] : *found)
            values->SetValueAsString(name, text);  // a later row of a name replaces
    }
}

// --- categories ----------------------------------------------------------------------------

TOCDataContainerGetCategories::TOCDataContainerGetCategories(
    TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams)
    : TOCDataContainerGetBase(ACi, AParams, getRequestCopy<TRequestDataContainerCategories>())
{
}

// Lists all categories by ascending ID; the request's parameters play no part.
void TOCDataContainerGetCategories::FillIds(QStringList& AIDList)
{
    TModelGetDataCategory model(&ci());
    const QString idField = model.IdFieldName();
    model.DataFields().Add(idField);
    model.SetOrderByField(idField);
    model.RefreshQuery();
    for (model.First(); !model.Eof(); model.Next())
        AIDList.append(model.FieldAsString(idField));
}

// The ID list is ignored: each call fills in all categories the model reads, so a caller that
// wants a few must pick them from the root.
void TOCDataContainerGetCategories::FillData(const QStringList&)
{
    TOCConnectionInfo& shop = ci();
    const int language = CurrentLanguageId();
    TModelGetDataCategory model(&shop);
    const QString idField = model.IdFieldName();
    const QString nameField = getLanguageField(shop, shop.fnCategoryDescription_Name(), language);
    const QString descriptionField =
        getLanguageField(shop, shop.fnCategoryDescription_Description(), language);
    for (const QString& field : {idField, shop.fnCategory_Image(), shop.fnCategory_ParentId(),
             shop.fnCategory_Status(), nameField, descriptionField})
        model.DataFields().Add(field);
    model.SetOrderByField(idField);
    model.RefreshQuery();
    // The read model's product count keeps only the categories with
    // products: the counts come apart, a category without any has 0.
    QHash<int, int> productCounts;
    // Without a store connection the hash stays empty and each category shows 0 products.
    if (shop.smc() != nullptr) {
        // A category without products has no group in this result. With rows 3, 3 and 5 in
        // category_id the hash holds 3 → 2 and 5 → 1, and category 4 gets 0 from the default
        // further down.
        const std::unique_ptr<TDataSet> counts = shop.smc()->OpenQuery(
            QStringLiteral("SELECT category_id, COUNT(*) FROM /*PREFIX*/product_to_category "
                           "GROUP BY category_id"));
        for (counts->first(); !counts->eof(); counts->next())
            productCounts.insert(
                int(counts->field(0).asInteger(0)), int(counts->field(1).asInteger(0)));
    }
    const QString languageId = QString::number(language);
    for (model.First(); !model.Eof(); model.Next()) {
        TDataContainerCategory* element = AddElementAsCategory();
        // A value that cannot be read as a number becomes 0, here and for the parent.
        element->SetID(model.FieldAsIntDef(idField, 0));
        element->SetParentID(model.FieldAsIntDef(shop.fnCategory_ParentId(), 0));
        element->SetFullImg(model.FieldAsString(shop.fnCategory_Image()));
        // Only a status of exactly 1 counts as enabled; a missing one falls back to 0 and so to
        // disabled.
        element->SetEnabled(model.FieldAsIntDef(shop.fnCategory_Status(), 0) == 1);
        element->SetProductsCount(productCounts.value(element->ID(), 0));
        TCategoryLangData* texts = element->LangData()->AddLanguageContainer(languageId);
        texts->SetName(DecodeShopText(model.FieldAsString(nameField)));
        texts->SetDescription(DecodeShopText(model.FieldAsString(descriptionField)));
        // Takes no ID, as it works on the model's current row. It therefore has to be called
        // inside this loop, before Next.
        texts->SetURL(model.GetCategoryViewURL());
    }
}

// --- languages -----------------------------------------------------------------------------

TOCDataContainerLanguages::TOCDataContainerLanguages(
    TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams)
    : TOCDataContainerGetBase(ACi, AParams, getRequestCopy<TRequestDataContainerBase>())
{
}

namespace {

// Walks the connection's language list and puts its cursor back where it
// stood (the list's current row names the captions' language).
template <class F> void eachStoreLanguage(TOCConnectionInfo& ACi, F&& AVisit)
{
    IStoreLanguages* languages = ACi.sl();
    if (languages == nullptr)
        return;
    // A null value notes that the cursor stood past the end. The walk leaves it there as well, so
    // in that case nothing needs restoring.
    const QVariant before = languages->GetEof() ? QVariant() : languages->GetId();
    for (languages->First(); !languages->GetEof(); languages->Next())
        AVisit(*languages);
    if (before.isNull())
        return;
    // The cursor is put back by walking again from the start until the remembered ID is the active
    // one. AVisit must therefore not remove languages from the list: if the ID is gone, the cursor
    // ends past the last row.
    for (languages->First(); !languages->GetEof(); languages->Next())
        if (languages->IdIsActive(before))
            break;
}

}  // namespace

void TOCDataContainerLanguages::FillIds(QStringList& AIDList)
{
    eachStoreLanguage(
        ci(), [&](IStoreLanguages& ALanguage) { AIDList.append(ALanguage.GetId().toString()); });
}

void TOCDataContainerLanguages::FillData(const QStringList& AIDList)
{
    // An empty list asks for nothing, so the walk over the languages is spared.
    if (AIDList.isEmpty())
        return;
    eachStoreLanguage(ci(), [&](IStoreLanguages& ALanguage) {
        const QString id = ALanguage.GetId().toString();
        // IDs are compared as text, in the same toString form that FillIds hands out; "01" would
        // not match "1". The elements come in the order of the store's list, not in that of
        // AIDList.
        if (!AIDList.contains(id))
            return;
        TDataContainerLanguage* element = AddElementAsLanguage();
        element->SetID(id);
        element->SetName(ALanguage.GetLanguageName());
        element->SetCode(ALanguage.GetLanguageCode());
    });
}

// --- store settings ------------------------------------------------------------------------

TOCDataContainerGetStoreSettings::TOCDataContainerGetStoreSettings(
    TOCConnectionInfo& ACi, const TRequestDataContainerBase& AParams)
    : TOCDataContainerGetBase(ACi, AParams, getRequestCopy<TRequestDataContainerBase>())
{
}

// Adds a single element and sets on it just the fields the request names. The ID list has no
// meaning here.
void TOCDataContainerGetStoreSettings::FillData(const QStringList&)
{
    TDataContainerStoreSettings* element = AddElementAsStoreSettings();
    std::unique_ptr<TModelGetDataSetting> settings;
    // Loads the settings on the first key that needs them and keeps them for the rest of the call.
    // A request for rd_store_url alone never runs this query, and one for name, phone and email
    // runs it once.
    const auto setting = [&](const QString& AKey) {
        if (!settings) {
            settings = std::make_unique<TModelGetDataSetting>(&ci());
            settings->RefreshQuery();
        }
        return settings->GetSettingValue(0, AKey);
    };
    using TSetter = void (TDataContainerStoreSettings::*)(const QString&);
    // Known keys that are answered with an empty text, each mapped to its setter. Being static,
    // the table is built once, on the first call.
    static const QHash<QString, TSetter> blank{
        {QStringLiteral("rd_store_address1"), &TDataContainerStoreSettings::SetAddress1},
        {QStringLiteral("rd_store_address2"), &TDataContainerStoreSettings::SetAddress2},
        {QStringLiteral("rd_store_city"), &TDataContainerStoreSettings::SetCity},
        {QStringLiteral("rd_store_state"), &TDataContainerStoreSettings::SetState},
        {QStringLiteral("rd_store_country"), &TDataContainerStoreSettings::SetCountry},
        {QStringLiteral("rd_store_currency"), &TDataContainerStoreSettings::SetCurrencySign},
    };
    const TDataContainerBase* fields = Params().Fields();
    // A request without a field list leaves the element as it was created. A key that matches
    // neither a branch nor the table is passed over without an error.
    for (int i = 0; fields != nullptr && i < fields->Count(); ++i) {
        const QString key = fields->Items(i).FText;
        // The order of the branches is free, as each tests for a different key; the table is
        // searched last, only for keys none of them took.
        if (key == u"rd_store_def_lang_id")
            element->SetDefaultLangID(QString::number(CurrentLanguageId()));
        else if (key == u"rd_store_name")
            element->SetStoreName(DecodeShopText(setting(QStringLiteral("config_name"))));
        else if (key == u"rd_store_url")
            element->SetURL(ci().StoreUrl());
        else if (key == u"rd_store_phone")
            element->SetPhone(setting(QStringLiteral("config_telephone")));
        else if (key == u"rd_store_email")
            element->SetEMail(setting(QStringLiteral("config_email")));
        else if (key == u"rd_store_curr_config")
            element->SetCurrentConfig(ManagerSettings().CurrentConfigName());
        else if (const auto found = blank.constFind(key); found != blank.constEnd())
            (element->**found)(QString());
    }
}

}  // namespace tb
