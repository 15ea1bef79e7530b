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

#include "model/ModelEditBase.h"
#include "shopmodel/OrderEditModel.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <utility>

namespace tb {

class TOcProductOptionsInfo;

// The currency a new order is written in. The shop keeps amounts in its
// default currency; an order shows them multiplied by its currency's value.
struct TNewOrderCurrency {
    int Id = 0;
    QString Code;
    QString ValueText = QStringLiteral("1");  // as the currency table holds it
    double Value = 1;
    QString SymbolLeft;
    QString SymbolRight;

    // A stored amount as the order shows it ("£6.13"): the text 1.5 keeps
    // in its total rows.
    QString Text(double AStoredAmount) const;
};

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
    int Write(const TSale& ASale, QStringList& AStockErrors);

private:
    // The flat name/value list of a change record as column values.
    static QList<std::pair<QString, QVariant>> Pairs(const QString& AValue);
    // A row of the order (its id added) with every column given, so that a
    // strict session finds none missing.
    QString Insert(const QString& ATable, const QList<std::pair<QString, QVariant>>& AColumns);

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
    int Insert(const QList<std::pair<QString, QVariant>>& AColumns);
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
