/*
 * Ties each entity kind to the name of its XML element and to the class made for it, and builds
 * roots on that table. A root's kind decides the name of added elements and the class that
 * NewNested makes. For XML input the kind is settled first, from the argument or from the element
 * names, and the text is then loaded into a root of that kind.
 */
#include "addondata/DataContainerRoot.h"

#include "addondata/DataContainerEbayOrder.h"
#include "addondata/DataContainerEntities.h"
#include "addondata/DataContainerHooks.h"
#include "addondata/DataContainerOrderBase.h"
#include "addondata/DataContainerProduct.h"

#include <QtCore/QXmlStreamReader>

namespace tb {

namespace {

// An empty name marks a kind without an element of its own.
struct TRootKind {
    const char16_t* ElementName;
    TContainerFactory Make;  // null: a plain container
};

const TRootKind& rootKindOf(TDCEntityDataType AType)
{
    // The position is the enum's number: 13 gives "nn_amazon_order", and 7 gives "nn_status"
    // without a class. A new kind goes in at its own number, since an insertion shifts the rows
    // after it.
    static const TRootKind kinds[kDCEntityDataTypeCount] = {
        {u"", nullptr},
        {u"nn_product", &MakeDataContainer<TDataContainerProduct>},
        {u"nn_category", &MakeDataContainer<TDataContainerCategory>},
        {u"nn_language", &MakeDataContainer<TDataContainerLanguage>},
        {u"nn_currency", &MakeDataContainer<TDataContainerCurrency>},
        {u"", nullptr},
        {u"", nullptr},
        {u"nn_status", nullptr},
        {u"nn_payment", &MakeDataContainer<TDataContainerPayment>},
        {u"nn_shipment", nullptr},
        {u"nn_store_settings", &MakeDataContainer<TDataContainerStoreSettings>},
        {u"nn_ebay_order", &MakeDataContainer<TDataContainerEbayOrder>},
        {u"nn_customer_group", &MakeDataContainer<TDataContainerCustomerGroup>},
        {u"nn_amazon_order", &MakeDataContainer<TDataContainerAmazonOrder>},
    };
    // Numbers outside the table use row 0, so -1 gives an empty name and no class.
    const int index = int(AType);
    return kinds[index >= 0 && index < kDCEntityDataTypeCount ? index : 0];
}

}  // namespace

QString DCElementName(TDCEntityDataType AType)
{
    return QString::fromUtf16(rootKindOf(AType).ElementName);
}

TDCEntityDataType DCEntityDataTypeOfElement(const QString& AName)
{
    for (int i = 1; i < kDCEntityDataTypeCount; ++i) {
        const auto type = TDCEntityDataType(i);
        // Some rows have an empty name; without the first test an empty AName would match one of
        // them.
        if (!AName.isEmpty() && DCElementName(type) == AName)
            return type;
    }
    return TDCEntityDataType::edtNull;
}

TDataContainerBase* TDataContainerRoot::AddElement(TContainerFactory AClass)
{
    // The name comes from the root's kind and the class from the caller. The two have to fit, as
    // NewNested goes by the kind alone.
    const QString name = DCElementName(FDataType);
    if (name.isEmpty()) {
        // Nothing to own it: an element made here would only leak.
        DataContainerHooks().Log(
            QStringLiteral("No element can be added to a root of kind %1").arg(int(FDataType)),
            QStringLiteral("TDataContainerRoot.AddElement"));
        return nullptr;
    }
    std::unique_ptr<TDataContainerBase> element = AClass();
    TDataContainerBase* result = element.get();
    AddValueAsContainer(name, std::move(element));
    return result;
}

// Makes the add and read pair for one class. The cast holds because AddElement returns what this
// very factory made, or null when the root's kind has no element.
#define TB_ROOT_ELEMENT_ACCESSORS(Kind, Class)                                                     \
    Class* TDataContainerRoot::AddElementAs##Kind()                                                \
    {                                                                                              \
        return static_cast<Class*>(AddElement(&MakeDataContainer<Class>));                         \
    }                                                                                              \
    Class* TDataContainerRoot::GetElementIdxAs##Kind(int AIndex)                                   \
    {                                                                                              \
        return TypedAt<Class>(AIndex);                                                             \
    }
TB_ROOT_ELEMENT_ACCESSORS(Product, TDataContainerProduct)
TB_ROOT_ELEMENT_ACCESSORS(Category, TDataContainerCategory)
TB_ROOT_ELEMENT_ACCESSORS(Currency, TDataContainerCurrency)
TB_ROOT_ELEMENT_ACCESSORS(Language, TDataContainerLanguage)
TB_ROOT_ELEMENT_ACCESSORS(StoreSettings, TDataContainerStoreSettings)
TB_ROOT_ELEMENT_ACCESSORS(Payment, TDataContainerPayment)
TB_ROOT_ELEMENT_ACCESSORS(EbayOrder, TDataContainerEbayOrder)
TB_ROOT_ELEMENT_ACCESSORS(AmazonOrder, TDataContainerAmazonOrder)
TB_ROOT_ELEMENT_ACCESSORS(CustomerGroup, TDataContainerCustomerGroup)
#undef TB_ROOT_ELEMENT_ACCESSORS

std::unique_ptr<TDataContainerBase> TDataContainerRoot::NewNested(const QString& AName) const
{
    const TRootKind& kind = rootKindOf(FDataType);
    // A named kind without a class, such as "nn_shipment", goes to the base class just like an
    // unknown name.
    if (kind.Make != nullptr && AName == QString::fromUtf16(kind.ElementName))
        return kind.Make();
    return TTypedDataContainer::NewNested(AName);
}

std::unique_ptr<TDataContainerRoot> TDataContainerRoot::FromXml(
    const QByteArray& AXml, TDCEntityDataType ADataType)
{
    TDCEntityDataType type = ADataType;
    // Walks the start elements until one has a known name: an Envelope holding nn_product gives
    // kind 1. The reader's name() leaves out the prefix, so a prefixed Envelope is skipped too.
    // Malformed XML ends the loop, as atEnd is then true, and the kind can stay edtNull.
    if (type == TDCEntityDataType::edtNull) {
        QXmlStreamReader reader(AXml);
        while (!reader.atEnd() && type == TDCEntityDataType::edtNull)
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != u"Envelope")
                type = DCEntityDataTypeOfElement(reader.name().toString());
    }
    // The kind has to be set before loading, because NewNested reads it to choose the element's
    // class.
    auto root = std::make_unique<TDataContainerRoot>(type);
    root->LoadTypedFromStr(AXml);
    return root;
}

}  // namespace tb
