// The containers add-ons and the program exchange: the typed properties and
// their keys, the lazy nested containers, the language look-ups, the root
// of each kind, the request and result containers and the marketplace
// orders; and the "Envelope" XML text of a product root read back into the
// same typed tree.

#include "addondata/DataContainerEbayOrder.h"
#include "addondata/DataContainerEntities.h"
#include "addondata/DataContainerOrderBase.h"
#include "addondata/DataContainerProduct.h"
#include "addondata/DataContainerRoot.h"
#include "addondata/RequestDataContainer.h"
#include "addondata/ResultSetDataContainer.h"
#include "support/DataContainerFormatsEnvironment.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace tb {
namespace {

using VT = TCustomValueType;

// Returns the stored value itself, so a check can see its type and raw field and not just the
// converted text a getter gives. The pointer is borrowed from the container and is null for an
// absent name; callers that dereference it at once rely on the key having just been set.
const TCustomValue* addonValueNamed(const TDataContainerBase& AContainer, const QString& AName)
{
    const int index = AContainer.IndexByName(AName);
    return index < 0 ? nullptr : &AContainer.Items(index);
}

// The cases share nothing: each builds its own containers, so they can be reordered, added to or
// removed one by one.
TEST(AddonDataContainers, EdgeCasesOfTheContainers)
{
    // The check returns void, which the ASSERT macros need. A failed ASSERT leaves just that
    // lambda, so the cases after it still run.
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a lazy container is made once, under its key",
            [] {
                TDataContainerProduct product;
                // Must be asked before the accessor is called, since the accessor itself makes the
                // container and stores it under this key.
                EXPECT_FALSE(product.ValueExists(QStringLiteral("nn_lang_data")));
                TProductLangDataContainer* first = product.ProductLangData();
                EXPECT_TRUE(product.ValueExists(QStringLiteral("nn_lang_data")));
                EXPECT_EQ(product.ProductLangData(), first);
                // Three look-ups and two accessor calls later there is still one value: the second
                // call found the first one's container.
                EXPECT_EQ(product.Count(), 1);
            }},
        {"a language item per language, found exactly",
            [] {
                TProductLangDataContainer texts;
                TProductLangData* one = texts.AddLanguageContainer(QStringLiteral("1"));
                texts.AddLanguageContainer(QStringLiteral("2"));
                // Adding a language that is there hands back its existing item, so texts already
                // set in it survive and the count stays at 2.
                EXPECT_EQ(texts.AddLanguageContainer(QStringLiteral("1")), one);
                EXPECT_EQ(texts.Count(), 2);
                texts.AddLanguageContainer(QStringLiteral("EN"));
                // The look-up is case-sensitive: "EN" was stored, "en" finds nothing, and the miss
                // gives null and adds no item.
                EXPECT_EQ(texts.GetLanguageContainer(QStringLiteral("en")), nullptr);
                EXPECT_FALSE(texts.IsLanguageContainerExist(QStringLiteral("en")));
                // Positions follow the order of adding and start at 0: "1", "2", "EN", so index 1
                // is language "2".
                EXPECT_EQ(texts.GetLanguageContainerIdx(1)->LangID(), QStringLiteral("2"));
                TCategoryLangDataContainer categoryTexts;
                // The item is filled through the pointer AddLanguageContainer returns and read
                // through a fresh look-up, which shows that both reach the same object.
                categoryTexts.AddLanguageContainer(QStringLiteral("1"))
                    ->SetName(QStringLiteral("x"));
                EXPECT_EQ(categoryTexts.GetLanguageContainer(QStringLiteral("1"))->Name(),
                    QStringLiteral("x"));
            }},
        {"the same picture twice is stored twice",
            [] {
                TProductAdditionalImages images;
                images.AddImageURL(QStringLiteral("a.jpg"));
                // Unlike a language, a picture is not matched against those already there, so
                // callers that want no duplicates must check for themselves.
                images.AddImageURL(QStringLiteral("a.jpg"));
                EXPECT_EQ(images.Count(), 2);
            }},
        {"IDs of languages and customer groups are texts, of currencies and payments integers",
            [] {
                TDataContainerLanguage language;
                // The leading zero is the point: kept as an integer, "07" would come back as "7"
                // and no longer match the shop's ID.
                language.SetID(QStringLiteral("07"));
                TDataContainerCustomerGroup group;
                group.SetID(QStringLiteral("07"));
                TDataContainerCurrency currency;
                currency.SetID(7);
                TDataContainerPayment payment;
                payment.SetID(7);
                EXPECT_EQ(language.ID(), QStringLiteral("07"));
                EXPECT_EQ(group.ID(), QStringLiteral("07"));
                // The stored type is checked here because a getter that converts would hide a
                // value kept as text.
                EXPECT_EQ(addonValueNamed(currency, QStringLiteral("rd_currency_id"))->FValueType,
                    VT::cvtInteger);
                EXPECT_EQ(addonValueNamed(payment, QStringLiteral("rd_payment_id"))->FValueType,
                    VT::cvtInteger);
            }},
        {"an element takes the root's element name, not its class's",
            [] {
                // The kind given to the root decides the name of its elements; the typed Add
                // method decides just the class that is made.
                TDataContainerRoot settings(TDCEntityDataType::edtStoreSettings);
                TDataContainerStoreSettings* element = settings.AddElementAsStoreSettings();
                EXPECT_EQ(settings.Items(0).FName, QStringLiteral("nn_store_settings"));
                // The pointer returned by the Add method is the element in the tree, owned by the
                // root, and not a copy.
                EXPECT_EQ(settings.GetElementIdx(0), element);
                TDataContainerRoot categories(TDCEntityDataType::edtCategories);
                // The factory makes a product on purpose, in a root of categories: the name still
                // comes out as nn_category, so it cannot come from the class.
                categories.AddElement(&MakeDataContainer<TDataContainerProduct>);
                EXPECT_EQ(categories.Items(0).FName, QStringLiteral("nn_category"));
            }},
        {"a kind without an element name makes no element",
            [] {
                // For these kinds both the general and the typed Add method give null and leave
                // the root empty, so a caller must test the result before using it.
                for (const TDCEntityDataType kind : {TDCEntityDataType::edtNull,
                         TDCEntityDataType::edtCustomers, TDCEntityDataType::edtOrders}) {
                    TDataContainerRoot root(kind);
                    EXPECT_EQ(root.AddElement(&MakeDataContainer<TDataContainerProduct>), nullptr);
                    EXPECT_EQ(root.AddElementAsProduct(), nullptr);
                    EXPECT_EQ(root.Count(), 0);
                }
            }},
        {"a date is a double of days since 30 December 1899",
            [] {
                TDataContainerProduct product;
                // The whole part counts days and the fraction is the time of day: 45000 is 15
                // March 2023 and 0.75 of 24 hours is 18:00.
                product.SetModifyDate(45000.75);
                EXPECT_DOUBLE_EQ(product.ModifyDate(), 45000.75);
                // The setter takes a double, yet the value is held as a QDateTime; the getter
                // converts it back.
                EXPECT_EQ(
                    addonValueNamed(product, QStringLiteral("rd_prod_modify_date"))->FDateTime,
                    QDateTime(QDate(2023, 3, 15), QTime(18, 0)));
                // A date never set reads as 0, the same number that 30 December 1899 at midnight
                // has, so ValueExists is the way to tell them apart.
                EXPECT_DOUBLE_EQ(product.CreateDate(), 0);  // absent
            }},
        {"a new product request",
            [] {
                TRequestDataContainerProducts request;
                EXPECT_EQ(request.DataType(), TDCEntityDataType::edtProducts);
                // The data type is held as a text key and not as the number of the enumeration, so
                // the add-on sees "dt_products".
                EXPECT_EQ(request.GetValueAsString(QStringLiteral("key_data_type")),
                    QStringLiteral("dt_products"));
                EXPECT_EQ(request.Fields()->Count(), 0);
                // With no limit set the getter gives -1, which leaves 0 free as a value of its
                // own.
                EXPECT_EQ(request.Limit(), -1);
                EXPECT_EQ(request.ProductFilterType(), TProductFilterType::pftAll);
                // Setting another kind leaves the key of a product request as it was.
                request.SetDataType(TDCEntityDataType::edtEbayOrders);
                EXPECT_EQ(request.GetValueAsString(QStringLiteral("key_data_type")),
                    QStringLiteral("dt_products"));
                // No languages read as an empty text, although the container for them is present
                // afterwards; an empty text therefore does not mean a missing key.
                EXPECT_EQ(request.Languages(), QString());
                EXPECT_NE(request.GetValueAsContainer(QStringLiteral("key_requested_languages")),
                    nullptr);
                request.SetLanguages(QStringLiteral("1,2"));
                EXPECT_EQ(request.Languages(), QStringLiteral("1,2"));
            }},
        {"requested fields as a comma text",
            [] {
                TRequestDataContainerBase request;
                request.SetRequestData(QStringLiteral("rd_prod_id,rd_prod_sku"));
                // A second call adds to the fields and does not replace them: two from the first
                // text and one from this make three, in the order they were given.
                request.SetRequestData(QStringLiteral("rd_prod_name"));
                EXPECT_EQ(request.Fields()->Count(), 3);
                EXPECT_EQ(
                    request.RequestData(), QStringLiteral("rd_prod_id,rd_prod_sku,rd_prod_name"));
                TRequestDataContainerBase words;
                // A space separates fields just as a comma does, so a name with a space in it has
                // to be quoted in this text.
                words.SetRequestData(QStringLiteral("two words"));
                EXPECT_EQ(words.Fields()->Count(), 2);
                TRequestDataContainerBase quoted;
                // AddCustomField takes its argument as one name and does not split it. Writing the
                // list then wraps the name in quotes and doubles each quote inside: a "b",c
                // becomes "a ""b"",c".
                quoted.AddCustomField(QStringLiteral("a \"b\",c"));
                EXPECT_EQ(quoted.RequestData(), QStringLiteral("\"a \"\"b\"\",c\""));
                TRequestDataContainerBase back;
                // Reading the quoted text back must give the one original name; without the quotes
                // it would split at the space and at the comma.
                back.SetRequestData(quoted.RequestData());
                EXPECT_TRUE(back.FieldExist(QStringLiteral("a \"b\",c")));
                TRequestDataContainerProducts all;
                all.AddAllBaseFields();
                // The count is fixed here, so a base field added to or dropped from the product
                // request has to be changed in this number too.
                EXPECT_EQ(all.Fields()->Count(), 30);
                EXPECT_TRUE(all.ProductFieldExist(TRequestProdData::rpdVariations));
            }},
        {"a category request stores its filter type when read",
            [] {
                TRequestDataContainerCategories request;
                EXPECT_FALSE(request.ValueExists(QStringLiteral("key_filter_type")));
                // This getter writes: the key is absent before the call and holds "ft_all" after
                // it. Reading a request can thus change what is sent, and the order of these three
                // checks matters.
                EXPECT_EQ(request.CategoryFilterType(), TCategoryFilterType::cftAll);
                EXPECT_EQ(request.GetValueAsString(QStringLiteral("key_filter_type")),
                    QStringLiteral("ft_all"));
                request.AddAllBaseFields();
                EXPECT_EQ(request.Fields()->Count(), 11);
                EXPECT_TRUE(request.FieldExist(QStringLiteral("rd_cat_lang_id")));
            }},
        {"a result keeps its status as the ordinal",
            [] {
                TResultSetDataContainer results;
                TResultItem* item = results.AddResult(
                    QStringLiteral("5"), TResultStatus::rsError, QStringLiteral("m"));
                const TCustomValue* status = addonValueNamed(*item, QStringLiteral("ResultStatus"));
                ASSERT_NE(status, nullptr);
                EXPECT_EQ(status->FValueType, VT::cvtInteger);
                // The ordinal of rsError is 6. Putting a new status before it would shift the
                // number and change the meaning of results already exchanged.
                EXPECT_EQ(status->FInteger, 6);
                EXPECT_EQ(results.ResultItem(0)->ResultStatus(), TResultStatus::rsError);
                // Here the default is given without being stored: after the read the key is still
                // absent, the opposite of the category request's filter type.
                TResultItem fresh;
                EXPECT_EQ(fresh.ResultStatus(), TResultStatus::rsNone);
                EXPECT_FALSE(fresh.ValueExists(QStringLiteral("ResultStatus")));
            }},
        {"an eBay order's rows and address are made once, a second address replaces",
            [] {
                TDataContainerEbayOrder order;
                order.OrderItems();
                order.OrderItems();
                // The values are counted by walking the whole order, because a look-up by name
                // would stop at one match and not show a duplicate.
                int rows = 0;
                for (int i = 0; i < order.Count(); ++i)
                    rows += order.Items(i).FName == u"OrderItems" ? 1 : 0;
                EXPECT_EQ(rows, 1);
                order.SetShippingAddress(std::make_unique<TShippingAddress>());
                auto second = std::make_unique<TShippingAddress>();
                // The raw pointer is taken before the move, since the unique_ptr is empty
                // afterwards. It stays valid because the order now owns the address, and it tells
                // the second address from the first.
                TShippingAddress* kept = second.get();
                order.SetShippingAddress(std::move(second));
                int addresses = 0;
                for (int i = 0; i < order.Count(); ++i)
                    addresses += order.Items(i).FName == u"ShippingAddress" ? 1 : 0;
                EXPECT_EQ(addresses, 1);
                EXPECT_EQ(order.ShippingAddress(), kept);
                TOrderItem* row = order.OrderItems()->AddOrderItem();
                // A row's variation is not made on demand: it is null until one is set, so callers
                // must test it. The specifics of a variation, in contrast, are there at the first
                // call.
                EXPECT_EQ(row->Variation(), nullptr);
                row->SetVariation(std::make_unique<TOrderItemVariation>());
                EXPECT_NE(row->Variation()->Specifics(), nullptr);
            }},
        {"pretty-printed XML: the indent of a nested container is no value, a text keeps it",
            [] {
                TDataContainerEbayOrder order;
                // The line break and spaces between the OrderItems tags are layout and must not
                // become a value in it, hence the count of 0. The spaces around b1 belong to a
                // text value, so they are kept.
                order.LoadTypedFromStr(
                    "<?xml version=\"1.0\"?>\n<Envelope>\n  <OrderItems>\n  </OrderItems>\n"
                    "  <ShippingAddress>\n  </ShippingAddress>\n  <BuyerUserID> b1 "
                    "</BuyerUserID>\n</Envelope>\n");
                ASSERT_NE(order.OrderItems(), nullptr);
                EXPECT_EQ(order.OrderItems()->Count(), 0);
                ASSERT_NE(order.ShippingAddress(), nullptr);
                EXPECT_EQ(order.ShippingAddress()->Count(), 0);
                EXPECT_EQ(order.BuyerUserID(), QStringLiteral(" b1 "));
            }},
        {"an Amazon order keeps rows under Items, each under OrderItem",
            [] {
                TDataContainerAmazonOrder order;
                TDcAmazonOrderItem* row = order.OrderItems()->AddOrderItem();
                row->SetTaxAmount(2.5);
                // The accessor's name and the key differ: OrderItems() stores its container under
                // "Items", and each row in it is named "OrderItem".
                EXPECT_TRUE(order.ValueExists(QStringLiteral("Items")));
                EXPECT_EQ(order.OrderItems()->Items(0).FName, QStringLiteral("OrderItem"));
                EXPECT_DOUBLE_EQ(order.OrderItems()->OrderItem(0)->TaxAmount(), 2.5);
                TDcAmazonShippingAddress* address = order.ShippingAddress();
                // Country and company are set together and read back together, so two accessors
                // sharing one key by mistake would show up.
                address->SetCountryName(QStringLiteral("Spain"));
                address->SetCompanyName(QStringLiteral("Acme"));
                EXPECT_EQ(address->CountryName(), QStringLiteral("Spain"));
                EXPECT_EQ(address->CompanyName(), QStringLiteral("Acme"));
                // Checked when compiling: the shared order classes cannot be created themselves,
                // just the marketplace classes derived from them.
                static_assert(std::is_abstract_v<TDcOrder> && std::is_abstract_v<TDcOrderItems>);
            }},
    };
    for (const Case& c : cases) {
        // Puts the case's description into each failure message raised inside its lambda, which
        // otherwise would give just a line number.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// Two products with texts, pictures, attributes and a variation.
void fillAddonProductRoot(TDataContainerRoot& ARoot)
{
    // The numbers follow from n: the first product has ID 28, price 12.5 and is enabled; the
    // second has ID 29, price 25 and is disabled. The checks of the round trip rely on them.
    for (int n = 1; n <= 2; ++n) {
        TDataContainerProduct* product = ARoot.AddElementAsProduct();
        product->SetID(27 + n);
        // The angle brackets, ampersand and quotes have a meaning in XML, so this text survives
        // just if the writer escapes it.
        product->SetSKU(QStringLiteral("SKU <%1> & 'x'").arg(n));
        product->SetPrice(12.5 * n);
        product->SetEnabled(n == 1);
        // Zero is a value and not an absence: the key must be written and come back with its type.
        product->SetQuantity(0);
        product->SetModifyDate(45000.5);
        TProductLangData* texts =
            product->ProductLangData()->AddLanguageContainer(QStringLiteral("1"));
        texts->SetName(QStringLiteral("Product %1").arg(n));
        texts->SetDescription(QString());
        product->AdditionalImages()->AddImageURL(QStringLiteral("a.jpg"));
        product->AdditionalImages()->AddImageURL(QStringLiteral("a.jpg"));
        // A space cannot stand in an XML element name, so this key tests that an attribute's name
        // is carried through the text unharmed.
        product->ProductAttributes()->SetValueAsString(
            QStringLiteral("Clock speed"), QStringLiteral("100mhz"));
        TProductVariation* variation = product->ProductVariations()->AddVariation();
        variation->SetSKU(QStringLiteral("V%1").arg(n));
        variation->SetPrice(3.25);
        variation->Specifics()->SetValueAsString(QStringLiteral("Colour"), QStringLiteral("Red"));
    }
}

// The names, value types and values of a tree, depth first, in order.
void describeAddonTree(
    const TDataContainerBase& AContainer, QStringList& AOut, const QString& APath)
{
    // Children are visited in stored order and each container's line comes before its contents.
    // Products share one path, /nn_product, so it is the order of the lines that keeps them apart.
    for (int i = 0; i < AContainer.Count(); ++i) {
        const TCustomValue& v = AContainer.Items(i);
        const QString path = APath + u'/' + v.FName;
        if (v.FValueType == VT::cvtContainer) {
            AOut << path;
            describeAddonTree(*v.FContainer, AOut, path);
        } else {
            // A line holds path, type number and text, so an integer 28 that came back as the text
            // "28" still makes the lists differ.
            AOut << QStringLiteral("%1 %2 %3")
                        .arg(path)
                        .arg(int(v.FValueType))
                        .arg(AContainer.GetValueAsString(v.FName));
        }
    }
}

TEST(AddonDataContainers, ProductRootThroughEnvelopeXmlKeepsKeysTypesAndOrder)
{
    TDataContainerRoot root(TDCEntityDataType::edtProducts);
    fillAddonProductRoot(root);
    const QByteArray xml = root.SaveToStr();
    // Pins the start of the text: the product stands directly under the envelope with no layout
    // between the tags, and its ID is 27 + 1.
    EXPECT_TRUE(xml.contains("<Envelope><nn_product><rd_prod_id>28</rd_prod_id>"))
        << xml.constData();

    // The kind is not passed in: FromXml has to work it out from the text, and the next check sees
    // that it found products. The caller owns the new root.
    const std::unique_ptr<TDataContainerRoot> back = TDataContainerRoot::FromXml(xml);
    EXPECT_EQ(back->DataType(), TDCEntityDataType::edtProducts);
    // Comparing the two lists covers names, types, values, order and missing or extra entries in
    // one check.
    QStringList expected;
    QStringList actual;
    describeAddonTree(root, expected, QString());
    describeAddonTree(*back, actual, QString());
    // The empty description comes back an empty text too: the key is typed.
    EXPECT_EQ(actual, expected);

    // Index 1 is the product made with n = 2, hence 12.5 * 2 = 25 and not enabled.
    TDataContainerProduct* second = back->GetElementIdxAsProduct(1);
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->Price(), 25.0);
    EXPECT_FALSE(second->Enabled());
    EXPECT_EQ(second->ProductLangData()->GetLanguageContainer(QStringLiteral("1"))->Name(),
        QStringLiteral("Product 2"));
    // Both pictures have the same address, and reading must not merge them.
    EXPECT_EQ(second->AdditionalImages()->Count(), 2);
    EXPECT_EQ(second->ProductVariations()->Variation(0)->Specifics()->GetValueAsString(
                  QStringLiteral("Colour")),
        QStringLiteral("Red"));
    // Written again, the text is the same.
    EXPECT_EQ(back->SaveToStr(), xml);

    // A copy (which keeps plain nested containers) reads through the same
    // accessors.
    TDataContainerRoot copy(TDCEntityDataType::edtProducts);
    copy.Assign(&root);
    EXPECT_EQ(copy.GetElementIdxAsProduct(0)->ProductVariations()->Variation(0)->SKU(),
        QStringLiteral("V1"));
}

}  // namespace
}  // namespace tb
