#pragma once
// What the controller checks of the container test add-on answer with the
// shop's own values (the fixtures' products 28 and 30, their attributes, the
// categories, the settings and the languages), the same whether the add-on
// reaches the controller in the program or in a scheduled run. AText reads
// one value from the shop.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb::test {

inline QStringList ControllerCheckShopLines(const std::function<QString(const QString&)>& AText)
{
    const auto attribute = [&](int AId) {
        return AText(QStringLiteral("SELECT name FROM oc_attribute_description WHERE "
                                    "attribute_id = %1 AND language_id = 1")
                         .arg(AId));
    };
    const QString name28 = AText(QStringLiteral(
        "SELECT name FROM oc_product_description WHERE product_id = 28 AND language_id = 1"));
    const QString name30 = AText(QStringLiteral(
        "SELECT name FROM oc_product_description WHERE product_id = 30 AND language_id = 1"));
    return {QStringLiteral("ids 28,30"), QStringLiteral("products 3"),
        QStringLiteral("product 28 sku=HTC-1 name=%1 [%2=100mhz]").arg(name28, attribute(3)),
        QStringLiteral("product 30 sku= name=%1 [%2=Four & more] [%3=8gb]")
            .arg(name30, attribute(2), attribute(4)),
        QStringLiteral("product 99999 sku=- name=-"), QStringLiteral("finalize-get 1"),
        QStringLiteral("not-a-number null"),
        QStringLiteral("categories %1 %1")
            .arg(AText(QStringLiteral("SELECT COUNT(*) FROM oc_category"))),
        QStringLiteral("settings 1 phone=%1")
            .arg(AText(QStringLiteral("SELECT value FROM oc_setting WHERE store_id = 0 AND "
                                      "`key` = 'config_telephone'"))),
        QStringLiteral("languages 1"), QStringLiteral("languages-root 0 English"),
        QStringLiteral("advertised products=1 categories=1 languages=0 set=0"),
        QStringLiteral("set-products 0 Set Products is not supported by Tillbay"),
        QStringLiteral("finalize-set 0"), QStringLiteral("error-after-new-get "),
        QStringLiteral("xml-ids 28,30"), QStringLiteral("xml-root-same 1")};
}

}  // namespace tb::test
