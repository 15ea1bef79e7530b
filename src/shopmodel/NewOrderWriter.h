#pragma once
// The writers of new shop orders and of the rows that come with them, as
// the point of sale and the marketplace orders write them: TNewOrderWriter
// puts an order row, its lines (with their options), totals and the status
// with its history row in through the order edit model (ids are the
// server's, stock is taken relatively once every row is in, and what was
// written goes again when a statement fails); TShopRowWriter writes one new
// row of a shop table with the shop's empty values for every column it
// requires.
// Thread: main thread.

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"
#include "model/ModelEditBase.h"
#include "platform/mysql/MySqlConnection.h"
#include "shopmodel/OldModelSupport.h"
#include "shopmodel/OrderEditModel.h"
#include "shopmodel/ProductOptionsInfo.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <utility>

namespace tb {

// The order edit model's statements in the order a new order needs: the
// order row (with the columns the shop requires) first, each line with its
// own server id followed by its options, the totals, the status last, the
// stock only once all of it is in.
class TNewOrderWriter : public TModelEditOrder {
public:
    using TModelEditOrder::TModelEditOrder;

    struct TLine {
        QList<std::pair<QString, QVariant>> Columns;
        int ProductId = 0;
        int Quantity = 0;
        bool Subtract = true;  // the product's stock is taken
        TOcProductOptionsInfo* Options = nullptr;
    };
    struct TSale {
        QList<TObjectInfo> Order;
        QList<TLine> Lines;
        QList<QList<std::pair<QString, QVariant>>> Totals;
        int OrderStatusId = 0;
        QString HistoryComment;
    };

    // The method name of the log lines about stock that was not taken.
    void SetLogTag(const QString& ATag) { FLogTag = ATag; }

    // The new order's id; 0 when nothing was kept (Errors() says why).
    int Write(const TSale& ASale, QStringList& AStockErrors)
    {
        ClearErrors();
        SetIsNew(true);
        SetIDField(QStringLiteral("order_id"));
        SetCurrentID(0);
        QList<TObjectInfo> order = ASale.Order;
        PrepareChanges(order);
        BeforePostChanges(true);
        if (!RunUntilFailure(GetTableSQL(GetMainTable(), order)) || !TakeNewRecordId())
            return 0;
        const QStringList tables{GetMainTable(), QStringLiteral("order_product"),
            QStringLiteral("order_option"), QStringLiteral("order_total"),
            QStringLiteral("order_history")};
        QList<TObjectInfo> optionStock;
        const auto fail = [&] {
            RemoveNewOrder(tables);
            SetCurrentID(0);
            return 0;
        };
        for (const TLine& line : ASale.Lines) {
            if (!RunUntilFailure({Insert(QStringLiteral("order_product"), line.Columns)}))
                return fail();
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
                for (const TObjectInfo& change : options.Changes) {
                    if (change.Table == QStringLiteral("order_option"))
                        statements.append(Insert(change.Table, Pairs(change.NewValue)));
                    else
                        optionStock.append(change);
                }
                if (!RunUntilFailure(statements))
                    return fail();
            }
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
        if (!RunUntilFailure(
                {QStringLiteral("UPDATE %1 SET order_status_id = %2 WHERE order_id = %3")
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

private:
    // The flat name/value list of a change record as column values.
    static QList<std::pair<QString, QVariant>> Pairs(const QString& AValue)
    {
        const QStringList items = TObjectInfoOperator::ConvertValueToArray(AValue);
        QList<std::pair<QString, QVariant>> result;
        for (qsizetype i = 0; i + 1 < items.size(); i += 2)
            result.append({items.at(i), items.at(i + 1)});
        return result;
    }

    // A row of the order (its id added) with every column given, so that a
    // strict session finds none missing.
    QString Insert(const QString& ATable, const QList<std::pair<QString, QVariant>>& AColumns)
    {
        TInsertSQLBuilder b(ATable, ci().Prefix().trimmed(), Renderer());
        for (const auto& [name, value] : AColumns)
            if (name != QStringLiteral("order_id"))
                b.AddFieldAsValue(name, value);
        b.AddFieldAsValue(QStringLiteral("order_id"), CurrentID());
        return b.ToString();
    }

    QString FLogTag = QStringLiteral("TPosSaleModel.CreateOrder");
};

// One new row of a shop table with the values given and the shop's empty
// values for every other column it requires.
class TShopRowWriter : public TModelEditBase {
public:
    TShopRowWriter(QObject* AOwner, QString ATable)
        : TModelEditBase(AOwner), FTable(std::move(ATable))
    {
    }
    // The new row's id; 0 when the server refused it (Errors() says why).
    int Insert(const QList<std::pair<QString, QVariant>>& AColumns)
    {
        ClearErrors();
        TInsertSQLBuilder b(FTable, ci().Prefix().trimmed(), Renderer());
        QStringList written;
        for (const auto& [name, value] : AColumns) {
            b.AddFieldAsValue(name, value);
            written.append(name);
        }
        OldFillRequiredColumns(b, ci(), SQLProcessor(), FTable, written,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!Run({b.ToString()}) || !TakeNewRecordId())
            return 0;
        return CurrentID();
    }
    // Runs one statement of this table's; false when it failed.
    bool Execute(const QString& ASql) { return Run({ASql}); }
    QString Table() const { return FullTable(FTable); }

protected:
    QString GetMainTable() const override { return FTable; }

private:
    QString FTable;
};

// A customer written at the counter or for a marketplace order, as typed.
struct TNewShopCustomer {
    QString Firstname;
    QString Lastname;
    QString Email;
    QString Telephone;
    int CustomerGroupId = 0;  // 0: the shop's default group
    // Further columns, each unless the defaults name it already.
    QList<std::pair<QString, QVariant>> Values;
};

// Writes the customer row through AWriter (a writer of the table
// "customer") as the shop's admin form does: texts escaped, the default
// group unless told, approved unless the group needs approval, a random
// password nobody knows, the shop's empty values for the rest. The new id;
// 0 when the server refused it (AWriter's Errors() say why).
int InsertShopCustomer(TShopRowWriter& AWriter, const TNewShopCustomer& ACustomer);

}  // namespace tb
