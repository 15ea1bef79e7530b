#include "shopmodel/NewOrderWriter.h"

#include "model/ShopText.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <algorithm>

namespace tb {

int InsertShopCustomer(TShopRowWriter& AWriter, const TNewShopCustomer& ACustomer)
{
    TOCConnectionInfo& shop = AWriter.ci();
    TOCCartSettings settings(&AWriter);
    QList<std::pair<QString, QVariant>> columns = NewCustomerDefaults(shop, settings);
    if (ACustomer.CustomerGroupId > 0) {
        columns.removeIf(
            [&shop](const auto& A) { return A.first == shop.fnCustomer_CustomerGroupId(); });
        columns.append({shop.fnCustomer_CustomerGroupId(), ACustomer.CustomerGroupId});
        // The approval follows the group chosen.
        for (auto& column : columns)
            if (column.first == shop.fnCustomer_Approved())
                column.second =
                    CustomerGroupNeedsApproval(shop, settings, ACustomer.CustomerGroupId) ? 0 : 1;
    }
    for (const auto& column : ACustomer.Values)
        if (std::none_of(columns.cbegin(), columns.cend(),
                [&column](const auto& A) { return A.first == column.first; }))
            columns.append(column);
    // Nobody knows the password: the customer sets one through the
    // storefront's password reset.
    const QString salt = NewCustomerPasswordSalt();
    columns << std::pair<QString, QVariant>{QStringLiteral("firstname"),
        EscapeShopText(ACustomer.Firstname.trimmed())}
            << std::pair<QString, QVariant>{QStringLiteral("lastname"),
                   EscapeShopText(ACustomer.Lastname.trimmed())}
            << std::pair<QString, QVariant>{QStringLiteral("email"),
                   EscapeShopText(ACustomer.Email.trimmed())}
            << std::pair<QString, QVariant>{QStringLiteral("telephone"),
                   EscapeShopText(ACustomer.Telephone.trimmed())}
            << std::pair<QString, QVariant>{QStringLiteral("custom_field"), QStringLiteral("[]")}
            << std::pair<QString, QVariant>{QStringLiteral("salt"), salt}
            << std::pair<QString, QVariant>{QStringLiteral("password"),
                   CustomerPasswordHash(
                       NewCustomerPasswordSalt() + NewCustomerPasswordSalt(), salt)}
            << std::pair<QString, QVariant>{QStringLiteral("date_added"),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    return AWriter.Insert(columns);
}

}  // namespace tb
