// Built as an add-on is: with Qt Core's include path and the add-on data
// containers' own headers alone (copied out of the source tree, so that no
// other header of the program can be reached), linked against the shared
// container library. It then uses the containers without the program's
// hooks: numbers in the C locale, the XML text read back, a refused element
// and a malformed text caught as a standard exception.

#include "addondata/DataContainerProduct.h"
#include "addondata/DataContainerRoot.h"
#include "addondata/RequestDataContainer.h"

#include <QtCore/QDateTime>

#include <cstdio>
#include <stdexcept>

namespace tb {
namespace {

int failures = 0;

void check(bool AOk, const char* AWhat)
{
    if (!AOk) {
        std::fprintf(stderr, "failed: %s\n", AWhat);
        ++failures;
    }
}

void run()
{
    TDataContainerRoot root(TDCEntityDataType::edtProducts);
    TDataContainerProduct* product = root.AddElementAsProduct();
    check(product != nullptr, "a product element is added");
    if (product == nullptr)
        return;
    product->SetSKU(QStringLiteral("A-1"));
    product->SetPrice(12.5);
    product->SetQuantity(3);
    product->SetSpecialPriceStartDate(DaysOfDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 5))));
    product->ProductLangData()->AddLanguageContainer(QStringLiteral("1"));

    const QByteArray xml = root.SaveToStr();
    check(xml.contains("<rd_prod_price>12.5</rd_prod_price>"), "a float is written with a '.'");
    check(xml.contains("2024-02-29 13:05:00"), "a date-time is written in the plain form");

    const std::unique_ptr<TDataContainerRoot> back = TDataContainerRoot::FromXml(xml);
    check(back && back->DataType() == TDCEntityDataType::edtProducts, "the kind reads back");
    TDataContainerProduct* read = back ? back->GetElementIdxAsProduct(0) : nullptr;
    check(read != nullptr, "the product reads back");
    if (read != nullptr) {
        check(read->SKU() == QStringLiteral("A-1"), "the SKU reads back");
        check(read->Price() == 12.5, "the price reads back as a number");
        check(read->Quantity() == 3, "the quantity reads back as a number");
        check(DateTimeOfDays(read->SpecialPriceStartDate())
                == QDateTime(QDate(2024, 2, 29), QTime(13, 5)),
            "the date-time reads back");
        check(read->ProductLangData()->IsLanguageContainerExist(QStringLiteral("1")),
            "the language item reads back");
    }

    TDataContainerRoot customers(TDCEntityDataType::edtCustomers);
    check(customers.AddElementAsProduct() == nullptr && customers.Count() == 0,
        "a kind without an element name gets none");

    TRequestDataContainerBase request;
    request.SetRequestData(QStringLiteral("rpdSKU,rpdName"));
    check(request.RequestData() == QStringLiteral("rpdSKU,rpdName"),
        "the requested fields read back");

    bool caught = false;
    try {
        TDataContainerBase broken;
        broken.LoadFromStr("<a><b></a>");
    } catch (const std::runtime_error&) {
        caught = true;
    }
    check(caught, "a malformed text is a standard exception");
}

}  // namespace
}  // namespace tb

int main()
{
    tb::run();
    if (tb::failures == 0)
        std::puts("add-on data containers alone: ok");
    return tb::failures == 0 ? 0 : 1;
}
