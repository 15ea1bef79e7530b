/*
 * Turns the edits of a shop order into SQL, keeps product stock in step with the order lines, and
 * recomputes the amounts of an order. TModelEditOrder splits the changes by table, runs them in a
 * fixed order and gathers the stock effect of the lines in FProductQuantity, which is posted after
 * the rows. CalculateOrderFigures is pure arithmetic over lines, taxes, shipping and vouchers.
 * TOrderEditDataPostSteps works around a post made elsewhere: BeforePost recomputes the totals and
 * remembers the deleted lines, and AfterPost uses that memory to give stock back, so the two must
 * be called as a pair.
 */
#include "shopmodel/OrderEditModel.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "foundation/LogFacade.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelEditDataOrder.h"
#include "shopmodel/OldModelSupport.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

namespace tb {

namespace {

// These names serve both as table or column names in SQL and as keys in the name/value lists of a
// change, so they must match both.
const QString kOrderEditLines = QStringLiteral("order_product");
const QString kOrderEditLineId = QStringLiteral("order_product_id");
const QString kOrderEditOptionValues = QStringLiteral("product_option_value");
const QString kOrderEditQuantity = QStringLiteral("quantity");
const QString kOrderEditProductId = QStringLiteral("product_id");
// Below this store version order_total has a text column of its own and
// order_download exists.
constexpr int kOrderEditVersion2 = 20000;

// The value of the name in a name/value list; null when it is not there.
QString OrderEditPairValue(const QStringList& ARow, const QString& AName)
{
    // Names sit at even places and values right after them, so the loop steps by two. The bound on
    // i + 1 skips a last name that has no value, and the first match wins.
    for (qsizetype i = 0; i + 1 < ARow.size(); i += 2)
        if (ARow.at(i) == AName)
            return ARow.at(i + 1);
    // A null string makes OrderEditInt return its default, so callers need no separate test for a
    // missing column.
    return {};
}

// A whole number of a record's text ("2", "2.0000"); ADefault when it is none.
int OrderEditInt(const QString& AText, int ADefault)
{
    bool ok = false;
    const QString text = AText.trimmed();
    const int value = text.toInt(&ok);
    if (ok)
        return value;
    // Decimal columns come back as text such as "2.0000", which toInt refuses. It is then read as
    // 2.0 and rounded to 2; "2.5" would give 3.
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? static_cast<int>(std::lround(number)) : ADefault;
}

// The positive ids, so that no id 0 (the rows of no order) is ever matched.
QList<int> OrderEditPositiveIds(const QList<int>& AIds)
{
    // Keeps the order of first appearance and drops repeats: 5, 0, 5, -1, 3 becomes 5, 3. The
    // result may be empty, and callers must test for that before building an IN list.
    QList<int> result;
    for (int id : AIds)
        if (id > 0 && !result.contains(id))
            result.append(id);
    return result;
}

}  // namespace

TModelEditOrder::TModelEditOrder(QObject* AOwner) : TModelEditBase(AOwner)
{
    // The id column named here is what IDField() gives back when GetTableSQL and
    // AddNewOrderDefaults leave the id out of the written columns.
    SetIDField(QStringLiteral("order_id"));
}

TModelEditOrder::~TModelEditOrder() = default;

// --- stock ---------------------------------------------------------------------------------

void TModelEditOrder::AddProductQuantity(int AId, int AValue)
{
    // One entry is kept per product, so two lines of the same product end in one UPDATE: +3 and
    // then -1 leave +2. A sum may reach 0, and PostProductQuantityChanges skips it then.
    for (TProductQuantity& entry : FProductQuantity)
        if (entry.ID == AId) {
            entry.Value += AValue;
            return;
        }
    FProductQuantity.append({AId, AValue});
}

void TModelEditOrder::SetProductQuantityChanges(const QString& ACommaText)
{
    // Replaces what was gathered before. The text is a list such as "12=3,15=-2", which means
    // three more of product 12 and two fewer of product 15; a repeated id is added up.
    FProductQuantity.clear();
    for (const QString& pair : ACommaText.split(u',', Qt::SkipEmptyParts)) {
        if (pair.trimmed().isEmpty())
            continue;
        bool ok = false;
        // toInt leaves 0 on failure. An unreadable id is turned into -1, and like every id below 1
        // it is passed over when the list is posted.
        int id = pair.section(u'=', 0, 0).trimmed().toInt(&ok);
        if (!ok)
            id = -1;
        // Takes everything after the first equals sign, so "12" and "12=3=4" both fail to parse
        // and count as a change of 0.
        int value = pair.section(u'=', 1).trimmed().toInt(&ok);
        if (!ok)
            value = 0;
        AddProductQuantity(id, value);
    }
}

bool TModelEditOrder::PostProductQuantityChanges()
{
    // The updates are relative, so running the same entry twice would move the stock twice. The
    // list is therefore copied and emptied before the first statement, whatever the outcome of the
    // run.
    const QList<TProductQuantity> entries = FProductQuantity;
    FProductQuantity.clear();
    bool ok = true;
    for (const TProductQuantity& entry : entries) {
        // Skips entries without a real product and sums that cancelled out, for example one piece
        // taken by one line and given back by another.
        if (entry.ID <= 0 || entry.Value == 0)
            continue;
        // Relative: a sale made meanwhile by the storefront stays counted.
        // Only a product that subtracts stock has its stock moved, as the
        // storefront and the shop's admin do.
        ok = Run({QStringLiteral("UPDATE %1 SET `quantity` = quantity + (%2) WHERE product_id = %3 "
                                 "AND subtract = 1")
                      .arg(FullTable(QStringLiteral("product")))
                      .arg(entry.Value)
                      .arg(entry.ID)})
            && ok;
    }
    // One message covers the whole list. It is sent even when an update failed, since others may
    // have changed the stock.
    if (!entries.isEmpty())
        OldPublishNow(nullptr, {kEntityChangeProducts});
    return ok;
}

QList<TProductQuantity> TModelEditOrder::LineStockEffect(const TObjectInfo& AChange)
{
    // The result is signed from the view of the stock: positive amounts go back to the product,
    // negative ones are taken from it. The change's Name tells the case: "-2" is a deleted line,
    // "-1" a new one, and other names mean an edited line.
    const QStringList oldRow = TObjectInfoOperator::ConvertValueToArray(AChange.OldValue);
    const QStringList newRow = TObjectInfoOperator::ConvertValueToArray(AChange.NewValue);
    QList<TProductQuantity> result;
    // Drops entries that would move nothing or name no product, so a caller may get an empty list
    // for a change of, say, just the line's name.
    const auto add = [&result](int AId, int AValue) {
        if (AId > 0 && AValue != 0)
            result.append({AId, AValue});
    };
    if (AChange.Name.trimmed() == QStringLiteral("-2")) {
        // A deleted line gives back what it held when it was loaded.
        add(OrderEditInt(OrderEditPairValue(oldRow, kOrderEditProductId), 0),
            OrderEditInt(OrderEditPairValue(oldRow, kOrderEditQuantity), 0));
    } else if (AChange.Name.trimmed() == QStringLiteral("-1")) {
        // A new line has no earlier state, so its full quantity is taken: 4 pieces give -4.
        add(OrderEditInt(OrderEditPairValue(newRow, kOrderEditProductId), 0),
            -OrderEditInt(OrderEditPairValue(newRow, kOrderEditQuantity), 0));
    } else if (!oldRow.isEmpty() && oldRow.size() == newRow.size()) {
        // An edited line counts when both rows are there and have the same number of entries;
        // otherwise the change has no stock effect.
        const int oldId = OrderEditInt(OrderEditPairValue(oldRow, kOrderEditProductId), 0);
        const int newId = OrderEditInt(OrderEditPairValue(newRow, kOrderEditProductId), 0);
        const int oldQuantity = OrderEditInt(OrderEditPairValue(oldRow, kOrderEditQuantity), 0);
        const int newQuantity = OrderEditInt(OrderEditPairValue(newRow, kOrderEditQuantity), 0);
        // With the same product the difference moves: from 5 to 3 pieces gives +2. An old row that
        // names no product is handled the same way, on the new product.
        if (oldId == newId || oldId <= 0) {
            add(newId, oldQuantity - newQuantity);
        } else {
            // The line now sells another product. From 2 pieces of product 7 to 3 pieces of
            // product 9, product 7 gets +2 and product 9 gets -3.
            add(oldId, oldQuantity);
            add(newId, -newQuantity);
        }
    }
    return result;
}

void TModelEditOrder::GetProductQuantityChanges(const QList<TObjectInfo>& AChanges)
{
    // Adds to what FProductQuantity already holds and does not clear it. An exception is logged
    // and ends the loop; entries added before it stay in the list.
    try {
        for (const TObjectInfo& change : AChanges)
            if (change.Table == kOrderEditLines)
                for (const TProductQuantity& entry : LineStockEffect(change))
                    AddProductQuantity(entry.ID, entry.Value);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelEditOrder.GetProductQuantityChanges"));
    }
}

// --- statements ----------------------------------------------------------------------------

QList<TModelEditOrder::TStockUnit> TModelEditOrder::OrderProductUnits(
    const QList<TObjectInfo>& AChanges)
{
    // Columns the order model computes for its list.
    const QList<TObjectInfo> rows = OldWithoutColumns(AChanges,
        {QStringLiteral("PriceWithCurrency"), QStringLiteral("TotalWithCurrency"),
            QStringLiteral("tax_class_id")});
    // Statements and their stock effect travel together, so that stock is counted for the units
    // that really ran. New and edited lines get a unit each, while the deleted lines share one
    // that comes last.
    QList<TStockUnit> units;
    TStockUnit deleted;
    QList<TObjectInfo> deletedRows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The effect is read from the unstripped change at the same index, so OldWithoutColumns
        // has to return one row per change in the same order.
        const QList<TProductQuantity> stock = LineStockEffect(AChanges.at(i));
        TObjectInfo row = rows.at(i);
        if (row.Name.trimmed() == QStringLiteral("-2")) {
            // Deleted rows are gathered so that they become one unit after the loop, with the sum
            // of their stock effects in deleted.Stock.
            deletedRows.append(row);
            deleted.Stock += stock;
            continue;
        }
        // Edited rows are matched by the line id. The key is cleared further down just for a new
        // row that brings its own positive id.
        QString key = kOrderEditLineId;
        int newLineKey = 0;
        if (row.Name.trimmed() == QStringLiteral("-1")) {
            // A new line keeps a positive id it was given; without one (a
            // negative stand-in its option rows name) the server numbers it.
            const QStringList values = TObjectInfoOperator::ConvertValueToArray(row.NewValue);
            // A missing or unreadable id counts as 0, which is treated like a negative one: the
            // server numbers the line.
            const int given = OrderEditInt(OrderEditPairValue(values, kOrderEditLineId), 0);
            if (given > 0) {
                key.clear();
            } else {
                // A negative id is kept as the key under which RunUnit files the real id, so that
                // option rows naming -3 can find their line. With 0 no option row can refer to the
                // line and nothing is filed.
                newLineKey = qMin(given, 0);
                row = OldWithoutColumns({row}, {kOrderEditLineId}).first();
            }
        }
        units.append({GetArrayRowsSQL({row}, key), stock, newLineKey});
    }
    // Without deleted lines no unit is added, so the list holds no empty entry for them.
    if (!deletedRows.isEmpty()) {
        deleted.Statements = GetArrayRowsSQL(deletedRows, kOrderEditLineId);
        units.append(deleted);
    }
    return units;
}

QStringList TModelEditOrder::OptionValueSQL(const QList<TObjectInfo>& AChanges)
{
    QStringList result;
    for (const TObjectInfo& change : AChanges) {
        // Name carries the product_option_value_id here. Names that are not a positive number give
        // no statement.
        const int valueId = OrderEditInt(change.Name, 0);
        if (valueId <= 0)
            continue;
        const QString oldText = OrderEditPairValue(
            TObjectInfoOperator::ConvertValueToArray(change.OldValue), kOrderEditQuantity);
        const QString newText = OrderEditPairValue(
            TObjectInfoOperator::ConvertValueToArray(change.NewValue), kOrderEditQuantity);
        bool ok = false;
        // A missing or unreadable new quantity skips the change instead of being taken as 0, which
        // would empty the stock of the value.
        const int wanted = newText.trimmed().toInt(&ok);
        if (!ok)
            continue;
        const QString table = FullTable(kOrderEditOptionValues);
        if (oldText.trimmed().isEmpty()) {
            // A record that knows no earlier quantity sets the one it names.
            result.append(
                QStringLiteral("UPDATE %1 SET `quantity` = %2 WHERE product_option_value_id = %3")
                    .arg(table)
                    .arg(wanted)
                    .arg(valueId));
            continue;
        }
        // The difference is applied, not the typed number: from 10 to 7 gives -3, and if a sale
        // has brought the stored 10 down to 9 the result is 6. An old text that cannot be read
        // defaults to the wanted number, so the difference is 0 and nothing is written.
        const int delta = wanted - OrderEditInt(oldText, wanted);
        if (delta != 0)
            result.append(QStringLiteral("UPDATE %1 SET `quantity` = quantity + (%2) WHERE "
                                         "product_option_value_id = %3 AND subtract = 1")
                              .arg(table)
                              .arg(delta)
                              .arg(valueId));
    }
    return result;
}

QList<TModelEditOrder::TStockUnit> TModelEditOrder::TableUnits(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    // GetTableSQL also handles the order lines, but as a flat list without stock and new line
    // keys. PostTables needs both and therefore goes through here.
    if (ATable == kOrderEditLines)
        return OrderProductUnits(AChanges);
    // The rows of other tables move no product stock, so they form a single unit with an empty
    // effect.
    return {{GetTableSQL(ATable, AChanges), {}}};
}

QStringList TModelEditOrder::GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable()) {
        // Both fields describe the order row being built and are read by AddNewOrderDefaults. They
        // are reset here so that nothing of an earlier order is taken for this one.
        FWrittenColumns.clear();
        FNewOrderStore = 0;
        for (const TObjectInfo& change : AChanges) {
            // Fields that are not posted must not count as written either, or a column without a
            // value would be passed over when the defaults are filled.
            if (change.Name == IDField() || !IsFieldToPost(change))
                continue;
            FWrittenColumns.append(change.Name);
            // The store decides which settings and address a new order takes over; without a
            // store_id change it stays 0, the default store.
            if (change.Name == QStringLiteral("store_id"))
                FNewOrderStore = OrderEditInt(change.NewValue, 0);
        }
        return GetMainTableSQL(AChanges);
    }
    if (ATable == kOrderEditLines) {
        QStringList result;
        // Flattens the units in their order: new and edited lines first, the deletions at the end.
        for (const TStockUnit& unit : OrderProductUnits(AChanges))
            result += unit.Statements;
        return result;
    }
    if (ATable == QStringLiteral("order_voucher"))
        return GetArrayRowsSQL(
            OldWithoutColumns(AChanges, {kOrderEditQuantity}), QStringLiteral("order_voucher_id"));
    // The option rows are given the ids in FNewLineIds, so this SQL is right only when it is built
    // after the new lines have been run.
    if (ATable == QStringLiteral("order_option"))
        return GetArrayRowsSQL(WithNewLineIds(AChanges), QStringLiteral("order_option_id"));
    if (ATable == QStringLiteral("order_total")) {
        // From 2.0 on the shop formats the text itself.
        const bool computedText = ci().StoreVersion() >= kOrderEditVersion2;
        return GetArrayRowsSQL(
            computedText ? OldWithoutColumns(AChanges, {QStringLiteral("text")}) : AChanges,
            QStringLiteral("order_total_id"));
    }
    if (ATable == kOrderEditOptionValues)
        return OptionValueSQL(AChanges);
    // An unknown table yields no statements. PostTables then has nothing to run for it and does
    // not treat it as a failure.
    return {};
}

QString TModelEditOrder::ConvertFieldValue(
    const QString& ATable, const QString& AField, const QString& AValue)
{
    // MySQL reads a decimal point and no comma, so amounts typed in the local notation are
    // converted before they go into SQL. The amounts of the order row itself are converted in
    // PrepareChanges.
    if (ATable == kOrderEditLines
        && (AField == QStringLiteral("price") || AField == QStringLiteral("total")))
        return LocalDecimalToDot(AValue);
    return AValue;
}

bool TModelEditOrder::IsFieldToPost(const TObjectInfo& AChange)
{
    // These two are figures for display and not columns of the order row, so they are kept out of
    // both the SQL and the list of written columns.
    return AChange.Name != QStringLiteral("ShippingCost")
        && AChange.Name != QStringLiteral("ShippingCostWithCurrency");
}

void TModelEditOrder::PrepareChanges(QList<TObjectInfo>& AChanges)
{
    // Works in place on the list it is given. Just the amounts of the order row are touched; the
    // line amounts go through ConvertFieldValue.
    for (TObjectInfo& change : AChanges)
        if (change.Table == GetMainTable()
            && (change.Name == QStringLiteral("total")
                || change.Name == QStringLiteral("commission")
                || change.Name == QStringLiteral("currency_value")))
            change.NewValue = LocalDecimalToDot(change.NewValue);
}

QString TModelEditOrder::SettingOfStore(int AStore, const QString& AKey)
{
    // The store's own value, else the default store's.
    const QString key = Renderer().QuotedString(AKey);
    const QString table = FullTable(QStringLiteral("setting"));
    // A subselect without a row gives NULL, and COALESCE moves on to the next one. A store's own
    // value that is empty is not NULL, so it is kept and does not fall back to the default store.
    // When neither has the key the result is an empty text.
    return SQLProcessor().GetSQLResultAsString(
        QStringLiteral("SELECT COALESCE((SELECT `value` FROM %1 WHERE store_id = %2 AND `key` = "
                       "%3 LIMIT 1), (SELECT `value` FROM %1 WHERE store_id = 0 AND `key` = %3 "
                       "LIMIT 1), '')")
            .arg(table)
            .arg(AStore)
            .arg(key),
        QString());
}

void TModelEditOrder::AddNewOrderDefaults(TBaseEditSQLBuilder& ABuilder, const QString& ANow)
{
    // Starts from the columns the user filled, plus the id and the two dates that BeforeGetSQL
    // adds itself. MySQL refuses an INSERT that names a column twice, so this list has to stay
    // complete.
    QStringList written = FWrittenColumns;
    written << IDField() << QStringLiteral("date_added") << QStringLiteral("date_modified");
    // The one way a default gets in: it leaves out a column that is already written and records
    // the one it adds, so typed values win over defaults.
    const auto add = [&](const QString& AColumn, const QVariant& AValue) {
        if (written.contains(AColumn))
            return;
        ABuilder.AddFieldAsValue(AColumn, AValue, {}, false);
        written.append(AColumn);
    };
    const int store = FNewOrderStore;
    add(QStringLiteral("store_name"), SettingOfStore(store, QStringLiteral("config_name")));
    add(QStringLiteral("invoice_prefix"),
        SettingOfStore(store, QStringLiteral("config_invoice_prefix")));
    // Tested before the call to add, because finding the address may cost a query.
    if (!written.contains(QStringLiteral("store_url"))) {
        // Additional stores have their address in the store table, while the default store, number
        // 0, takes it from the connection.
        QString url = store > 0 ? SQLProcessor().GetSQLResultAsString(
                          QStringLiteral("SELECT url FROM %1 WHERE store_id = %2")
                              .arg(FullTable(QStringLiteral("store")))
                              .arg(store),
                          QString())
                                : ci().StoreUrl().trimmed();
        // The address is stored with a closing slash, so "host/shop" becomes "host/shop/". An
        // empty one stays empty and does not turn into a lone slash.
        if (!url.isEmpty() && !url.endsWith(u'/'))
            url.append(u'/');
        add(QStringLiteral("store_url"), url);
    }
    add(QStringLiteral("language_id"), OldCurrentLanguage(ci()));
    // Id, code and rate have to describe the same currency. Once the user has set the id or the
    // code, none of the three is filled from the shop's default.
    if (!written.contains(QStringLiteral("currency_id"))
        && !written.contains(QStringLiteral("currency_code"))) {
        // The shop's default currency, as the storefront takes it.
        const QString code = SettingOfStore(store, QStringLiteral("config_currency"));
        const QString where =
            QStringLiteral("FROM %1 WHERE code = %2")
                .arg(FullTable(QStringLiteral("currency")), Renderer().QuotedString(code));
        const int id =
            SQLProcessor().GetSQLResultAsInteger(QStringLiteral("SELECT currency_id ") + where, 0);
        // No currency row has the configured code. The columns are then not marked as written, and
        // the call at the end still sees them as open.
        if (id > 0) {
            add(QStringLiteral("currency_id"), id);
            add(QStringLiteral("currency_code"), code);
            add(QStringLiteral("currency_value"),
                SQLProcessor().GetSQLResultAsString(
                    QStringLiteral("SELECT value ") + where, QStringLiteral("1")));
        }
    }
    // Has to come last: it is handed the written columns, so a default added after it could meet a
    // column that already has a value.
    OldFillRequiredColumns(ABuilder, ci(), SQLProcessor(), GetMainTable(), written, ANow);
}

void TModelEditOrder::BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew)
{
    // Taken once, so that a new order gets the same time in both date columns. It is the local
    // time of this computer, not of the database server.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (AIsNew)
        ABuilder.AddFieldAsValue(QStringLiteral("date_added"), now, {}, false);
    ABuilder.AddFieldAsValue(QStringLiteral("date_modified"), now, {}, false);
    // Called after the dates are in the builder, since AddNewOrderDefaults already counts both as
    // written.
    if (AIsNew)
        AddNewOrderDefaults(ABuilder, now);
}

void TModelEditOrder::BeforePostChanges(bool)
{
    // Amounts left over from an earlier run would otherwise be posted together with those of this
    // one.
    FProductQuantity.clear();
}

void TModelEditOrder::AfterPostChanges(bool)
{
    // PostTables calls this on both of its paths once the effects of the written lines are in
    // FProductQuantity. The result is not passed on: PostTables reports on the rows, not on the
    // stock.
    PostProductQuantityChanges();
}

// --- posting -------------------------------------------------------------------------------

bool TModelEditOrder::RunUntilFailure(const QStringList& AStatements)
{
    // Statements are handed over one at a time, so that the first failure keeps the later ones
    // from running. Callers rely on that to keep the order row for the end.
    for (const QString& sql : AStatements)
        if (!Run({sql}))
            return false;
    return true;
}

void TModelEditOrder::RemoveNewOrder(const QStringList& ATables)
{
    // A new order's id is the server's, so only rows of this post carry it.
    QStringList statements;
    // CurrentID() must still be the new order's id here, so the caller resets it after this call
    // and not before. Each table passed in needs an order_id column.
    for (const QString& table : ATables)
        statements.append(QStringLiteral("DELETE FROM %1 WHERE order_id = %2")
                              .arg(FullTable(table))
                              .arg(CurrentID()));
    // Run reports through the error list, so a list that has grown shows that some of the deletes
    // failed.
    const QStringList kept = Errors();
    // The whole list goes to Run in one call, unlike in RunUntilFailure.
    Run(statements);
    if (Errors().size() > kept.size())
        LogStr(QStringLiteral("The rows of the new order %1 could not all be removed")
                   .arg(CurrentID()),
            QStringLiteral("TModelEditOrder.RemoveNewOrder"));
}

QList<TObjectInfo> TModelEditOrder::WithNewLineIds(const QList<TObjectInfo>& AChanges) const
{
    QList<TObjectInfo> result;
    // The change is copied on purpose, because its value may be rewritten below while the caller's
    // list stays as it was.
    for (TObjectInfo change : AChanges) {
        QStringList values = TObjectInfoOperator::ConvertValueToArray(change.NewValue);
        const int line = OrderEditInt(OrderEditPairValue(values, kOrderEditLineId), 0);
        // A negative number marks a line that had no id when the option was entered. Rows with a
        // positive id, or with none, pass through unchanged.
        if (line < 0) {
            const auto it = FNewLineIds.constFind(line);
            if (it == FNewLineIds.constEnd())
                continue;  // never an option row of no line
            // With -2 filed under 118, the pair order_product_id, -2 becomes order_product_id,
            // 118. The other pairs stay in their places.
            for (qsizetype i = 0; i + 1 < values.size(); i += 2)
                if (values.at(i) == kOrderEditLineId)
                    values[i + 1] = QString::number(*it);
            change.NewValue = TObjectInfoOperator::ConvertArrayToValue(values);
        }
        result.append(change);
    }
    return result;
}

bool TModelEditOrder::RunUnit(const TStockUnit& AUnit)
{
    if (!RunUntilFailure(AUnit.Statements))
        return false;
    // The id has to be fetched right after the insert, before another statement replaces it. Units
    // without a negative key need no id.
    if (AUnit.NewLineKey < 0 && !AUnit.Statements.isEmpty()) {
        const int id = LastInsertedId();
        // Without an id the options of the line could not be attached to it, so the unit counts as
        // failed although its statement ran.
        if (id == 0) {
            AddError(QStringLiteral("The server gave the new order line no id"));
            return false;
        }
        FNewLineIds.insert(AUnit.NewLineKey, id);
    }
    return true;
}

bool TModelEditOrder::PostTables(const TTableChanges& ATables)
{
    const QString main = GetMainTable();
    // Points into ATables, so it is valid just for the length of this call. It stays null when the
    // order row itself has no changes.
    const QList<TObjectInfo>* mainChanges = nullptr;
    TTableChanges details;
    // Stock of option values is kept apart because it is relative: it should move after the rows
    // of the order are written, not before.
    TTableChanges optionStock;
    // Negative line ids can be used again by the next post. An old entry would tie its options to
    // a line of an earlier order.
    FNewLineIds.clear();
    for (const auto& group : ATables) {
        if (group.first == main)
            mainChanges = &group.second;
        else if (group.first == kOrderEditOptionValues)
            optionStock.append(group);
        else
            details.append(group);
    }
    // The lines before their option rows, which take the new lines' ids.
    std::stable_partition(details.begin(), details.end(),
        [](const auto& AGroup) { return AGroup.first == kOrderEditLines; });
    if (IsNew()) {
        // The lines need the order's id: the order row goes first and is
        // taken away again with what followed it when a statement fails.
        if (!mainChanges)
            return true;
        // The id is taken over directly after the insert. The statements of the lines are built
        // later and can then refer to the new order.
        if (!RunUntilFailure(GetTableSQL(main, *mainChanges)) || !TakeNewRecordId())
            return false;
        // Lists the tables that may hold rows of this order, which is what RemoveNewOrder needs to
        // clear them.
        QStringList written{main};
        // Held back locally until every unit has run. An order that is removed again thus moves no
        // product stock.
        QList<TProductQuantity> stock;
        for (const auto& [table, changes] : details) {
            // The units are built table by table inside the loop. The SQL of the option rows needs
            // ids that exist only after the units of the lines have run.
            for (const TStockUnit& unit : TableUnits(table, changes)) {
                if (unit.Statements.isEmpty())
                    continue;
                // Noted before the unit runs, since a unit with several statements can fail after
                // some of its rows are already in.
                if (!written.contains(table))
                    written.append(table);
                if (!RunUnit(unit)) {
                    // This order matters: the removal looks for the rows by CurrentID(), which the
                    // next line sets to 0.
                    RemoveNewOrder(written);
                    SetCurrentID(0);  // no order was made
                    AddError(QStringLiteral("The new order was not saved; what was written of it "
                                            "was removed again."));
                    return false;
                }
                stock += unit.Stock;
            }
        }
        for (const TProductQuantity& entry : stock)
            AddProductQuantity(entry.ID, entry.Value);
        bool ok = true;
        // The order is complete at this point, so a failure here is reported but does not remove
        // it. The call stands before "&& ok" so that the remaining tables still run.
        for (const auto& [table, changes] : optionStock)
            ok = Run(GetTableSQL(table, changes)) && ok;
        AfterPostChanges(true);
        return ok;
    }
    // A known order: its lines and totals first, its own row (total,
    // status, dates) last, so that a failure never shows it as saved.
    bool ok = true;
    for (const auto& [table, changes] : details) {
        for (const TStockUnit& unit : TableUnits(table, changes)) {
            // A unit that fails adds no stock. If the second of three lines fails, the first
            // line's effect is posted and the other two leave the stock alone.
            if (!RunUnit(unit)) {
                ok = false;
                break;
            }
            for (const TProductQuantity& entry : unit.Stock)
                AddProductQuantity(entry.ID, entry.Value);
        }
        if (!ok)
            break;
    }
    // After a failed row neither the option stock nor the order row is touched.
    if (ok) {
        for (const auto& [table, changes] : optionStock)
            ok = RunUntilFailure(GetTableSQL(table, changes)) && ok;
        // The order row is written just when the rows and the option stock went through, as it
        // carries the total they add up to.
        if (ok && mainChanges)
            ok = RunUntilFailure(GetTableSQL(main, *mainChanges));
    }
    if (!ok)
        AddError(QStringLiteral("The order %1 was not saved completely.").arg(CurrentID()));
    // The stock of the lines that were written.
    AfterPostChanges(false);
    return ok;
}

// --- deleting ------------------------------------------------------------------------------

QStringList TModelEditOrder::GetDeleteSQL(const QList<int>& AIds)
{
    const QList<int> ids = OrderEditPositiveIds(AIds);
    // An empty list would produce "IN ()", which MySQL rejects.
    if (ids.isEmpty())
        return {};
    const QString list = OldIdList(ids);
    // Releases differ in their tables. A DELETE on a missing one would fail, and RunUntilFailure
    // would then stop before it reached the order itself.
    const auto exists = [this](const QString& ATable) {
        return OldShopTableExists(ci(), SQLProcessor(), ATable);
    };
    const auto byOrder = [&](const QString& ATable) {
        return QStringLiteral("DELETE FROM %1 WHERE order_id IN (%2)").arg(FullTable(ATable), list);
    };
    // The order of this list is the order of execution. Rows that are found through another table
    // must go before the rows of that table.
    QStringList result;
    // The payments of a subscription are found through it.
    if (exists(QStringLiteral("order_recurring"))
        && exists(QStringLiteral("order_recurring_transaction")))
        result.append(QStringLiteral("DELETE FROM %1 WHERE order_recurring_id IN (SELECT "
                                     "order_recurring_id FROM %2 WHERE order_id IN (%3))")
                          .arg(FullTable(QStringLiteral("order_recurring_transaction")),
                              FullTable(QStringLiteral("order_recurring")), list));
    QStringList tables{QStringLiteral("order_fraud"), QStringLiteral("order_history"),
        QStringLiteral("order_option"), QStringLiteral("order_total"),
        QStringLiteral("order_voucher")};
    if (ci().StoreVersion() < kOrderEditVersion2)
        tables.append(QStringLiteral("order_download"));
    // The rows the shop itself removes with an order, where the release
    // has the table.
    tables << QStringLiteral("order_recurring") << QStringLiteral("order_field")
           << QStringLiteral("order_custom_field") << QStringLiteral("order_shipment")
           << QStringLiteral("customer_transaction") << QStringLiteral("customer_reward")
           << QStringLiteral("coupon_history") << QStringLiteral("voucher_history")
           << QStringLiteral("affiliate_transaction");
    for (const QString& table : tables)
        if (exists(table))
            result.append(byOrder(table));
    // The lines next to last and the order itself last: an order whose
    // delete stopped part way is still listed and can be deleted again.
    result.append(byOrder(kOrderEditLines));
    // DeleteChunks also depends on the lines going late: after a failure it reads them again to
    // see how much stock is still held.
    result.append(byOrder(GetMainTable()));
    return result;
}

bool TModelEditOrder::Delete(const QList<int>& AIds)
{
    ClearErrors();
    // Leaves the stock as it is; DeleteOrders is the variant that can give it back.
    return DeleteChunks(AIds, false);
}

bool TModelEditOrder::DeleteOrders(const QList<int>& AIds, bool AReturnStock)
{
    ClearErrors();
    FProductQuantity.clear();
    const bool deleted = DeleteChunks(AIds, AReturnStock);
    // The stock is posted first in the expression, so it also runs when a chunk failed. The chunks
    // that were deleted still owe their quantities.
    return PostProductQuantityChanges() && deleted;
}

bool TModelEditOrder::DeleteChunks(const QList<int>& AIds, bool AReturnStock)
{
    const QList<int> ids = OrderEditPositiveIds(AIds);
    TDataOperator lines;
    // The quantities the lines of the orders hold, by product in order of
    // the lines; false when they could not be read.
    const auto readLines = [&](const QString& AList, QList<TProductQuantity>& AOut) {
        AOut.clear();
        // Grouping gives one entry per product over all orders of the chunk, which the comparison
        // of before and after relies on.
        lines.Activate(QStringLiteral("SELECT product_id, SUM(quantity) AS q FROM %1 WHERE "
                                      "order_id IN (%2) GROUP BY product_id ORDER BY "
                                      "MIN(order_product_id)")
                           .arg(FullTable(kOrderEditLines), AList));
        TTbQuery& rows = lines.DataSet();
        // A failed query has to be told apart from orders without lines: the first returns false,
        // the second true with an empty list.
        if (!rows.isOpen())
            return false;
        for (rows.first(); !rows.eof(); rows.next())
            AOut.append({static_cast<int>(rows.fieldByName(u"product_id").asInteger(0)),
                static_cast<int>(rows.fieldByName(u"q").asInteger(0))});
        rows.close();
        return true;
    };
    bool ok = true;
    // Chunks are independent of each other. A failed one makes the result false, but the loop goes
    // on with the next.
    for (qsizetype start = 0; start < ids.size(); start += kDeleteChunkSize) {
        const QList<int> chunk = ids.mid(start, kDeleteChunkSize);
        const QString list = OldIdList(chunk);
        QList<TProductQuantity> before;
        // The quantities must be read before the delete, because afterwards nothing tells what the
        // lines held. If they cannot be read, the chunk is left undeleted so that its stock is not
        // lost.
        if (AReturnStock && !readLines(list, before)) {
            AddError(QStringLiteral("The orders %1 were not deleted: their lines could not be read")
                         .arg(list));
            ok = false;
            continue;
        }
        const bool deleted = RunUntilFailure(GetDeleteSQL(chunk));
        if (!deleted) {
            ok = false;
            AddError(QStringLiteral("The orders %1 were not deleted completely").arg(list));
        }
        if (!AReturnStock)
            continue;
        // What the deleted lines held goes back: all of it when the chunk
        // ran, else only what is gone of it (nothing when the lines stayed).
        QList<TProductQuantity> after;
        // After a complete delete nothing is read and the list stays empty, so all that was held
        // counts as gone.
        if (!deleted && !readLines(list, after)) {
            AddError(QStringLiteral("No stock was given back for the orders %1").arg(list));
            continue;
        }
        // What is returned is the held amount minus what is left. With 5 held and 2 still in
        // remaining lines, 3 go back; a product missing from the second reading has 0 left.
        for (const TProductQuantity& held : before) {
            int left = 0;
            for (const TProductQuantity& still : after)
                if (still.ID == held.ID)
                    left = still.Value;
            if (held.Value != left)
                AddProductQuantity(held.ID, held.Value - left);
        }
    }
    return ok;
}

// --- The figures of an order ---------------------------------------------------------------

TOrderFiguresResult CalculateOrderFigures(
    const TShopTaxRules& ATaxes, const TOrderFigures& AFigures)
{
    // Example: 3 pieces at 10 with 20% tax give a sub-total of 30 and taxes of 6. Untaxed shipping
    // of 5 and a coupon of -4 in OtherTotals bring the total to 37.
    TOrderFiguresResult result;
    TTotalInfo& totals = result.Totals;
    // A rule of another base keeps the address of the rule before it, over
    // the lines and the shipping alike.
    TTaxAddressState address;
    // Books the taxes for the whole quantity under their names in TaxData but returns the tax of
    // one piece. With a unit tax of 2 and 3 pieces, TaxData receives 6 and the caller gets 2.
    const auto classTaxes = [&](int ATaxClassId, double AUnitPrice, int AQuantity) {
        const QList<TTaxData> taxes = ATaxes.UnitTaxes(
            ATaxClassId, AFigures.CustomerGroupId, AUnitPrice, AFigures.Addresses, address);
        // Each entry is copied, so the multiplication does not reach the list itself. TaxDataSum
        // below must still see the amounts per piece.
        for (TTaxData entry : taxes) {
            entry.Value *= AQuantity;
            AddTaxData(totals.TaxData, entry);
        }
        return TaxDataSum(taxes);
    };
    for (const TOrderLineFigures& line : AFigures.Lines) {
        totals.SubTotal += line.Price * line.Quantity;
        const double unitTax = classTaxes(line.TaxClassId, line.Price, line.Quantity);
        // One entry per line, in the order of the lines; Recalculate matches them by index.
        result.UnitTaxes.append(unitTax);
        totals.Taxes += unitTax * line.Quantity;
    }
    // Vouchers join the sub-total after the loop, so no tax is worked out on them.
    totals.SubTotal += AFigures.Vouchers;
    totals.Shipping = AFigures.Shipping;
    // The shop taxes shipping by the method's tax class.
    if (totals.Shipping > 0 && AFigures.ShippingTaxClassId > 0)
        totals.Taxes += classTaxes(AFigures.ShippingTaxClassId, totals.Shipping, 1);
    totals.Total = totals.SubTotal + totals.Taxes + totals.Shipping + AFigures.OtherTotals;
    return result;
}

// --- What a post of the newer order editor adds --------------------------------------------

namespace {

// Recalculate treats the order_total rows with these codes in its own way and adds up those with
// other codes as further amounts.
const QString kOrderStepsSubTotal = QStringLiteral("sub_total");
const QString kOrderStepsTax = QStringLiteral("tax");
const QString kOrderStepsShipping = QStringLiteral("shipping");
const QString kOrderStepsTotal = QStringLiteral("total");

// An amount as the decimal(15,4) columns keep it, so that a value computed
// again compares equal with the stored one.
double OrderStepsAmount(double AValue)
{
    // For example, 3.14159 becomes 3.1416. Comparing unrounded doubles with stored amounts would
    // report changes that are none.
    return std::round(AValue * 10000.0) / 10000.0;
}

// Sets the field of the model's current row unless it holds the value.
void OrderStepsSet(TSharedModelEditDataBase& AModel, const QString& AField, const QVariant& AValue)
{
    // Columns that this release of the shop does not have are passed over, so callers need not ask
    // for the version.
    if (!AModel.HasField(AField))
        return;
    const QVariant now = AModel.GetFieldValue(AField);
    // Amounts are compared as numbers, so a stored "12.5000" equals 12.5 and the field is not
    // marked as changed without need.
    if (AValue.typeId() == QMetaType::Double) {
        bool ok = false;
        const double stored = now.toString().toDouble(&ok);
        if (ok && OrderStepsAmount(stored) == OrderStepsAmount(AValue.toDouble()))
            return;
    } else if (!now.isNull() && now.toString() == AValue.toString()) {
        // Other types are compared as text. A null field is written in any case, even when the new
        // value is an empty text.
        return;
    }
    AModel.SetFieldValue(AField, AValue);
}

// The whole rows of a query; empty when it failed (logged).
std::unique_ptr<TMySqlResult> OrderStepsQuery(const TOCConnectionInfo& AShop, const QString& ASql)
{
    try {
        if (AShop.smc())
            return AShop.smc()->Query(ASql);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TOrderEditDataPostSteps"));
    }
    // Also reached without a connection. Callers have to test the pointer and then the row count
    // before they read a cell.
    return {};
}

int OrderStepsInt(const QVariant& AValue, int ADefault = 0)
{
    return OrderEditInt(AValue.toString(), ADefault);
}

}  // namespace

bool TOrderEditDataPostSteps::LinesChanged() const
{
    const QString lines = FOrder.ci().tnOrderProduct();
    const QString quantity = FOrder.ci().fnOrderProduct_Quantity();
    const QString price = FOrder.ci().fnOrderProduct_Price();
    for (const auto& [key, item] : FOrder.cm().Changes()) {
        if (item.Table != lines)
            continue;
        // A deleted line alters the totals whatever its fields hold, so it needs no look at the
        // single changes.
        if (item.Kind == TUpdateKind::ukDelete)
            return true;
        // Amounts depend on quantity and price. An edit of another field of a line, such as its
        // name, does not set off a new calculation.
        for (const TFieldChange& change : item.Changes)
            if ((change.Field == quantity || change.Field == price)
                && !SameValueText(change.OldValue, change.NewValue))
                return true;
    }
    return false;
}

QString TOrderEditDataPostSteps::Setting(const QString& AKey) const
{
    // Reads the default store's value, whichever store the order belongs to. A missing key gives a
    // null string, and its toInt fails or yields 0 at the callers.
    const auto rows = OrderStepsQuery(FOrder.ci(),
        QStringLiteral("SELECT `value` FROM `/*PREFIX*/setting` WHERE store_id = 0 AND `key` = %1")
            .arg(OldSqlLiteral(AKey)));
    return rows && rows->rowCount() > 0 ? rows->text(0, 0) : QString();
}

int TOrderEditDataPostSteps::TotalSortOrder(const QString& ACode, int ADefault) const
{
    // The names of these settings gained a prefix in 3.0: for the tax rows it is
    // total_tax_sort_order from then on and tax_sort_order before.
    const QString key = FOrder.ci().StoreVersion() >= 30000
        ? QStringLiteral("total_%1_sort_order").arg(ACode)
        : QStringLiteral("%1_sort_order").arg(ACode);
    bool ok = false;
    const int sort = Setting(key).toInt(&ok);
    return ok ? sort : ADefault;
}

void TOrderEditDataPostSteps::Recalculate()
{
    // Needs one existing order with its lines and total rows at hand. In other cases the method
    // returns and leaves the amounts as they are.
    if (!FOrder.IsSingleEditMode() || FOrder.RootIsInserting() || !FOrder.Products()
        || !FOrder.Totals())
        return;
    const TOCConnectionInfo& shop = FOrder.ci();
    const int orderId = OrderStepsInt(FOrder.Id(), 0);
    if (orderId <= 0)
        return;
    try {
        TModelEditDataOrderProduct& products = *FOrder.Products();
        TModelEditDataOrderTotal& totals = *FOrder.Totals();
        // The lines hold what was typed: they are read only when they are
        // not yet; the total rows are read again when they are another
        // order's or older than the last post.
        if (!products.DataSet().Data().isOpen())
            products.StartEditing(false);
        totals.StartEditing(false);
        TDataSet& lines = products.DataSet().Data();
        TDataSet& rows = totals.DataSet().Data();
        // Without both row sets the sums would be built from missing rows, so nothing is written
        // then.
        if (!lines.isOpen() || !rows.isOpen())
            return;

        const QString productId = shop.fnOrderProduct_ProductId();
        const QString quantity = shop.fnOrderProduct_Quantity();
        const QString price = shop.fnOrderProduct_Price();
        // The loops below move the current row of the lines. Its position is kept here and set
        // back after the last of them.
        const qsizetype linesAt = lines.recNo();
        // Holds an entry for each line, also for those without a product, so that the index stays
        // in step with the rows in the next loop.
        QList<int> productIds;
        for (lines.first(); !lines.eof(); lines.next())
            productIds.append(OrderStepsInt(products.GetFieldValue(productId)));
        // A product that is no longer in the shop has no entry here, and the lookup then gives
        // class 0.
        QHash<int, int> taxClasses;
        const QList<int> known = OrderEditPositiveIds(productIds);
        if (!known.isEmpty())
            if (const auto classes = OrderStepsQuery(shop,
                    QStringLiteral("SELECT product_id, tax_class_id FROM `/*PREFIX*/product` "
                                   "WHERE product_id IN (%1)")
                        .arg(OldIdList(known))))
                for (qsizetype i = 0; i < classes->rowCount(); ++i)
                    taxClasses.insert(classes->value(i, 0).toInt(), classes->value(i, 1).toInt());

        TOrderFigures figures;
        const auto orderInt = [&](const QString& AField) {
            return OrderStepsInt(FOrder.GetFieldValue(AField), 0);
        };
        figures.CustomerGroupId = orderInt(shop.fnOrder_CustomerGroupId());
        figures.Addresses.Payment = TTaxAddress{
            orderInt(shop.fnOrder_PaymentCountryId()), orderInt(shop.fnOrder_PaymentZoneId())};
        figures.Addresses.Shipping = TTaxAddress{
            orderInt(shop.fnOrder_ShippingCountryId()), orderInt(shop.fnOrder_ShippingZoneId())};
        // A setting that is missing or not a number becomes -1, so it stays different from a
        // stored 0.
        bool ok = false;
        const int storeCountry = Setting(QStringLiteral("config_country_id")).toInt(&ok);
        const int storeCountryId = ok ? storeCountry : -1;
        const int storeZone = Setting(QStringLiteral("config_zone_id")).toInt(&ok);
        figures.Addresses.Store = TTaxAddress{storeCountryId, ok ? storeZone : -1};
        int at = 0;
        for (lines.first(); !lines.eof(); lines.next(), ++at)
            figures.Lines.append(
                {taxClasses.value(productIds.value(at)), products.FieldAsFloatDef(price, 0),
                    OrderStepsInt(products.GetFieldValue(quantity), 0)});
        // SUM over no rows is NULL, and COALESCE makes it 0 for an order without vouchers.
        if (const auto vouchers = OrderStepsQuery(shop,
                QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM `/*PREFIX*/order_voucher` "
                               "WHERE order_id = %1")
                    .arg(orderId)))
            if (vouchers->rowCount() > 0)
                figures.Vouchers = vouchers->value(0, 0).toDouble();
        const QString code = shop.fnOrderTotal_Code();
        const QString value = shop.fnOrderTotal_Value();
        // The present rows supply what cannot be derived from the lines. With sub_total 30, coupon
        // -4, shipping 5 and total 31, shipping becomes 5 and the other totals -4. The computed
        // rows are left out, or they would be counted twice.
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString rowCode = totals.FieldValueAsString(code);
            if (rowCode == kOrderStepsShipping)
                figures.Shipping = totals.FieldAsFloatDef(value, 0);
            else if (rowCode != kOrderStepsSubTotal && rowCode != kOrderStepsTax
                && rowCode != kOrderStepsTotal)
                figures.OtherTotals += totals.FieldAsFloatDef(value, 0);
        }
        const QString shippingKey = ShippingTaxClassSettingKey(
            shop.StoreVersion(), FOrder.FieldValueAsString(shop.fnOrder_ShippingCode()));
        // An empty key means that no tax class can be looked up for the shipping method; class 0
        // keeps shipping untaxed.
        figures.ShippingTaxClassId = shippingKey.isEmpty() ? 0 : Setting(shippingKey).toInt();

        const TShopTaxRules taxes;
        const TOrderFiguresResult result = CalculateOrderFigures(taxes, figures);
        at = 0;
        // Same walk over the same rows as above, so the index fits both the figures and the unit
        // taxes.
        for (lines.first(); !lines.eof(); lines.next(), ++at) {
            const TOrderLineFigures& line = figures.Lines.at(at);
            // The line total is net, while the tax column holds the tax of one piece, not of the
            // whole line.
            OrderStepsSet(products, shop.fnOrderProduct_Total(),
                OrderStepsAmount(line.Price * line.Quantity));
            OrderStepsSet(
                products, shop.fnOrderProduct_Tax(), OrderStepsAmount(result.UnitTaxes.at(at)));
        }
        lines.setRecNo(linesAt);
        WriteTotalRows(result.Totals);
        // Uses the same figure as the "total" row, so that the order and its total rows agree.
        OrderStepsSet(FOrder, shop.fnOrder_Total(), OrderStepsAmount(result.Totals.Total));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TOrderEditDataPostSteps.Recalculate"));
    }
}

void TOrderEditDataPostSteps::WriteTotalRows(const TTotalInfo& ATotals)
{
    const TOCConnectionInfo& shop = FOrder.ci();
    TModelEditDataOrderTotal& totals = *FOrder.Totals();
    TDataSet& rows = totals.DataSet().Data();
    const QString code = shop.fnOrderTotal_Code();
    const QString title = shop.fnOrderTotal_Title();
    const QString value = shop.fnOrderTotal_Value();
    const QString sortOrder = shop.fnOrderTotal_SortOrder();
    const QString text = shop.fnOrderTotal_Text();
    // Before 2.0 the rows keep their display text; the shop formats it in
    // the order's currency.
    QString symbolLeft;
    QString symbolRight;
    // Stays 1 when the currency cannot be read; the text then shows the plain amount without
    // symbols.
    double rate = 1;
    const bool withText = totals.HasField(text);
    if (withText) {
        if (const auto currency = OrderStepsQuery(shop,
                QStringLiteral("SELECT symbol_left, symbol_right, value FROM `/*PREFIX*/currency` "
                               "WHERE currency_id = %1")
                    .arg(OrderStepsInt(FOrder.GetFieldValue(shop.fnOrder_CurrencyId()), -1)));
            currency && currency->rowCount() > 0) {
            symbolLeft = currency->text(0, 0);
            symbolRight = currency->text(0, 1);
            rate = currency->value(0, 2).toDouble();
        }
    }
    // Writes to the current row, so locate or InsertRecord must have placed the cursor first. A
    // sort order of 0 or less leaves the field alone.
    const auto fill = [&](const QString& ATitle, int ASort, double AValue) {
        OrderStepsSet(totals, title, ATitle);
        OrderStepsSet(totals, value, OrderStepsAmount(AValue));
        if (ASort > 0)
            OrderStepsSet(totals, sortOrder, ASort);
        // The amount is stored in the shop's base currency and shown converted: 12.5 at a rate of
        // 2 with "$" on the left reads "$25.00".
        if (withText)
            OrderStepsSet(totals, text,
                symbolLeft + QString::number(OrderStepsAmount(AValue) * rate, 'f', 2)
                    + symbolRight);
    };
    // On success the cursor rests on the row found, which fill or DeleteRecord then works on. A
    // null title matches whatever title the row has; an empty one that is not null has to match
    // exactly.
    const auto locate = [&](const QString& ACode, const QString& ATitle) {
        for (rows.first(); !rows.eof(); rows.next())
            if (totals.FieldValueAsString(code) == ACode
                && (ATitle.isNull() || totals.FieldValueAsString(title) == ATitle))
                return true;
        return false;
    };
    // A free order still has its sub-total and total; a zero shipping has no row.
    const auto write = [&](const QString& ACode, const QString& ATitle, int ASort, double AValue,
                           bool AAlways) {
        // Tax and shipping need an amount above 0 after rounding, so 0.00001 does not earn a row.
        const bool keep = AAlways || OrderStepsAmount(AValue) > 0;
        // Several tax rows share one code and differ by title. The other codes are searched by
        // code alone, so a changed shipping title updates the row and does not add a second one.
        if (locate(ACode, ACode == kOrderStepsTax ? ATitle : QString())) {
            if (keep)
                fill(ATitle, ASort, AValue);
            else
                totals.DeleteRecord();
            return;
        }
        if (!keep)
            return;
        totals.InsertRecord();
        OrderStepsSet(totals, code, ACode);
        fill(ATitle, ASort > 0 ? ASort : 0, AValue);
    };
    // The tax rows of rates that no longer apply go.
    QStringList rates;
    // Uses the same threshold as the write step, so that both agree on which rates have a row.
    for (const TTaxData& entry : ATotals.TaxData)
        if (OrderStepsAmount(entry.Value) > 0)
            rates.append(entry.Name);
    // Runs from the last row to the first, because a deletion shifts the rows that follow it.
    ForEachRowFromLast(rows, [&] {
        if (totals.FieldValueAsString(code) == kOrderStepsTax
            && !rates.contains(totals.FieldValueAsString(title)))
            totals.DeleteRecord();
    });
    // The counter supplies the sort order where the shop has no setting. With two tax rates that
    // gives sub-total 1, taxes 2 and 3, shipping 4 and total 5. It also moves on for rows that end
    // up not being written.
    int counter = 0;
    write(kOrderStepsSubTotal, QStringLiteral("Sub-Total"),
        TotalSortOrder(kOrderStepsSubTotal, ++counter), ATotals.SubTotal, true);
    for (const TTaxData& entry : ATotals.TaxData)
        write(kOrderStepsTax, entry.Name, TotalSortOrder(kOrderStepsTax, ++counter), entry.Value,
            false);
    write(kOrderStepsShipping, FOrder.FieldValueAsString(shop.fnOrder_ShippingMethod()),
        TotalSortOrder(kOrderStepsShipping, ++counter), ATotals.Shipping, false);
    write(kOrderStepsTotal, QStringLiteral("Total"), TotalSortOrder(kOrderStepsTotal, ++counter),
        ATotals.Total, true);
    rows.first();
}

void TOrderEditDataPostSteps::SetAddressNames()
{
    if (!FOrder.IsSingleEditMode())
        return;
    const TOCConnectionInfo& shop = FOrder.ci();
    // Gives an empty name when the id is unknown or the query failed.
    const auto name = [&](const QString& ATable, const QString& AIdField, int AId) -> QString {
        const auto rows = OrderStepsQuery(shop,
            QStringLiteral("SELECT name FROM `/*PREFIX*/%1` WHERE %2 = %3")
                .arg(ATable, AIdField)
                .arg(AId));
        return rows && rows->rowCount() > 0 ? rows->text(0, 0) : QString();
    };
    // Each entry ties an id column of the order to the name column beside it and to the table the
    // name is looked up in.
    const struct {
        QString IdField;
        QString NameField;
        QString Table;
        QString TableId;
    } pairs[] = {
        {shop.fnOrder_PaymentCountryId(), shop.fnOrder_PaymentCountry(), shop.tnCountry(),
            shop.fnCountry_CountryId()},
        {shop.fnOrder_PaymentZoneId(), shop.fnOrder_PaymentZone(), shop.tnZone(),
            shop.fnZone_ZoneId()},
        {shop.fnOrder_ShippingCountryId(), shop.fnOrder_ShippingCountry(), shop.tnCountry(),
            shop.fnCountry_CountryId()},
        {shop.fnOrder_ShippingZoneId(), shop.fnOrder_ShippingZone(), shop.tnZone(),
            shop.fnZone_ZoneId()},
    };
    for (const auto& pair : pairs) {
        // An id changed and changed back still leaves the name of between.
        if (!FOrder.HasField(pair.NameField)
            || !(FOrder.FieldIsChanged(pair.IdField) || FOrder.FieldIsChanged(pair.NameField)))
            continue;
        // Reads the id as it stands now, so the name follows the last choice and not the stored
        // one.
        const int id = OrderStepsInt(FOrder.GetFieldValue(pair.IdField), 0);
        // No zone chosen: the shop stores an empty name.
        OrderStepsSet(FOrder, pair.NameField,
            id > 0 ? name(pair.Table, pair.TableId, id) : QStringLiteral(""));
    }
}

void TOrderEditDataPostSteps::BeforePost()
{
    // Done before the early returns below, so that AfterPost cannot meet lines remembered from an
    // earlier post.
    FDeletedLines.clear();
    // Comes before the test of the lines, because an address can change while the lines do not.
    SetAddressNames();
    if (!LinesChanged())
        return;
    // Runs before the post so that the new totals are among the changes it writes.
    Recalculate();
    const TOCConnectionInfo& shop = FOrder.ci();
    QList<int> deleted;
    for (const auto& [key, item] : FOrder.cm().Changes())
        if (item.Table == shop.tnOrderProduct() && item.Kind == TUpdateKind::ukDelete)
            for (const TDataChangeID& id : item.IDs)
                if (id.Field == shop.fnOrderProduct_OrderProductId())
                    deleted.append(OrderStepsInt(id.Value, 0));
    deleted = OrderEditPositiveIds(deleted);
    if (deleted.isEmpty())
        return;
    // What the shop holds for these lines now, whatever was typed into them.
    if (const auto rows = OrderStepsQuery(shop,
            QStringLiteral("SELECT order_product_id, product_id, quantity FROM "
                           "`/*PREFIX*/order_product` WHERE order_product_id IN (%1)")
                .arg(OldIdList(deleted))))
        for (qsizetype i = 0; i < rows->rowCount(); ++i)
            FDeletedLines.insert(
                rows->value(i, 0).toInt(), {rows->value(i, 1).toInt(), rows->value(i, 2).toInt()});
}

void TOrderEditDataPostSteps::MoveLineStock(int AOrderProductId, int AProductId, int AValue)
{
    // A positive value goes back to the stock, a negative one is taken. The line id is required
    // even for the product's part, as the option values are found through it.
    if (AValue == 0 || AOrderProductId <= 0)
        return;
    const TOCConnectionInfo& shop = FOrder.ci();
    if (!shop.smc())
        return;
    try {
        // An unknown product skips just this statement; the option values of the line are still
        // moved.
        if (AProductId > 0)
            shop.smc()->Query(QStringLiteral("UPDATE `/*PREFIX*/product` SET `quantity` = "
                                             "quantity + (%1) WHERE product_id = %2 AND "
                                             "subtract = 1")
                                  .arg(AValue)
                                  .arg(AProductId));
        // The values are reached through the order_option rows, so these must still exist when
        // this runs. A line with a size and a colour moves both values by the full amount.
        shop.smc()->Query(
            QStringLiteral("UPDATE `/*PREFIX*/product_option_value` AS pov INNER JOIN "
                           "`/*PREFIX*/order_option` AS oo ON (oo.product_option_value_id = "
                           "pov.product_option_value_id) SET pov.`quantity` = pov.quantity + "
                           "(%1) WHERE oo.order_product_id = %2 AND pov.subtract = 1")
                .arg(AValue)
                .arg(AOrderProductId));
    } catch (const std::exception& e) {
        // A failure is logged and goes no further, since the order itself has already been posted.
        // If the product's update throws, the option values are not moved either.
        LogException(e, QStringLiteral("TOrderEditDataPostSteps.MoveLineStock"));
    }
}

void TOrderEditDataPostSteps::AfterPost(const QList<TDataChangeItem>& APosted)
{
    const TOCConnectionInfo& shop = FOrder.ci();
    const QString lines = shop.tnOrderProduct();
    const QString lineId = shop.fnOrderProduct_OrderProductId();
    const QString quantity = shop.fnOrderProduct_Quantity();
    bool moved = false;
    QList<int> removed;
    for (const TDataChangeItem& item : APosted) {
        if (item.Table != lines)
            continue;
        // The line's id is searched among the key fields of the change. Without a positive one
        // there is no row to work on.
        int id = 0;
        for (const TDataChangeID& key : item.IDs)
            if (key.Field == lineId)
                id = OrderStepsInt(key.Value, 0);
        if (id <= 0)
            continue;
        if (item.Kind == TUpdateKind::ukDelete) {
            // Uses the quantity the shop held before the post. A line that could not be read in
            // BeforePost moves no stock, but its options are still removed.
            const auto held = FDeletedLines.constFind(id);
            if (held != FDeletedLines.cend()) {
                MoveLineStock(id, held->ProductId, held->Quantity);
                moved = true;
            }
            removed.append(id);
            continue;
        }
        if (item.Kind != TUpdateKind::ukModify)
            continue;
        for (const TFieldChange& change : item.Changes) {
            if (change.Field != quantity)
                continue;
            // Old minus new: from 5 to 3 pieces gives +2 back, from 2 to 6 takes 4.
            const int delta = OrderStepsInt(change.OldValue, 0) - OrderStepsInt(change.NewValue, 0);
            if (delta == 0)
                continue;
            // The change lists just the altered fields, so the product is read from the posted
            // row. If that fails, 0 makes MoveLineStock leave the product out.
            const auto product = OrderStepsQuery(shop,
                QStringLiteral("SELECT product_id FROM `/*PREFIX*/order_product` WHERE "
                               "order_product_id = %1")
                    .arg(id));
            MoveLineStock(
                id, product && product->rowCount() > 0 ? product->value(0, 0).toInt() : 0, delta);
            moved = true;
        }
    }
    // Each remembered line is good for one post; kept longer, it could give the same stock back
    // again.
    FDeletedLines.clear();
    // The shop removes a line's options with it.
    if (!removed.isEmpty() && shop.smc()) {
        try {
            // Comes after the loop on purpose, because MoveLineStock needs these rows to find the
            // option values of a deleted line.
            shop.smc()->Query(QStringLiteral("DELETE FROM `/*PREFIX*/order_option` WHERE "
                                             "order_product_id IN (%1)")
                                  .arg(OldIdList(removed)));
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TOrderEditDataPostSteps.AfterPost"));
        }
    }
    // Announced once after all lines, and just when stock was to be moved.
    if (moved)
        OldPublishNow(nullptr, {kEntityChangeProducts});
}

}  // namespace tb
