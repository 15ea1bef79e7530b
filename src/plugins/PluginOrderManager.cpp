/*
 * Brings a marketplace order into the shop's database, either by changing the status of an order
 * already there or by building a complete sale and handing it to TNewOrderWriter. The caller picks
 * the path: FindOrderIdByAddonField tells whether the marketplace ID is known, and CreateShopOrder
 * does not look again. Both paths turn the marketplace's status code into a shop status through
 * ShopStatusOfCode and let StatusHoldsStock decide about stock. The queries here read through Rows
 * on the connection of TDataOperator. Column lengths and the stock statuses are kept in the object
 * after the first read, so later changes to the table layout or those settings are not seen by the
 * same object.
 */
#include "plugins/PluginOrderManager.h"

#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "db/TbQuery.h"
#include "foundation/DebugTrace.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "shopmodel/NewOrderWriter.h"
#include "shopmodel/OrderEditModel.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace tb {

namespace {

constexpr int kOrderManagerVersion2 = 20000;
// An exclusive lower bound: the test is "greater than", so 15300 is the first version that passes
// it.
constexpr int kOrderManagerVersion153 = 15299;

// An amount as the shop's decimal(15,4) columns hold it.
QString orderManagerAmount(double AValue)
{
    // Rounds to four places before formatting, halves away from zero: 12.34567 becomes 123456.7,
    // then 123457, then "12.3457". QString::number writes a point whatever the locale, which a
    // decimal column needs.
    return QString::number(std::round(AValue * 10000.0) / 10000.0, 'f', 4);
}

QString orderManagerNow()
{
    // Local time of the computer this program runs on, not the database server's clock.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The status ids of a status list setting: JSON from 2.1 on, PHP's
// serialized form on 2.0 (the admin form posts the ids as texts).
QSet<int> orderManagerStatusList(const QString& AValue)
{
    QSet<int> ids;
    const QString text = AValue.trimmed();
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not a JSON array falls through to the other two forms below; a JSON array ends
    // here even when it yields no id.
    if (error.error == QJsonParseError::NoError && json.isArray()) {
        for (const QJsonValue& item : json.array()) {
            // The ids may be texts or numbers, so ["5", 3] gives 5 and 3. Anything that is not a
            // number turns into 0 and is dropped by the test below.
            const int id = item.isString() ? item.toString().toInt() : item.toInt();
            if (id > 0)
                ids.insert(id);
        }
        return ids;
    }
    // Takes only digits in quotes, which keeps the array's own indexes and lengths out:
    // a:2:{i:0;s:1:"5";i:1;s:1:"3";} gives 5 and 3, not 0, 1 or 2.
    static const QRegularExpression quoted(QStringLiteral("\"(\\d+)\""));
    for (const QRegularExpressionMatch& match : quoted.globalMatch(text))
        ids.insert(match.captured(1).toInt());
    // A setting that holds one bare id, such as 5, has neither brackets nor quotes and is read
    // here. For serialized text toInt fails and adds nothing.
    bool ok = false;
    if (const int id = text.toInt(&ok); ok && id > 0)
        ids.insert(id);
    return ids;
}

}  // namespace

double TOrderRec::GetTaxRate() const
{
    if (TaxPercent > 0)
        return TaxPercent;
    // The test on SubTotal also keeps the division away from zero. With a tax of 3.8 on a subtotal
    // of 20 the rate is 19, a percentage and not a fraction.
    if (TaxAmount > 0 && SubTotal > 0)
        return TaxAmount / SubTotal * 100;
    return 0;
}

// Keeps a reference, not a copy: the connection info must outlive this object.
TPluginOrderManager::TPluginOrderManager(TOCConnectionInfo& ACi) : Fci(ACi) { }

TPluginOrderManager::~TPluginOrderManager() = default;

void TPluginOrderManager::CreateOrUpdateOrders(TDataContainerRoot&, TResultSetDataContainer&) { }

void TPluginOrderManager::HLog(const QString& AMsg, const QString& AMethodName) const
{
    // The three texts go in with a single arg call, so a "%1" inside the message stays as it is
    // and is not taken for a placeholder.
    DebugTrace(QStringLiteral("%1.%2: %3").arg(ClassName(), AMethodName, AMsg));
}

const QHash<QString, QString>& TPluginOrderManager::MarketplaceStatusNames()
{
    // The keys must be in lower case, because ShopStatusOfCode lowers the code before it looks
    // here; a key with a capital would not be found.
    static const QHash<QString, QString> names{
        {QStringLiteral("active"), QStringLiteral("Pending")},
        {QStringLiteral("completed"), QStringLiteral("Complete")},
        {QStringLiteral("cancelled"), QStringLiteral("Canceled")},
        {QStringLiteral("shipped"), QStringLiteral("Shipped")},
        {QStringLiteral("inprocess"), QStringLiteral("Processing")},
        {QStringLiteral("cancelpending"), QStringLiteral("Pending")},
    };
    return names;
}

// Copies the whole result into memory before it returns, so callers can run further statements
// while they walk the rows, as MoveOrderStock does. Cells are found by position, so the column
// order in the SELECT is part of each caller's code.
QList<QVariantList> TPluginOrderManager::Rows(const QString& ASql, const QVariantMap& AParams)
{
    TTbQuery query(TDataOperator::GetConnection());
    query.SetSQL(ASql);
    // Values are bound by name, so the map's alphabetical order does not matter, and one name may
    // stand twice in a statement, as :code does in the country lookup.
    for (auto it = AParams.cbegin(); it != AParams.cend(); ++it)
        query.ParamByName(it.key()).setValue(it.value());
    query.Open();
    QList<QVariantList> rows;
    for (query.first(); !query.eof(); query.next()) {
        QVariantList row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row.append(query.field(i).value());
        rows.append(row);
    }
    return rows;
}

// Loads the lengths of all text columns of a table with one query on first use and answers from
// the cache afterwards. A result of -1 means no known limit: the column is missing or is of a type
// without a character length, such as a number. Callers must test for it before they compare
// sizes.
int TPluginOrderManager::ColumnLength(const QString& ATable, const QString& AColumn)
{
    auto table = FColumnLengths.find(ATable);
    if (table == FColumnLengths.end()) {
        QHash<QString, int> lengths;
        // The table name is a bound value here, not part of the SQL text, so the shop's prefix is
        // joined to it in code.
        for (const QVariantList& row :
            Rows(QStringLiteral(
                     "SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                     "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :table_name AND "
                     "CHARACTER_MAXIMUM_LENGTH IS NOT NULL"),
                {{QStringLiteral("table_name"), ci().Prefix().trimmed() + ATable}}))
            lengths.insert(row.value(0).toString().toLower(), row.value(1).toInt());
        table = FColumnLengths.insert(ATable, lengths);
    }
    // Names are lowered both when stored and when looked up, so the letter case of the caller's
    // column name does not matter.
    return table->value(AColumn.toLower(), -1);
}

QString TPluginOrderManager::TypedTextFitting(
    const QString& ATable, const QString& AColumn, const QString& AText)
{
    const int length = ColumnLength(ATable, AColumn);
    QString text = AText.trimmed();
    if (length < 0)
        return text;
    // A cheap first cut: the loop below escapes the whole text again for each character it drops,
    // so a long text should not reach it uncut. Example for a column of 10, with & stored as five
    // characters: "Tom & Jerry" is cut to "Tom & Jerr", whose stored form has 14, and the loop
    // goes back to "Tom & " with its trailing space, which takes exactly 10.
    if (text.size() > length)
        text.truncate(length);
    // An escaped character takes more room: cut the typed text, never an
    // entity in two.
    while (!text.isEmpty() && EscapeShopText(text).size() > length)
        text.chop(1);
    // Never half a character outside the basic plane.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// For text that goes straight into a column. The customer's fields use TypedTextFitting instead
// and are handed on unescaped.
QString TPluginOrderManager::StoredText(
    const QString& ATable, const QString& AColumn, const QString& AText)
{
    return EscapeShopText(TypedTextFitting(ATable, AColumn, AText));
}

bool TPluginOrderManager::OrderColumnExists(const QString& AFieldName)
{
    // A missing name is answered without a query. Unlike ColumnLength, the query below finds
    // columns of every type and asks the database each time.
    if (AFieldName.trimmed().isEmpty())
        return false;
    return !Rows(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :table_name AND "
                                "COLUMN_NAME = :column_name"),
        {{QStringLiteral("table_name"), ci().Prefix().trimmed() + QStringLiteral("order")},
            {QStringLiteral("column_name"), AFieldName}})
                .isEmpty();
}

int TPluginOrderManager::FindOrderIdByAddonField(const QString& AFieldName, const QString& AValue)
{
    // The name reaches the statement only once the table is known to have
    // such a column, and then quoted.
    if (!OrderColumnExists(AFieldName))
        throw EInvalidArgument(
            QStringLiteral("The order table has no column \"%1\"").arg(AFieldName));
    // A column name cannot be a bound parameter, so it is put into the text, while the value stays
    // bound. Should several orders carry the same ID, the lowest order_id wins, which keeps the
    // answer the same from call to call.
    const QList<QVariantList> rows =
        Rows(QStringLiteral("SELECT order_id FROM `/*PREFIX*/order` WHERE %1 = :addon_id ORDER BY "
                            "order_id LIMIT 1")
                 .arg(TMySqlConnection::quoteIdentifier(AFieldName)),
            {{QStringLiteral("addon_id"), AValue.trimmed()}});
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

QString TPluginOrderManager::AddonIdRefusal(const QString& AFieldName, const QString& AValue)
{
    const QString value = AValue.trimmed();
    // An empty ID would match every order the shop made itself.
    if (value.isEmpty())
        return QStringLiteral("The order has no marketplace ID.");
    // Refused rather than cut: a shortened ID would no longer equal the full one that
    // FindOrderIdByAddonField searches for, and the order would look new each time. The plain size
    // is compared because CreateShopOrder writes this value unescaped.
    const int length = ColumnLength(QStringLiteral("order"), AFieldName);
    if (length >= 0 && value.size() > length)
        return QStringLiteral("The marketplace ID is longer than the column \"%1\" holds (%2).")
            .arg(AFieldName)
            .arg(length);
    return QString();
}

// The two optionals answer different questions. The outer one tells whether the settings were
// read, the inner one whether the shop has them. Settings that are present but list no ids give an
// empty set, and then no status holds stock, which is not the same as having no settings.
const std::optional<QSet<int>>& TPluginOrderManager::StockStatuses()
{
    if (!FStockStatuses) {
        const TOCCartSettings settings(&ci());
        const QString processing =
            settings.StoreSettingValue(QStringLiteral("config_processing_status"));
        const QString complete =
            settings.StoreSettingValue(QStringLiteral("config_complete_status"));
        if (processing.trimmed().isEmpty() && complete.trimmed().isEmpty())
            FStockStatuses.emplace(std::nullopt);
        else
            FStockStatuses.emplace(
                orderManagerStatusList(processing) + orderManagerStatusList(complete));
    }
    return *FStockStatuses;
}

bool TPluginOrderManager::StatusHoldsStock(int AStatusId)
{
    const std::optional<QSet<int>>& statuses = StockStatuses();
    // Without the settings every real status counts as holding stock; 0, the status of an order
    // still being written, does not.
    return statuses ? statuses->contains(AStatusId) : AStatusId > 0;
}

void TPluginOrderManager::MoveOrderStock(int AOrderId, int ASign)
{
    TTbConnection* connection = TDataOperator::GetConnection();
    if (connection == nullptr)
        throw EProgrammingError(QStringLiteral("There is no shop connection"));
    // Line by line and relative, as the shop's checkout does: two lines of
    // one product both count, and a sale made meanwhile stays counted.
    const QList<QVariantList> lines = Rows(
        QStringLiteral("SELECT order_product_id, product_id, quantity FROM "
                       "/*PREFIX*/order_product WHERE order_id = :id ORDER BY order_product_id"),
        {{QStringLiteral("id"), AOrderId}});
    for (const QVariantList& line : lines) {
        // The sign turns the ordered quantity into a change of stock: a line of 3 gives -3 when
        // stock is taken and 3 when it is given back.
        const int quantity = line.value(2).toInt() * ASign;
        // The list's values follow the order of the placeholders in the statement. The subtract
        // flag is the product's present one, not the one it had when the order was made.
        connection->ExecuteSQLParam(
            QStringLiteral("UPDATE /*PREFIX*/product SET quantity = quantity + :quantity WHERE "
                           "product_id = :product AND subtract = 1"),
            QVariantList{quantity, line.value(1)});
        // Options are found by order line, not by product, so two lines of one product with
        // different options each move their own. Each option value moves by the line's full
        // quantity and has a subtract flag of its own, independent of the product's.
        for (const QVariantList& option :
            Rows(QStringLiteral("SELECT product_option_value_id FROM /*PREFIX*/order_option WHERE "
                                "order_id = :id AND order_product_id = :line"),
                {{QStringLiteral("id"), AOrderId}, {QStringLiteral("line"), line.value(0)}}))
            connection->ExecuteSQLParam(
                QStringLiteral("UPDATE /*PREFIX*/product_option_value SET quantity = quantity + "
                               ":quantity WHERE product_option_value_id = :value AND subtract = 1"),
                QVariantList{quantity, option.value(0)});
    }
}

// Tries the code itself as a status name before its mapped name, so a shop's own status wins.
// "Completed" is searched first as "Completed" and, if the shop has no such status, as "Complete".
int TPluginOrderManager::ShopStatusOfCode(const QString& AStatusCode)
{
    const QString code = AStatusCode.trimmed();
    if (code.isEmpty())
        return 0;
    const QString language = QString::number(ci().CurrentLanguageId(1));
    QStringList names{code};
    const QString mapped = MarketplaceStatusNames().value(code.toLower());
    if (!mapped.isEmpty())
        names.append(mapped);
    for (const QString& name : names) {
        // The name is escaped because the table holds names in stored form. With several statuses
        // of one name, the lowest id is taken.
        const QList<QVariantList> rows =
            Rows(QStringLiteral("SELECT order_status_id FROM /*PREFIX*/order_status WHERE "
                                "LOWER(name) = LOWER(:name) AND language_id = :language "
                                "ORDER BY order_status_id LIMIT 1"),
                {{QStringLiteral("name"), EscapeShopText(name)},
                    {QStringLiteral("language"), language}});
        if (!rows.isEmpty())
            return rows.first().value(0).toInt();
    }
    return 0;
}

bool TPluginOrderManager::UpdateOrderStatus(int AOrderId, const QString& AStatusCode)
{
    const int status = ShopStatusOfCode(AStatusCode);
    if (status <= 0)
        return false;
    const QList<QVariantList> current =
        Rows(QStringLiteral("SELECT order_status_id FROM `/*PREFIX*/order` WHERE order_id = :id"),
            {{QStringLiteral("id"), AOrderId}});
    // An order that does not exist also ends here with false. Stopping on an equal status keeps
    // repeated runs from adding history rows or moving stock twice.
    if (current.isEmpty() || current.first().value(0).toInt() == status)
        return false;
    // Judged from the row read before the update; afterwards the old status would be gone and the
    // change could not be seen.
    const bool heldStock = StatusHoldsStock(current.first().value(0).toInt());
    const bool holdsStock = StatusHoldsStock(status);
    TTbConnection* connection = TDataOperator::GetConnection();
    if (connection == nullptr)
        throw EProgrammingError(QStringLiteral("There is no shop connection"));
    const QString now = orderManagerNow();
    connection->ExecuteSQLParam(
        QStringLiteral("UPDATE `/*PREFIX*/order` SET order_status_id = :status, date_modified = "
                       ":now WHERE order_id = :id"),
        QVariantList{status, now, AOrderId});
    // The row the shop's admin adds with a status change.
    connection->ExecuteSQLParam(
        QStringLiteral("INSERT INTO /*PREFIX*/order_history (order_id, order_status_id, notify, "
                       "comment, date_added) VALUES (:id, :status, 0, '', :now)"),
        QVariantList{AOrderId, status, now});
    // Only a shop with the status settings gives stock back; an order of
    // such a shop made without its stock takes it now.
    if (StockStatuses() && heldStock != holdsStock)
        MoveOrderStock(AOrderId, holdsStock ? -1 : 1);
    return true;
}

// AGroupId is an output and is set on every normal return: the default group for a guest or a new
// customer, the customer's own group for a known one.
int TPluginOrderManager::FindOrCreateCustomer(const TCustomerRec& ACustomer, int& AGroupId)
{
    TOCCartSettings settings(&ci());
    AGroupId = settings.DefaultCustomerGroupID();
    const QString email = ACustomer.Email.trimmed();
    if (email.isEmpty())
        return 0;  // a guest order
    // The address is compared in its escaped form, as stored, and without regard to letter case.
    // Of several accounts with it, the lowest customer_id is used.
    const QList<QVariantList> rows =
        Rows(QStringLiteral("SELECT customer_id, customer_group_id FROM /*PREFIX*/customer WHERE "
                            "LOWER(email) = LOWER(:email) ORDER BY customer_id LIMIT 1"),
            {{QStringLiteral("email"), EscapeShopText(email)}});
    if (!rows.isEmpty()) {
        AGroupId = rows.first().value(1).toInt();
        return rows.first().value(0).toInt();
    }
    const QString table = QStringLiteral("customer");
    TNewShopCustomer customer;
    customer.Firstname = TypedTextFitting(table, QStringLiteral("firstname"), ACustomer.Firstname);
    customer.Lastname = TypedTextFitting(table, QStringLiteral("lastname"), ACustomer.Lastname);
    customer.Email = TypedTextFitting(table, QStringLiteral("email"), email);
    customer.Telephone = TypedTextFitting(table, QStringLiteral("telephone"), ACustomer.Phone);
    customer.Values = {{QStringLiteral("status"), 1}, {QStringLiteral("safe"), 0},
        {QStringLiteral("newsletter"), 0}};
    TShopRowWriter writer(&ci(), table);
    const int id = InsertShopCustomer(writer, customer);
    // Thrown rather than returned as 0, since 0 already means a guest. CreateShopOrder catches it,
    // so no order is written for a buyer who could not be saved.
    if (id <= 0)
        throw Exception(
            QStringLiteral("The customer was not written: %1").arg(writer.Errors().join(u'\n')));
    return id;
}

// Gathers every column, line and total in a TSale first and writes only at the end; the customer
// alone is saved earlier, because the order row needs its id. It does not check for an existing
// order: a second call with the same record writes a second order.
int TPluginOrderManager::CreateShopOrder(
    const TOrderRec& AOrder, const TCustomerRec& ACustomer, const QList<TOrderedProdRec>& AProducts)
{
    try {
        TOCConnectionInfo& shop = ci();
        const int language = shop.CurrentLanguageId(1);
        const int version = shop.StoreVersion();
        int groupId = 0;
        const int customerId = FindOrCreateCustomer(ACustomer, groupId);

        // The country and zone by their codes, as the storefront stores
        // their names beside the ids.
        int countryId = 0;
        QString country;
        int zoneId = 0;
        // Starts as the buyer's own text and is replaced only when the shop knows the zone, so an
        // unknown state is still kept, with zone_id 0.
        QString zone = ACustomer.State.trimmed();
        if (const QList<QVariantList> rows =
                Rows(QStringLiteral("SELECT country_id, name FROM /*PREFIX*/country WHERE "
                                    "iso_code_2 = :code OR iso_code_3 = :code LIMIT 1"),
                    {{QStringLiteral("code"), ACustomer.Country.trimmed()}});
            !rows.isEmpty()) {
            countryId = rows.first().value(0).toInt();
            // Decoded because the text lambda escapes it again on the way into the order; without
            // this an escaped character in the name would be escaped twice.
            country = DecodeShopText(rows.first().value(1).toString());
            // Searched only within the country found, since zone codes repeat between countries.
            // The buyer's state may be a code or a full name.
            if (const QList<QVariantList> zones =
                    Rows(QStringLiteral("SELECT zone_id, name FROM /*PREFIX*/zone WHERE "
                                        "country_id = :country AND (code = :zone OR name = "
                                        ":zone) LIMIT 1"),
                        {{QStringLiteral("country"), countryId},
                            {QStringLiteral("zone"), EscapeShopText(zone)}});
                !zones.isEmpty()) {
                zoneId = zones.first().value(0).toInt();
                zone = DecodeShopText(zones.first().value(1).toString());
            }
        }
        // An unknown country code is kept as text, with country_id 0.
        if (country.isEmpty())
            country = ACustomer.Country.trimmed();

        // The order's own currency when the shop has it, else the shop's.
        // The shop keeps amounts in its default currency and shows them
        // multiplied by the order currency's value: the marketplace's
        // amounts are divided by it, as the checkout converts them.
        TNewOrderCurrency currency;
        const TOCCartSettings settings(&shop);
        for (const QString& code : {AOrder.Currency.trimmed(),
                 settings.StoreSettingValue(QStringLiteral("config_currency"))}) {
            if (code.isEmpty())
                continue;
            const QList<QVariantList> rows =
                Rows(QStringLiteral("SELECT currency_id, code, value, symbol_left, symbol_right "
                                    "FROM /*PREFIX*/currency WHERE code = :code LIMIT 1"),
                    {{QStringLiteral("code"), code}});
            if (!rows.isEmpty()) {
                const QVariantList& row = rows.first();
                currency.Id = row.value(0).toInt();
                currency.Code = row.value(1).toString();
                // The value is kept as text beside the number, so the order row receives what the
                // currency table gave, without a trip through a double.
                currency.ValueText = row.value(2).toString();
                currency.Value = row.value(2).toDouble();
                currency.SymbolLeft = row.value(3).toString();
                currency.SymbolRight = row.value(4).toString();
                break;
            }
        }
        // Guards the division in the stored lambda. Written as "not above 0" so that a NaN is
        // refused along with zero and negative values.
        if (!(currency.Value > 0))
            throw Exception(QStringLiteral("The currency %1 has no value").arg(currency.Code));
        // With a currency value of 1.25, a marketplace amount of 25 is stored as "20.0000".
        const auto stored = [&currency](double AAmount) {
            return orderManagerAmount(AAmount / currency.Value);
        };

        TNewOrderWriter::TSale sale;
        const QString orderTable = QStringLiteral("order");
        // Writes the value as given, without cutting or escaping: for ids, numbers and the
        // marketplace ID. Text from the buyer belongs in the text lambda below.
        const auto column = [&](const QString& AName, const QString& AValue) {
            sale.Order.append({AName, QString(), AValue, orderTable, language});
        };
        const auto text = [&](const QString& AName, const QString& AText) {
            column(AName, StoredText(orderTable, AName, AText));
        };
        const auto number = [](int A) { return QString::number(A); };
        column(QStringLiteral("store_id"), QStringLiteral("0"));
        column(QStringLiteral("customer_id"), number(customerId));
        column(QStringLiteral("customer_group_id"), number(groupId));
        text(QStringLiteral("firstname"), ACustomer.Firstname);
        text(QStringLiteral("lastname"), ACustomer.Lastname);
        text(QStringLiteral("email"), ACustomer.Email);
        text(QStringLiteral("telephone"), ACustomer.Phone);
        text(QStringLiteral("fax"), ACustomer.Phone2);
        // The buyer record holds a single address, so the payment and the shipping columns are
        // filled with the same values.
        for (const QString& prefix : {QStringLiteral("payment_"), QStringLiteral("shipping_")}) {
            text(prefix + QStringLiteral("firstname"), ACustomer.Firstname);
            text(prefix + QStringLiteral("lastname"), ACustomer.Lastname);
            text(prefix + QStringLiteral("company"), ACustomer.Company);
            text(prefix + QStringLiteral("address_1"), ACustomer.Street);
            text(prefix + QStringLiteral("address_2"), ACustomer.Street2);
            text(prefix + QStringLiteral("city"), ACustomer.City);
            text(prefix + QStringLiteral("postcode"), ACustomer.Postcode);
            text(prefix + QStringLiteral("country"), country);
            column(prefix + QStringLiteral("country_id"), number(countryId));
            text(prefix + QStringLiteral("zone"), zone);
            column(prefix + QStringLiteral("zone_id"), number(zoneId));
        }
        text(QStringLiteral("payment_method"), AOrder.PaymentMethod);
        text(QStringLiteral("payment_code"), AOrder.PaymentMethod);
        // Both bounds are exclusive: these two columns are filled for versions 15300 to 19999.
        if (version > kOrderManagerVersion153 && version < kOrderManagerVersion2) {
            column(QStringLiteral("payment_company_id"), QString());
            column(QStringLiteral("payment_tax_id"), QString());
        }
        text(QStringLiteral("shipping_method"), AOrder.ShipmentMethod);
        text(QStringLiteral("shipping_code"), AOrder.ShipmentMethod);
        text(QStringLiteral("comment"), AOrder.Comment);
        column(QStringLiteral("total"), stored(AOrder.Total));
        // Not listed by the shop's admin until every row is in.
        column(QStringLiteral("order_status_id"), QStringLiteral("0"));
        column(QStringLiteral("language_id"), number(language));
        column(QStringLiteral("currency_id"), number(currency.Id));
        column(QStringLiteral("currency_code"), currency.Code);
        column(QStringLiteral("currency_value"),
            currency.ValueText.isEmpty() ? QStringLiteral("1") : currency.ValueText);
        // The marketplace ID with the order itself (its column was checked,
        // its length too): an order never stands without it.
        if (!AOrder.AddonField.Name.isEmpty())
            column(AOrder.AddonField.Name, AOrder.AddonField.Value.trimmed());
        QString url = shop.StoreUrl().trimmed();
        if (!url.isEmpty() && !url.endsWith(u'/'))
            url.append(u'/');
        column(QStringLiteral("store_url"), url);

        // An unknown code does not stop the order: it gets the shop's default order status, or 1
        // when that setting has no value.
        int status = ShopStatusOfCode(AOrder.Status);
        if (status <= 0)
            status = settings.StoreSettingInt(QStringLiteral("config_order_status_id")).value_or(1);
        // The status the order is meant to have travels apart from the order_status_id column,
        // which is filled with 0 above.
        sale.OrderStatusId = status;
        // Stock only with a status that holds it, as the shop's own rule.
        const bool takesStock = StatusHoldsStock(status);

        const double rate = AOrder.GetTaxRate();
        for (const TOrderedProdRec& product : AProducts) {
            TNewOrderWriter::TLine line;
            line.ProductId = product.IdProd;
            line.Quantity = product.QtySold;
            // Both are needed: a product whose stock is managed, and a status that holds stock.
            line.Subtract = product.IsManageStock && takesStock;
            // A record whose price was never set carries -1, which would make the line negative;
            // it counts as 0.
            const double unit = std::max(product.UnitPrice, 0.0);
            // The name and model arrive in stored form and are not escaped again. The tax is for
            // one piece, not for the line: a unit price of 20 at 19 percent gives 3.8 whatever the
            // quantity. The line total is computed from the unrounded price, so three pieces at
            // 0.33333 give 1.0000 beside a price of 0.3333, with a currency value of 1.
            line.Columns = {{QStringLiteral("product_id"), product.IdProd},
                {QStringLiteral("name"), product.Name}, {QStringLiteral("model"), product.Model},
                {QStringLiteral("quantity"), product.QtySold},
                {QStringLiteral("price"), stored(unit)},
                {QStringLiteral("total"), stored(unit * product.QtySold)},
                {QStringLiteral("tax"), stored(unit * rate / 100)}, {QStringLiteral("reward"), 0}};
            sale.Lines.append(line);
        }

        int sort = 0;
        // Adds one row to the order's totals. The counter grows with each call, so the order of
        // the calls below is the order of the rows, and a skipped tax or shipping row leaves no
        // gap.
        const auto total = [&](const QString& ACode, const QString& ATitle, double AValue) {
            QList<std::pair<QString, QVariant>> row{{QStringLiteral("code"), ACode},
                {QStringLiteral("title"),
                    StoredText(QStringLiteral("order_total"), QStringLiteral("title"), ATitle)}};
            // 1.5 keeps the shown amount beside the value.
            if (version < kOrderManagerVersion2)
                row.append({QStringLiteral("text"), currency.Text(AValue / currency.Value)});
            row.append({QStringLiteral("value"), stored(AValue)});
            row.append({QStringLiteral("sort_order"), ++sort});
            sale.Totals.append(row);
        };
        total(QStringLiteral("sub_total"), QStringLiteral("Sub-Total"), AOrder.SubTotal);
        // The stated tax wins over the rate. With only a rate of 19 percent on a subtotal of 50,
        // the tax is 9.5.
        const double tax = AOrder.TaxAmount > 0 ? AOrder.TaxAmount : AOrder.SubTotal * rate / 100;
        // Compared after rounding to four places, so that a remainder such as 0.00004 does not add
        // a row showing zero.
        if (std::round(tax * 10000.0) > 0)
            total(QStringLiteral("tax"), GetTaxTitle(), tax);
        if (AOrder.ShippingCost > 0)
            total(QStringLiteral("shipping"),
                AOrder.ShipmentMethod.isEmpty() ? QStringLiteral("Shipping")
                                                : AOrder.ShipmentMethod,
                AOrder.ShippingCost);
        // The marketplace's own total, not the sum of the rows above.
        total(QStringLiteral("total"), QStringLiteral("Total"), AOrder.Total);

        TNewOrderWriter writer(&shop);
        writer.SetLogTag(QStringLiteral("TEbayOrderManager.CreateShopOrder"));
        QStringList stockErrors;
        const int id = writer.Write(sale, stockErrors);
        if (id <= 0) {
            LogStr(QStringLiteral("The order was not written: %1").arg(writer.Errors().join(u'\n')),
                QStringLiteral("TEbayOrderManager.CreateShopOrder"));
            return 0;
        }
        return id;
    } catch (const std::exception& e) {
        // Exceptions from the steps above end here, so the caller sees a failure only as 0.
        // UpdateOrderStatus differs: it lets them through.
        LogException(e, QStringLiteral("TEbayOrderManager.CreateShopOrder"));
        return 0;
    }
}

}  // namespace tb
