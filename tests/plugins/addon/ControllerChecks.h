#pragma once
// The data-container controller's gets and sets as an add-on runs them, each
// answer written as one line: products by identifiers (SKU, name,
// attributes, a product that is gone, an identifier that is no number),
// every category, a store setting, the languages, a kind that is not
// served, what is advertised, a refused set and its error staying with its
// sequence, a root held over further gets, and the XML route. The test runs
// them on the controller directly and the container add-on runs them on the
// controller it reaches through the host: the lines must be the same.
// Needs the container library's headers and the controller's base alone.

#include "addondata/DataContainerEntities.h"
#include "addondata/DataContainerProduct.h"
#include "addondata/DataContainerRoot.h"
#include "addondata/RequestDataContainer.h"
#include "addondata/ResultSetDataContainer.h"
#include "plugins/ControllerDataContainerBase.h"

#include <QtCore/QStringList>

#include <string>
#include <vector>

namespace tb::containerchecks {

inline std::string Str(const QString& AText)
{
    return AText.toStdString();
}

inline TRequestDataContainerProducts ProductRequest()
{
    TRequestDataContainerProducts request;
    request.SetProductFilterType(TProductFilterType::pftIds);
    request.SetFilterCondition(QStringLiteral("28,x,30"));
    request.AddProductFields(
        {TRequestProdData::rpdSKU, TRequestProdData::rpdName, TRequestProdData::rpdAttributes});
    return request;
}

inline std::string ProductLine(TDataContainerProduct* AProduct)
{
    if (!AProduct)
        return "product null";
    std::string line = "product " + std::to_string(AProduct->ID());
    line += " sku="
        + (AProduct->ValueExists(QStringLiteral("rd_prod_sku")) ? Str(AProduct->SKU()) : "-");
    const auto* texts = AProduct->ValueExists(QStringLiteral("nn_lang_data"))
        ? AProduct->ProductLangData()->GetLanguageContainer(QStringLiteral("1"))
        : nullptr;
    line += " name=" + (texts ? Str(texts->Name()) : "-");
    if (AProduct->ValueExists(QStringLiteral("rd_prod_attributes"))) {
        TDataContainerBase* attributes = AProduct->ProductAttributes();
        for (int i = 0; i < attributes->Count(); ++i)
            line += " [" + Str(attributes->Items(i).FName) + "="
                + Str(attributes->GetValueAsStringIdx(i)) + "]";
    }
    return line;
}

inline std::vector<std::string> RunControllerChecks(TControllerDataContainerBase& C)
{
    std::vector<std::string> out;
    const auto flag = [](bool AValue) { return std::string(AValue ? "1" : "0"); };

    // Products by identifiers; one that is gone is still an element.
    const QStringList ids = C.InitializeGet(ProductRequest());
    out.push_back("ids " + Str(ids.join(u',')));
    {
        const std::shared_ptr<TDataContainerRoot> root =
            C.GetData(ids + QStringList{QStringLiteral("99999")});
        out.push_back("products " + std::to_string(root ? root->Count() : -1));
        for (int i = 0; root && i < root->Count(); ++i)
            out.push_back(ProductLine(root->GetElementIdxAsProduct(i)));
    }
    out.push_back("finalize-get " + flag(C.FinalizeGet()));
    C.InitializeGet(ProductRequest());
    out.push_back(std::string("not-a-number ")
        + (C.GetData({QStringLiteral("28"), QStringLiteral("x")}) ? "root" : "null"));
    C.FinalizeGet();

    // Every category, whatever the identifiers.
    const QStringList categoryIds = C.InitializeGet(TRequestDataContainerCategories());
    {
        const std::shared_ptr<TDataContainerRoot> root =
            C.GetData(categoryIds.isEmpty() ? QStringList() : QStringList{categoryIds.first()});
        out.push_back("categories " + std::to_string(categoryIds.size()) + " "
            + std::to_string(root ? root->Count() : -1));
        if (root && root->Count() > 0) {
            TDataContainerCategory* first = root->GetElementIdxAsCategory(0);
            TCategoryLangData* texts = first->LangData()->GetLanguageContainer(QStringLiteral("1"));
            out.push_back("category " + std::to_string(first->ID()) + " "
                + (texts ? Str(texts->Name()) : "-")
                + " products=" + std::to_string(first->ProductsCount()));
        }
    }
    C.FinalizeGet();

    TRequestDataContainerBase settings;
    settings.SetDataType(TDCEntityDataType::edtStoreSettings);
    settings.AddCustomField(QStringLiteral("rd_store_phone"));
    out.push_back("settings-ids " + std::to_string(C.InitializeGet(settings).size()));
    {
        const std::shared_ptr<TDataContainerRoot> root = C.GetData({});
        TDataContainerStoreSettings* store =
            root && root->Count() == 1 ? root->GetElementIdxAsStoreSettings(0) : nullptr;
        out.push_back(store
                ? "settings " + std::to_string(store->Count()) + " phone=" + Str(store->Phone())
                : std::string("settings none"));
    }
    C.FinalizeGet();

    TRequestDataContainerBase languages;
    languages.SetDataType(TDCEntityDataType::edtLanguages);
    out.push_back("languages " + Str(C.InitializeGet(languages).join(u',')));
    {
        const std::shared_ptr<TDataContainerRoot> none = C.GetData({});
        const std::shared_ptr<TDataContainerRoot> english = C.GetData({QStringLiteral("1")});
        out.push_back("languages-root " + std::to_string(none ? none->Count() : -1) + " "
            + (english && english->Count() == 1 ? Str(english->GetElementIdxAsLanguage(0)->Name())
                                                : std::string("-")));
    }
    C.FinalizeGet();

    TRequestDataContainerBase currencies;
    currencies.SetDataType(TDCEntityDataType::edtCurrencies);
    out.push_back("currencies " + std::to_string(C.InitializeGet(currencies).size()) + " "
        + (C.GetData({QStringLiteral("1")}) ? "root" : "null"));
    C.FinalizeGet();
    out.push_back(
        "advertised products=" + flag(C.IsGetDataSupported(TDCEntityDataType::edtProducts))
        + " categories=" + flag(C.IsGetDataSupported(TDCEntityDataType::edtCategories))
        + " languages=" + flag(C.IsGetDataSupported(TDCEntityDataType::edtLanguages))
        + " set=" + flag(C.IsSetDataSupported(TDCEntityDataType::edtEbayOrders)));

    // A refused set; its error stays with its sequence.
    C.InitializeSet();
    {
        TDataContainerRoot products(TDCEntityDataType::edtProducts);
        products.AddElementAsProduct()->SetID(28);
        TResultSetDataContainer* results = C.SetData(products);
        out.push_back("set-products " + std::to_string(results ? results->Count() : -1) + " "
            + Str(C.LastError()));
    }
    out.push_back("finalize-set " + flag(C.FinalizeSet()));

    // A root held over a second GetData and a new get.
    C.InitializeGet(ProductRequest());
    out.push_back("error-after-new-get " + Str(C.LastError()));
    const std::shared_ptr<TDataContainerRoot> held = C.GetData({QStringLiteral("28")});
    const std::shared_ptr<TDataContainerRoot> second =
        C.GetData({QStringLiteral("30"), QStringLiteral("28")});
    out.push_back(
        "second " + std::to_string(second ? second->Count() : -1) + " " + flag(second != held));
    C.FinalizeGet();
    C.InitializeGet(TRequestDataContainerCategories());
    C.GetData({});
    out.push_back("held " + std::to_string(held ? held->Count() : -1) + " "
        + (held ? ProductLine(held->GetElementIdxAsProduct(0)) : std::string("-")));
    C.FinalizeGet();

    // The XML route gives the same answers.
    const QStringList direct = C.InitializeGet(ProductRequest());
    const QByteArray directRoot = C.GetData(direct)->SaveToStr();
    C.FinalizeGet();
    const QByteArray idsXml = C.InitializeGetXml(ProductRequest().SaveToStr());
    out.push_back("xml-ids " + Str(TControllerDataContainerBase::IdListFromXml(idsXml).join(u',')));
    const QByteArray rootXml = C.GetDataXml(idsXml);
    out.push_back("xml-root-same " + flag(rootXml == directRoot));
    const std::unique_ptr<TDataContainerRoot> root = TDataContainerRoot::FromXml(rootXml);
    out.push_back("xml-root "
        + (root && root->Count() > 0 ? ProductLine(root->GetElementIdxAsProduct(0))
                                     : std::string("-")));
    C.FinalizeGet();
    C.InitializeSet();
    TDataContainerRoot categories(TDCEntityDataType::edtCategories);
    categories.AddElementAsCategory()->SetID(1);
    out.push_back("xml-set "
        + flag(C.SetDataXml(categories.SaveToStr()) == TResultSetDataContainer().SaveToStr()) + " "
        + Str(C.LastError()));
    out.push_back("xml-finalize-set " + flag(C.FinalizeSet()));
    return out;
}

}  // namespace tb::containerchecks
