/*
 * Writes a sale to the shop as a chain of inserts in which each step needs the ids of the one
 * before. The order row yields the order id, each line yields the line id for its options, and
 * totals and status follow. A failure on the way removes the rows written so far, while stock is
 * touched only after the last insert and its errors do not undo the order. The other writer
 * inserts single rows of one table, and the customer function prepares its columns for it.
 */
#include "shopmodel/NewOrderWriter.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "shopmodel/OldModelSupport.h"
#include "shopmodel/ProductOptionsInfo.h"

#include <QtCore/QDateTime>

#include <algorithm>

namespace tb {

// The stored amount is converted before rounding to two decimals: 5 at a value of 1.226 gives
// 6.13, set between the two symbols.
QString TNewOrderCurrency::Text(double AStoredAmount) const
{
    return SymbolLeft + QString::number(AStoredAmount * Value, 'f', 2) + SymbolRight;
}

// Returns 0 after a failed insert or status update. Failed stock changes come back in AStockErrors
// beside a valid order id, so callers have to look at both.
int TNewOrderWriter::Write(const TSale& ASale, QStringList& AStockErrors)
{
    ClearErrors();
    SetIsNew(true);
    SetIDField(QStringLiteral("order_id"));
    SetCurrentID(0);
    // The preparation works on a copy, because ASale is const and PrepareChanges gets a list it
    // may alter.
    QList<TObjectInfo> order = ASale.Order;
    PrepareChanges(order);
    BeforePostChanges(true);
    if (!RunUntilFailure(GetTableSQL(GetMainTable(), order)) || !TakeNewRecordId())
        return 0;
    // These are the tables the failure path clears. A further table written here for the order
    // belongs in this list too.
    const QStringList tables{GetMainTable(), QStringLiteral("order_product"),
        QStringLiteral("order_option"), QStringLiteral("order_total"),
        QStringLiteral("order_history")};
    QList<TObjectInfo> optionStock;
    // The removal needs the current id, so the id is reset only afterwards.
    const auto fail = [&] {
        RemoveNewOrder(tables);
        SetCurrentID(0);
        return 0;
    };
    for (const TLine& line : ASale.Lines) {
        if (!RunUntilFailure({Insert(QStringLiteral("order_product"), line.Columns)}))
            return fail();
        // The id must be read before the connection runs another insert, since the server reports
        // only the latest one.
        TTbConnection* c = TDataOperator::GetConnection();
        const int lineId = c ? static_cast<int>(c->Connection().lastInsertId()) : 0;
        if (lineId <= 0) {
            AddError(QStringLiteral("The server gave the order line no id"));
            return fail();
        }
        if (line.Options) {
            TPostInfo options;
            line.Options->AddPostInfo(lineId, line.Quantity, options);
            QStringList statements;
            // Option rows are inserted now, as they belong to the order. Every other change
            // concerns stock and waits until the order is complete.
            for (const TObjectInfo& change : options.Changes) {
                if (change.Table == QStringLiteral("order_option"))
                    statements.append(Insert(change.Table, Pairs(change.NewValue)));
                else
                    optionStock.append(change);
            }
            if (!RunUntilFailure(statements))
                return fail();
        }
        // The quantity is only noted here; PostProductQuantityChanges writes it at the end. A line
        // of 3 pieces notes -3.
        if (line.Subtract)
            AddProductQuantity(line.ProductId, -line.Quantity);
    }
    for (const auto& total : ASale.Totals)
        if (!RunUntilFailure({Insert(QStringLiteral("order_total"), total)}))
            return fail();
    // The status last, with the history row the shop adds when it sets
    // one: until then the shop's admin does not list the order.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Status and history go in one batch, and a failure of either removes the order like a failure
    // before them.
    if (!RunUntilFailure({QStringLiteral("UPDATE %1 SET order_status_id = %2 WHERE order_id = %3")
                              .arg(FullTable(GetMainTable()))
                              .arg(ASale.OrderStatusId)
                              .arg(CurrentID()),
            Insert(QStringLiteral("order_history"),
                {{QStringLiteral("order_status_id"), ASale.OrderStatusId},
                    {QStringLiteral("notify"), 0},
                    {QStringLiteral("comment"), ASale.HistoryComment},
                    {QStringLiteral("date_added"), now}})}))
        return fail();
    // The order stands; stock is relative, so a sale the storefront made
    // meanwhile stays counted.
    const qsizetype kept = Errors().size();
    if (!optionStock.isEmpty())
        Run(GetTableSQL(QStringLiteral("product_option_value"), optionStock));
    PostProductQuantityChanges();
    AStockErrors = Errors().mid(kept);
    for (const QString& error : AStockErrors)
        LogStr(QStringLiteral("Order %1: %2").arg(CurrentID()).arg(error), FLogTag);
    return CurrentID();
}

// Takes items two by two as name and value. Five items give two pairs, and the fifth, having no
// partner, is dropped.
QList<std::pair<QString, QVariant>> TNewOrderWriter::Pairs(const QString& AValue)
{
    const QStringList items = TObjectInfoOperator::ConvertValueToArray(AValue);
    QList<std::pair<QString, QVariant>> result;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        result.append({items.at(i), items.at(i + 1)});
    return result;
}

QString TNewOrderWriter::Insert(
    const QString& ATable, const QList<std::pair<QString, QVariant>>& AColumns)
{
    TInsertSQLBuilder b(ATable, ci().Prefix().trimmed(), Renderer());
    // An order_id among the given columns is skipped, so the column appears once and always holds
    // the id of the order being written.
    for (const auto& [name, value] : AColumns)
        if (name != QStringLiteral("order_id"))
            b.AddFieldAsValue(name, value);
    b.AddFieldAsValue(QStringLiteral("order_id"), CurrentID());
    return b.ToString();
}

int TShopRowWriter::Insert(const QList<std::pair<QString, QVariant>>& AColumns)
{
    ClearErrors();
    TInsertSQLBuilder b(FTable, ci().Prefix().trimmed(), Renderer());
    // The names already given are collected so that the filler for required columns can tell which
    // ones are supplied.
    QStringList written;
    for (const auto& [name, value] : AColumns) {
        b.AddFieldAsValue(name, value);
        written.append(name);
    }
    OldFillRequiredColumns(b, ci(), SQLProcessor(), FTable, written,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // A row counts as written only when the statement ran and a new id was obtained.
    if (!Run({b.ToString()}) || !TakeNewRecordId())
        return 0;
    return CurrentID();
}

// Columns are gathered by precedence: the shop's defaults, then the chosen group, then the
// caller's extra values, then the typed texts and password. The extra values never replace a
// default.
int InsertShopCustomer(TShopRowWriter& AWriter, const TNewShopCustomer& ACustomer)
{
    TOCConnectionInfo& shop = AWriter.ci();
    TOCCartSettings settings(&AWriter);
    QList<std::pair<QString, QVariant>> columns = NewCustomerDefaults(shop, settings);
    if (ACustomer.CustomerGroupId > 0) {
        // The default group is taken out before the chosen one is added, since a column may stand
        // only once in the insert.
        columns.removeIf(
            [&shop](const auto& A) { return A.first == shop.fnCustomer_CustomerGroupId(); });
        columns.append({shop.fnCustomer_CustomerGroupId(), ACustomer.CustomerGroupId});
        // The approval follows the group chosen.
        for (auto& column : columns)
            if (column.first == shop.fnCustomer_Approved())
                column.second =
                    CustomerGroupNeedsApproval(shop, settings, ACustomer.CustomerGroupId) ? 0 : 1;
    }
    // The search runs over the growing list, so of two extra values with the same name the first
    // one is kept.
    for (const auto& column : ACustomer.Values)
        if (std::none_of(columns.cbegin(), columns.cend(),
                [&column](const auto& A) { return A.first == column.first; }))
            columns.append(column);
    // Nobody knows the password: the customer sets one through the
    // storefront's password reset.
    const QString salt = NewCustomerPasswordSalt();
    // The same salt goes into the hash and into its own column, because the hash can be checked
    // only with it. The password itself is made of two further generated values and is not stored.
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
