#pragma once
// TModelEditOrder: writes an edited order (the change records of the order
// list model) into the shop's order tables, deletes orders with the rows
// the shop removes with them, and keeps product stock in step with the
// order lines.
//
// Stock is changed only by relative statements (quantity = quantity + n),
// so a sale the storefront makes meanwhile is never undone; the amounts
// are collected from the order lines while their statements run and are
// written after the order's rows, each only for a line statement that ran.
//
// The order tables have no transactions (MyISAM): a new order's rows that
// were written are removed again when a later statement fails (CurrentID()
// is 0 then: no order was made), and an existing order's own row is
// written last, so a failed post never leaves an order that looks saved.
// Order and product ids reach the SQL only as integers.
// Thread: main thread.

#include "model/ChangesManager.h"
#include "model/ModelEditBase.h"
#include "shopmodel/OrderTypes.h"
#include "shopmodel/ShopTaxRules.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// One product's stock change: Value is added to the product's quantity
// (negative takes stock away).
struct TProductQuantity {
    int ID = 0;
    int Value = 0;
};

class TModelEditOrder : public TModelEditBase {
public:
    explicit TModelEditOrder(QObject* AOwner = nullptr);
    ~TModelEditOrder() override;

    // The collected stock changes, one entry per product id, in order of
    // first appearance.
    const QList<TProductQuantity>& ProductQuantity() const { return FProductQuantity; }
    // Adds AValue to the entry of the product (a new entry at the end).
    void AddProductQuantity(int AId, int AValue);
    // Writes the collected stock changes, one UPDATE per product, announces
    // the stock change when there was any, and empties the list. False when
    // a statement failed (noted in Errors()); the others still run.
    bool PostProductQuantityChanges();
    // Replaces the list by the pairs "id=amount" of a comma text (the form
    // the order model's product count gives): an id that is no number
    // becomes -1 (it changes no product), an amount that is no number 0; a
    // blank text empties the list.
    void SetProductQuantityChanges(const QString& ACommaText);
    // Adds the stock effect of the order_product change records: a new line
    // takes its quantity from stock, a deleted line gives its quantity back,
    // a changed quantity takes the difference, and a line moved to another
    // product gives the old quantity back to the old product and takes the
    // new quantity from the new one. An error is logged and swallowed.
    void GetProductQuantityChanges(const QList<TObjectInfo>& AChanges);

    // Deletes the orders (in chunks of kDeleteChunkSize ids) with every row
    // the shop removes with an order. With AReturnStock each chunk gives the
    // quantities of its lines back to stock once its lines are deleted. A
    // chunk stops at its first failing statement, gives nothing back, and
    // the next chunk still runs. False when a chunk failed; Errors() names
    // its orders and the server's message.
    bool DeleteOrders(const QList<int>& AIds, bool AReturnStock);
    // The same without stock: the list stays as it is. Stock pairs set
    // beforehand (SetProductQuantityChanges) and posted after cannot tell
    // which orders' deletes ran: DeleteOrders can.
    bool Delete(const QList<int>& AIds);

protected:
    QString GetMainTable() const override { return QStringLiteral("order"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    // The delete statements of one chunk, in the order they run: the rows
    // the shop removes with an order, then the lines, the order rows last.
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
    // Prices and totals of the lines with "." as the decimal separator.
    QString ConvertFieldValue(
        const QString& ATable, const QString& AField, const QString& AValue) override;
    // The shipping cost is no column of the order.
    bool IsFieldToPost(const TObjectInfo& AChange) override;
    // The order's money columns with "." as the decimal separator.
    void PrepareChanges(QList<TObjectInfo>& AChanges) override;
    // The timestamps, and for a new order every column the shop requires.
    void BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew) override;
    void BeforePostChanges(bool AIsNew) override;
    void AfterPostChanges(bool AIsNew) override;
    bool PostTables(const TTableChanges& ATables) override;
    // Runs the statements up to the first failure; false then.
    bool RunUntilFailure(const QStringList& AStatements);
    // Removes the rows of the new order written so far.
    void RemoveNewOrder(const QStringList& ATables);

private:
    // Statements that run together and the stock change they carry.
    struct TStockUnit {
        QStringList Statements;
        QList<TProductQuantity> Stock;
        // The stand-in id (negative) of a new line the server numbers.
        int NewLineKey = 0;
    };
    // The option rows of new lines take the ids the server gave them; a
    // row of a line not written goes.
    QList<TObjectInfo> WithNewLineIds(const QList<TObjectInfo>& AChanges) const;
    // Runs a unit's statements; the id a new line got is kept.
    bool RunUnit(const TStockUnit& AUnit);
    // The order_product statements by record (the deleted rows in one
    // DELETE), each with the stock effect of its records.
    QList<TStockUnit> OrderProductUnits(const QList<TObjectInfo>& AChanges);
    QList<TStockUnit> TableUnits(const QString& ATable, const QList<TObjectInfo>& AChanges);
    // The stock effect of one order_product record.
    static QList<TProductQuantity> LineStockEffect(const TObjectInfo& AChange);
    // Quantity updates of product option values: a record that names the
    // quantity it read as its old value (the options info's) takes the
    // difference from the stock as it is; one without an old value sets
    // its quantity.
    QStringList OptionValueSQL(const QList<TObjectInfo>& AChanges);
    // The deletes chunk by chunk; with AReturnStock the stock of the lines
    // deleted is added to the list.
    bool DeleteChunks(const QList<int>& AIds, bool AReturnStock);
    QString SettingOfStore(int AStore, const QString& AKey);
    // The columns of the shop's order row the shop itself fills for a new
    // order, where the post does not write them.
    void AddNewOrderDefaults(TBaseEditSQLBuilder& ABuilder, const QString& ANow);

    QList<TProductQuantity> FProductQuantity;
    // The server's ids of the new lines of this post, by stand-in id.
    QHash<int, int> FNewLineIds;
    // The order columns of the post, and the values of the store and
    // currency columns among them.
    QStringList FWrittenColumns;
    int FNewOrderStore = 0;
};

// --- The figures of an order, as the order model recalculates them ------------------------

// One line: the product's tax class, the unit price and the quantity.
struct TOrderLineFigures {
    int TaxClassId = 0;
    double Price = 0;
    int Quantity = 0;
};

struct TOrderFigures {
    QList<TOrderLineFigures> Lines;
    double Vouchers = 0;  // the gift vouchers bought with the order
    double Shipping = 0;
    int ShippingTaxClassId = 0;  // 0: shipping is not taxed
    int CustomerGroupId = 0;
    TTaxAddresses Addresses;
    // The signed values of the order's other total rows (coupons, rewards,
    // store credit): they stay and count into the total.
    double OtherTotals = 0;
};

struct TOrderFiguresResult {
    QList<double> UnitTaxes;  // per line, as `order_product.tax` keeps it
    TTotalInfo Totals;  // TaxData holds each rate's amount over all units
};

// The sub-total (line totals and vouchers), the taxes of every unit and of
// the shipping, one entry per rate in order of first appearance, and the
// total with the other rows. Nothing is rounded.
TOrderFiguresResult CalculateOrderFigures(
    const TShopTaxRules& ATaxes, const TOrderFigures& AFigures);

// --- What a post of the newer order editor adds --------------------------------------------

class TModelEditDataOrder;

// The steps around a post of TModelEditDataOrder (one order edited):
// - before the changes are collected, when a line's quantity or price was
//   changed or a line deleted: every line's total (price × quantity) and
//   unit tax, the order's sub_total, tax, shipping and total rows and its
//   `total` as the order model computes them; and the country and zone
//   names of the payment and shipping address whose ids changed;
// - after the post: the stock of the lines moved by what the order now
//   holds more or less (relative statements, so a sale the storefront made
//   meanwhile stays counted), the options' values that subtract stock
//   with them, and the option rows of deleted lines removed.
// A failed read is logged and leaves that part as typed. Main thread.
class TOrderEditDataPostSteps {
public:
    explicit TOrderEditDataPostSteps(TModelEditDataOrder& AOrder) : FOrder(AOrder) { }

    // True when a pending change touches a line's quantity or price, or
    // deletes a line.
    bool LinesChanged() const;
    // Rewrites the lines' totals and taxes and the order's total rows
    // (nothing unless one order is edited and it is no new one).
    void Recalculate();
    // The country and zone names of changed ids.
    void SetAddressNames();
    // Before the changes are collected: both of the above, and what the
    // deleted lines hold (read from the shop) for the stock after the post.
    void BeforePost();
    // After the post ran: the stock statements of the lines posted.
    void AfterPost(const QList<TDataChangeItem>& APosted);

private:
    struct TLineHolding {
        int ProductId = 0;
        int Quantity = 0;
    };
    QString Setting(const QString& AKey) const;
    int TotalSortOrder(const QString& ACode, int ADefault) const;
    void WriteTotalRows(const TTotalInfo& ATotals);
    // Moves the stock of the product and of the line's subtracting option
    // values by AValue.
    void MoveLineStock(int AOrderProductId, int AProductId, int AValue);

    TModelEditDataOrder& FOrder;
    // What the lines to be deleted hold, by order_product_id.
    QHash<int, TLineHolding> FDeletedLines;
};

}  // namespace tb
