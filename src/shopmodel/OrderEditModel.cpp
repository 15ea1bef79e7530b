#include "shopmodel/OrderEditModel.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SqlLiteralRenderer.h"
#include "foundation/LogFacade.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "shopmodel/OldModelSupport.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

namespace tb {

namespace {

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
    for (qsizetype i = 0; i + 1 < ARow.size(); i += 2)
        if (ARow.at(i) == AName)
            return ARow.at(i + 1);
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
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? static_cast<int>(std::lround(number)) : ADefault;
}

// The positive ids, so that no id 0 (the rows of no order) is ever matched.
QList<int> OrderEditPositiveIds(const QList<int>& AIds)
{
    QList<int> result;
    for (int id : AIds)
        if (id > 0 && !result.contains(id))
            result.append(id);
    return result;
}

}  // namespace

TModelEditOrder::TModelEditOrder(QObject* AOwner) : TModelEditBase(AOwner)
{
    SetIDField(QStringLiteral("order_id"));
}

TModelEditOrder::~TModelEditOrder() = default;

// --- stock ---------------------------------------------------------------------------------

void TModelEditOrder::AddProductQuantity(int AId, int AValue)
{
    for (TProductQuantity& entry : FProductQuantity)
        if (entry.ID == AId) {
            entry.Value += AValue;
            return;
        }
    FProductQuantity.append({AId, AValue});
}

void TModelEditOrder::SetProductQuantityChanges(const QString& ACommaText)
{
    FProductQuantity.clear();
    for (const QString& pair : ACommaText.split(u',', Qt::SkipEmptyParts)) {
        if (pair.trimmed().isEmpty())
            continue;
        bool ok = false;
        int id = pair.section(u'=', 0, 0).trimmed().toInt(&ok);
        if (!ok)
            id = -1;
        int value = pair.section(u'=', 1).trimmed().toInt(&ok);
        if (!ok)
            value = 0;
        AddProductQuantity(id, value);
    }
}

bool TModelEditOrder::PostProductQuantityChanges()
{
    const QList<TProductQuantity> entries = FProductQuantity;
    FProductQuantity.clear();
    bool ok = true;
    for (const TProductQuantity& entry : entries) {
        if (entry.ID <= 0 || entry.Value == 0)
            continue;
        // Relative: a sale made meanwhile by the storefront stays counted.
        ok = Run({QStringLiteral("UPDATE %1 SET `quantity` = quantity + (%2) WHERE product_id = %3")
                      .arg(FullTable(QStringLiteral("product")))
                      .arg(entry.Value)
                      .arg(entry.ID)})
            && ok;
    }
    if (!entries.isEmpty())
        OldPublishNow(nullptr, {kEntityChangeProducts});
    return ok;
}

QList<TProductQuantity> TModelEditOrder::LineStockEffect(const TObjectInfo& AChange)
{
    const QStringList oldRow = TObjectInfoOperator::ConvertValueToArray(AChange.OldValue);
    const QStringList newRow = TObjectInfoOperator::ConvertValueToArray(AChange.NewValue);
    QList<TProductQuantity> result;
    const auto add = [&result](int AId, int AValue) {
        if (AId > 0 && AValue != 0)
            result.append({AId, AValue});
    };
    if (AChange.Name.trimmed() == QStringLiteral("-2")) {
        // A deleted line gives back what it held when it was loaded.
        add(OrderEditInt(OrderEditPairValue(oldRow, kOrderEditProductId), 0),
            OrderEditInt(OrderEditPairValue(oldRow, kOrderEditQuantity), 0));
    } else if (AChange.Name.trimmed() == QStringLiteral("-1")) {
        add(OrderEditInt(OrderEditPairValue(newRow, kOrderEditProductId), 0),
            -OrderEditInt(OrderEditPairValue(newRow, kOrderEditQuantity), 0));
    } else if (!oldRow.isEmpty() && oldRow.size() == newRow.size()) {
        const int oldId = OrderEditInt(OrderEditPairValue(oldRow, kOrderEditProductId), 0);
        const int newId = OrderEditInt(OrderEditPairValue(newRow, kOrderEditProductId), 0);
        const int oldQuantity = OrderEditInt(OrderEditPairValue(oldRow, kOrderEditQuantity), 0);
        const int newQuantity = OrderEditInt(OrderEditPairValue(newRow, kOrderEditQuantity), 0);
        if (oldId == newId || oldId <= 0) {
            add(newId, oldQuantity - newQuantity);
        } else {
            add(oldId, oldQuantity);
            add(newId, -newQuantity);
        }
    }
    return result;
}

void TModelEditOrder::GetProductQuantityChanges(const QList<TObjectInfo>& AChanges)
{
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
    QList<TStockUnit> units;
    TStockUnit deleted;
    QList<TObjectInfo> deletedRows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QList<TProductQuantity> stock = LineStockEffect(AChanges.at(i));
        TObjectInfo row = rows.at(i);
        if (row.Name.trimmed() == QStringLiteral("-2")) {
            deletedRows.append(row);
            deleted.Stock += stock;
            continue;
        }
        QString key = kOrderEditLineId;
        int newLineKey = 0;
        if (row.Name.trimmed() == QStringLiteral("-1")) {
            // A new line keeps a positive id it was given; without one (a
            // negative stand-in its option rows name) the server numbers it.
            const QStringList values = TObjectInfoOperator::ConvertValueToArray(row.NewValue);
            const int given = OrderEditInt(OrderEditPairValue(values, kOrderEditLineId), 0);
            if (given > 0) {
                key.clear();
            } else {
                newLineKey = qMin(given, 0);
                row = OldWithoutColumns({row}, {kOrderEditLineId}).first();
            }
        }
        units.append({GetArrayRowsSQL({row}, key), stock, newLineKey});
    }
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
        const int valueId = OrderEditInt(change.Name, 0);
        if (valueId <= 0)
            continue;
        const QString oldText = OrderEditPairValue(
            TObjectInfoOperator::ConvertValueToArray(change.OldValue), kOrderEditQuantity);
        const QString newText = OrderEditPairValue(
            TObjectInfoOperator::ConvertValueToArray(change.NewValue), kOrderEditQuantity);
        bool ok = false;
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
        const int delta = wanted - OrderEditInt(oldText, wanted);
        if (delta != 0)
            result.append(QStringLiteral("UPDATE %1 SET `quantity` = quantity + (%2) WHERE "
                                         "product_option_value_id = %3")
                              .arg(table)
                              .arg(delta)
                              .arg(valueId));
    }
    return result;
}

QList<TModelEditOrder::TStockUnit> TModelEditOrder::TableUnits(
    const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == kOrderEditLines)
        return OrderProductUnits(AChanges);
    return {{GetTableSQL(ATable, AChanges), {}}};
}

QStringList TModelEditOrder::GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges)
{
    if (ATable == GetMainTable()) {
        FWrittenColumns.clear();
        FNewOrderStore = 0;
        for (const TObjectInfo& change : AChanges) {
            if (change.Name == IDField() || !IsFieldToPost(change))
                continue;
            FWrittenColumns.append(change.Name);
            if (change.Name == QStringLiteral("store_id"))
                FNewOrderStore = OrderEditInt(change.NewValue, 0);
        }
        return GetMainTableSQL(AChanges);
    }
    if (ATable == kOrderEditLines) {
        QStringList result;
        for (const TStockUnit& unit : OrderProductUnits(AChanges))
            result += unit.Statements;
        return result;
    }
    if (ATable == QStringLiteral("order_voucher"))
        return GetArrayRowsSQL(
            OldWithoutColumns(AChanges, {kOrderEditQuantity}), QStringLiteral("order_voucher_id"));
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
    return {};
}

QString TModelEditOrder::ConvertFieldValue(
    const QString& ATable, const QString& AField, const QString& AValue)
{
    if (ATable == kOrderEditLines
        && (AField == QStringLiteral("price") || AField == QStringLiteral("total")))
        return LocalDecimalToDot(AValue);
    return AValue;
}

bool TModelEditOrder::IsFieldToPost(const TObjectInfo& AChange)
{
    return AChange.Name != QStringLiteral("ShippingCost")
        && AChange.Name != QStringLiteral("ShippingCostWithCurrency");
}

void TModelEditOrder::PrepareChanges(QList<TObjectInfo>& AChanges)
{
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
    QStringList written = FWrittenColumns;
    written << IDField() << QStringLiteral("date_added") << QStringLiteral("date_modified");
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
    if (!written.contains(QStringLiteral("store_url"))) {
        QString url = store > 0 ? SQLProcessor().GetSQLResultAsString(
                          QStringLiteral("SELECT url FROM %1 WHERE store_id = %2")
                              .arg(FullTable(QStringLiteral("store")))
                              .arg(store),
                          QString())
                                : ci().StoreUrl().trimmed();
        if (!url.isEmpty() && !url.endsWith(u'/'))
            url.append(u'/');
        add(QStringLiteral("store_url"), url);
    }
    add(QStringLiteral("language_id"), OldCurrentLanguage(ci()));
    if (!written.contains(QStringLiteral("currency_id"))
        && !written.contains(QStringLiteral("currency_code"))) {
        // The shop's default currency, as the storefront takes it.
        const QString code = SettingOfStore(store, QStringLiteral("config_currency"));
        const QString where =
            QStringLiteral("FROM %1 WHERE code = %2")
                .arg(FullTable(QStringLiteral("currency")), Renderer().QuotedString(code));
        const int id =
            SQLProcessor().GetSQLResultAsInteger(QStringLiteral("SELECT currency_id ") + where, 0);
        if (id > 0) {
            add(QStringLiteral("currency_id"), id);
            add(QStringLiteral("currency_code"), code);
            add(QStringLiteral("currency_value"),
                SQLProcessor().GetSQLResultAsString(
                    QStringLiteral("SELECT value ") + where, QStringLiteral("1")));
        }
    }
    OldFillRequiredColumns(ABuilder, ci(), SQLProcessor(), GetMainTable(), written, ANow);
}

void TModelEditOrder::BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew)
{
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (AIsNew)
        ABuilder.AddFieldAsValue(QStringLiteral("date_added"), now, {}, false);
    ABuilder.AddFieldAsValue(QStringLiteral("date_modified"), now, {}, false);
    if (AIsNew)
        AddNewOrderDefaults(ABuilder, now);
}

void TModelEditOrder::BeforePostChanges(bool)
{
    FProductQuantity.clear();
}

void TModelEditOrder::AfterPostChanges(bool)
{
    PostProductQuantityChanges();
}

// --- posting -------------------------------------------------------------------------------

bool TModelEditOrder::RunUntilFailure(const QStringList& AStatements)
{
    for (const QString& sql : AStatements)
        if (!Run({sql}))
            return false;
    return true;
}

void TModelEditOrder::RemoveNewOrder(const QStringList& ATables)
{
    // A new order's id is the server's, so only rows of this post carry it.
    QStringList statements;
    for (const QString& table : ATables)
        statements.append(QStringLiteral("DELETE FROM %1 WHERE order_id = %2")
                              .arg(FullTable(table))
                              .arg(CurrentID()));
    const QStringList kept = Errors();
    Run(statements);
    if (Errors().size() > kept.size())
        LogStr(QStringLiteral("The rows of the new order %1 could not all be removed")
                   .arg(CurrentID()),
            QStringLiteral("TModelEditOrder.RemoveNewOrder"));
}

QList<TObjectInfo> TModelEditOrder::WithNewLineIds(const QList<TObjectInfo>& AChanges) const
{
    QList<TObjectInfo> result;
    for (TObjectInfo change : AChanges) {
        QStringList values = TObjectInfoOperator::ConvertValueToArray(change.NewValue);
        const int line = OrderEditInt(OrderEditPairValue(values, kOrderEditLineId), 0);
        if (line < 0) {
            const auto it = FNewLineIds.constFind(line);
            if (it == FNewLineIds.constEnd())
                continue;  // never an option row of no line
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
    if (AUnit.NewLineKey < 0 && !AUnit.Statements.isEmpty()) {
        const int id = LastInsertedId();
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
    const QList<TObjectInfo>* mainChanges = nullptr;
    TTableChanges details;
    TTableChanges optionStock;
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
        if (!RunUntilFailure(GetTableSQL(main, *mainChanges)) || !TakeNewRecordId())
            return false;
        QStringList written{main};
        QList<TProductQuantity> stock;
        for (const auto& [table, changes] : details) {
            for (const TStockUnit& unit : TableUnits(table, changes)) {
                if (unit.Statements.isEmpty())
                    continue;
                if (!written.contains(table))
                    written.append(table);
                if (!RunUnit(unit)) {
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
    if (ok) {
        for (const auto& [table, changes] : optionStock)
            ok = RunUntilFailure(GetTableSQL(table, changes)) && ok;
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
    if (ids.isEmpty())
        return {};
    const QString list = OldIdList(ids);
    const auto exists = [this](const QString& ATable) {
        return OldShopTableExists(ci(), SQLProcessor(), ATable);
    };
    const auto byOrder = [&](const QString& ATable) {
        return QStringLiteral("DELETE FROM %1 WHERE order_id IN (%2)").arg(FullTable(ATable), list);
    };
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
    result.append(byOrder(GetMainTable()));
    return result;
}

bool TModelEditOrder::Delete(const QList<int>& AIds)
{
    ClearErrors();
    return DeleteChunks(AIds, false);
}

bool TModelEditOrder::DeleteOrders(const QList<int>& AIds, bool AReturnStock)
{
    ClearErrors();
    FProductQuantity.clear();
    const bool deleted = DeleteChunks(AIds, AReturnStock);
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
        lines.Activate(QStringLiteral("SELECT product_id, SUM(quantity) AS q FROM %1 WHERE "
                                      "order_id IN (%2) GROUP BY product_id ORDER BY "
                                      "MIN(order_product_id)")
                           .arg(FullTable(kOrderEditLines), AList));
        TTbQuery& rows = lines.DataSet();
        if (!rows.isOpen())
            return false;
        for (rows.first(); !rows.eof(); rows.next())
            AOut.append({static_cast<int>(rows.fieldByName(u"product_id").asInteger(0)),
                static_cast<int>(rows.fieldByName(u"q").asInteger(0))});
        rows.close();
        return true;
    };
    bool ok = true;
    for (qsizetype start = 0; start < ids.size(); start += kDeleteChunkSize) {
        const QList<int> chunk = ids.mid(start, kDeleteChunkSize);
        const QString list = OldIdList(chunk);
        QList<TProductQuantity> before;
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
        if (!deleted && !readLines(list, after)) {
            AddError(QStringLiteral("No stock was given back for the orders %1").arg(list));
            continue;
        }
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

}  // namespace tb
