/*
 * Holds one counter sale in memory, from the search for a product to the written order. Found
 * products become lines, and a change to lines, customer, addresses or delivery leads to
 * Recalculate, which rebuilds each figure from prices, options and tax rules. The customer's group
 * ties the parts together: it selects specials and discounts and opens the way to taxes, so it has
 * to be set before the totals are built. At the end CreateOrder lets CheckSale refuse an
 * incomplete sale, recalculates once more and has WriteOrder turn the state into rows for the
 * order writer. Expected refusals come back in result records, and the larger operations catch
 * exceptions, log them and report failure.
 */
#include "shopmodel/PosSaleModel.h"

#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SimpleSQLProcessor.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "shopmodel/NewOrderWriter.h"
#include "shopmodel/OldModelSupport.h"
#include "shopmodel/OrderEditModel.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "shopmodel/ShopTaxRules.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace tb {

namespace {

// Below this store version order_total has a text column of its own.
constexpr int kPosVersion2 = 20000;
// Below this version SearchCustomers also asks for approved = 1; from it on the query does not
// name that column.
constexpr int kPosVersion3 = 30000;
// Matches past this count are cut off after sorting by name, with no sign to the caller that there
// were more.
constexpr int kPosCustomerLimit = 500;
constexpr int kPosProductLimit = 500;

// Every row of a read, the operator's connection logging a failure; false
// when the read failed.
template <typename F> bool PosEachRow(const QString& ASql, F&& ARow)
{
    // The reader lives only for this call, so a callback must copy what it needs and keep no
    // reference to the row.
    TDataOperator reader;
    reader.Activate(ASql);
    TTbQuery& rows = reader.DataSet();
    if (!rows.isOpen())
        return false;
    for (rows.first(); !rows.eof(); rows.next())
        ARow(rows);
    return true;
}

// A column the table does not have gives the default instead of an error. That lets the "SELECT *"
// reads below serve store versions whose tables differ.
int PosInt(const TTbQuery& ARows, QStringView AField, int ADefault = 0)
{
    const TDataField* field = ARows.findField(AField);
    return field ? static_cast<int>(field->asInteger(ADefault)) : ADefault;
}

// As with PosInt, a missing column is no error: it reads as a null string, which callers treat
// like empty text.
QString PosText(const TTbQuery& ARows, QStringView AField)
{
    const TDataField* field = ARows.findField(AField);
    return field ? field->asString() : QString();
}

// A number the shop stores as text ("5.00"): "." first, the other
// separator second, 0 when it is none.
double PosNumber(const QString& AText)
{
    const QString text = AText.trimmed();
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
    // Text such as "inf" or "nan" can parse as a number, so the finite test keeps it from
    // spreading through every total.
    return ok && std::isfinite(value) ? value : 0;
}

// The whole trimmed text must be an integer that fits: "12" gives 12, while "", "12.0" and an
// overflowing number all give the default.
int PosIntOf(const QString& AText, int ADefault)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

// An amount with "." and four decimals, as the shop's decimal(15,4)
// columns hold it.
QString PosAmount(double AValue)
{
    // Rounds before formatting: 12.34567 becomes 123456.7, then 123457, and is written as
    // "12.3457". A whole 3 is written as "3.0000".
    return QString::number(std::round(AValue * 10000.0) / 10000.0, 'f', 4);
}

// The stored text as the user reads it.
QString PosShown(const QString& AStored)
{
    return DecodeShopText(AStored);
}

}  // namespace

// --- the writer ----------------------------------------------------------------------------

class TPosSaleModel::TWriter : public TNewOrderWriter {
public:
    using TNewOrderWriter::TNewOrderWriter;
};

// --- creation ------------------------------------------------------------------------------

TPosSaleModel::TPosSaleModel(QObject* AOwner, TPosSaleModelOptions AOptions)
    : TOCComponent(AOwner), FOptions(std::move(AOptions))
{
    ReadShopSettings();
    ReadOrderStatuses();
    ReadCurrency();
    FShippingPayment = std::make_unique<TShippingPayment>(this, FOptions.ShippingPayment);
    // The callback reads FMethodsChanged when it fires, so an event set after construction still
    // works. The test is needed because calling an empty std::function throws.
    const auto changed = [this](TShippingPayment*) {
        if (FMethodsChanged)
            FMethodsChanged();
    };
    FShippingPayment->SetAfterGetShippingEvent(changed);
    FShippingPayment->SetAfterGetPaymentEvent(changed);
}

TPosSaleModel::~TPosSaleModel() = default;

// Reads one setting of store 0 and runs a query on each call, with no cache. A missing key is
// meant to come back as empty text, which the callers turn into their own default.
QString TPosSaleModel::SettingValue(const QString& AKey) const
{
    TSimpleSQLProcessor sql;
    return sql.GetSQLResultAsString(
        QStringLiteral("SELECT `value` FROM `/*PREFIX*/setting` WHERE (`store_id` = 0) AND "
                       "(`key` = %1)")
            .arg(OldSqlLiteral(AKey)),
        QString());
}

void TPosSaleModel::ReadShopSettings()
{
    // Only the text "1" switches this on. While it is off, AddLine refuses products without stock
    // and SetLineQuantity cuts quantities to the stock.
    FStockCheckout =
        SettingValue(QStringLiteral("config_stock_checkout")).trimmed() == QStringLiteral("1");
    // -1 marks a store without a usable country; TaxAddresses then leaves the store's address out
    // of the tax rules.
    FStoreCountry = PosIntOf(SettingValue(QStringLiteral("config_country_id")), -1);
    FStoreZone = PosIntOf(SettingValue(QStringLiteral("config_zone_id")), -1);
}

// The names are those of the current language, and CheckSale accepts only a status from this list.
// If the read fails the list stays empty and no sale can pass that check.
void TPosSaleModel::ReadOrderStatuses()
{
    FOrderStatuses.clear();
    PosEachRow(QStringLiteral("SELECT order_status_id, name FROM /*PREFIX*/order_status WHERE "
                              "language_id = %1 ORDER BY name, order_status_id")
                   .arg(OldCurrentLanguage(ci())),
        [this](TTbQuery& ARows) {
            FOrderStatuses.append(
                {PosInt(ARows, u"order_status_id"), PosShown(PosText(ARows, u"name"))});
        });
}

void TPosSaleModel::ReadCurrency()
{
    // The currency the shop's prices are in: its default one when that has
    // the value 1, else the first of value 1.
    const QString preferred = SettingValue(QStringLiteral("config_currency")).trimmed();
    // Reset first, so that a shop without a currency of value 1 ends with 0, which CheckSale
    // refuses.
    FCurrencyID = 0;
    FCurrencyCode.clear();
    // In MySQL the comparison in ORDER BY yields 1 or 0, so the preferred code sorts first. If the
    // default currency has another value, the WHERE drops it and the lowest currency_id of value 1
    // is taken.
    PosEachRow(QStringLiteral("SELECT currency_id, code FROM /*PREFIX*/currency WHERE value = 1 "
                              "ORDER BY (code = %1) DESC, currency_id")
                   .arg(OldSqlLiteral(preferred)),
        [this](TTbQuery& ARows) {
            // PosEachRow cannot be stopped early, so the rows after the first one are skipped
            // here.
            if (FCurrencyID > 0)
                return;
            FCurrencyID = PosInt(ARows, u"currency_id");
            FCurrencyCode = PosText(ARows, u"code");
        });
}

int TPosSaleModel::NextOrderNumberHint()
{
    // A hint for the header only: the order's id is the server's.
    TSimpleSQLProcessor sql;
    // Three outcomes are told apart: an invalid variant is a failed read and gives 0, a null one
    // is an empty table and gives 1, and a highest id of 41 gives 42.
    const QVariant max =
        sql.GetSQLResultAsVariant(QStringLiteral("SELECT MAX(order_id) FROM `/*PREFIX*/order`"));
    if (!max.isValid())
        return 0;
    return max.isNull() ? 1 : max.toInt() + 1;
}

bool TPosSaleModel::MayModifyOrders()
{
    return AccessGranted(kOrderRight);
}

// --- products and lines --------------------------------------------------------------------

bool TPosSaleModel::SearchProducts(
    TDataOperator& AResults, const QString& AText, const QStringList& AFields, bool AShowDisabled)
{
    TSearchParameters parameters;
    parameters.SearchString = AText;
    parameters.Fields = AFields;
    parameters.ExactMatch = false;
    parameters.Limit = kPosProductLimit;
    parameters.ShowDisabled = AShowDisabled;
    // Without a customer FCustGroup is -1, which the criteria receive as 0.
    TProductSearchCriteria criteria = ProductSearchCriteria(parameters);
    // The reward points of the customer's group come with the rows.
    criteria.CustomerGroupID = std::max(FCustGroup, 0);
    // False stands for a search that failed; a search that found nothing still returns what
    // OpenProductSearch reports. AddFirstFound relies on that difference to choose its outcome.
    try {
        return OpenProductSearch(AResults, ci(), criteria);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.SearchProducts"));
        return false;
    }
}

TProductRecord TPosSaleModel::ProductRecordOf(TDataSet& AResult) const
{
    return ProductSearchRecord(ci(), AResult);
}

// A product has at most one line, because AddLine raises the quantity of an existing one. Options
// and prices are stored by product id too, so two lines of one product would share them.
int TPosSaleModel::LineOfProduct(int AProductId) const
{
    for (qsizetype i = 0; i < FLines.size(); ++i)
        if (FLines.at(i).ProductId == AProductId)
            return int(i);
    return -1;
}

// The reference points into FLines and must not be kept across an append or a removal. A bad index
// throws, and the quantity and price setters pass that exception on to their caller.
TPosLine& TPosSaleModel::LineAt(int AIndex)
{
    if (AIndex < 0 || AIndex >= FLines.size())
        throw EArgumentOutOfRange();
    return FLines[AIndex];
}

// AddLine does the work; this wrapper turns its exceptions into the outcome Failed and brings the
// totals up to date. After an exception the result holds no product name, since AddLine's own
// result was never assigned.
TPosAddResult TPosSaleModel::AddProduct(const TProductRecord& ARecord)
{
    TPosAddResult result;
    try {
        result = AddLine(ARecord);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.AddProduct"));
        result.Outcome = TPosAddOutcome::Failed;
    }
    if (result.Added())
        Recalculate();
    return result;
}

// The order of the checks decides the answer. A product already in the sale is raised without a
// look at the new record's status, and a disabled product is reported as disabled even when it is
// also out of stock.
TPosAddResult TPosSaleModel::AddLine(const TProductRecord& ARecord)
{
    TPosAddResult result;
    const int productId = PosIntOf(ProductRecordValue(ARecord, QStringLiteral("product_id")), -1);
    result.ProductName = ProductRecordValue(ARecord, QStringLiteral("name"));
    if (productId <= 0) {
        result.Outcome = TPosAddOutcome::NotFound;
        return result;
    }
    if (const int at = LineOfProduct(productId); at >= 0) {
        // The raise obeys the stock limit. With 3 in stock, 3 on the line and stock checkout off,
        // 4 is asked for, 3 remains and QuantityCut is set, while the outcome is still
        // QuantityRaised.
        result.QuantityCut = SetLineQuantity(at, FLines.at(at).Quantity + 1).NotAvailable;
        result.Outcome = TPosAddOutcome::QuantityRaised;
        result.LineIndex = at;
        result.ProductName = FLines.at(at).Name;
        return result;
    }
    // A record without a readable status counts as disabled.
    if (PosIntOf(ProductRecordValue(ARecord, QStringLiteral("status")), 0) == 0) {
        result.Outcome = TPosAddOutcome::Disabled;
        return result;
    }
    TPosLine line;
    line.ProductId = productId;
    line.Name = result.ProductName;
    line.Model = ProductRecordValue(ARecord, QStringLiteral("model"));
    // OriginalPrice keeps the product's own price for good; Price starts from it and may be
    // replaced by a special, a discount or the user's entry.
    line.OriginalPrice = PosNumber(ProductRecordValue(ARecord, QStringLiteral("price")));
    line.Price = line.OriginalPrice;
    line.Points = PosIntOf(ProductRecordValue(ARecord, QStringLiteral("points")), 0);
    line.TaxClassId = PosIntOf(ProductRecordValue(ARecord, QStringLiteral("tax_class_id")), 0);
    // InStockOrigin stays as the record gave it and is the base of every later limit; InStock is
    // what remains after this line's quantity.
    line.InStockOrigin = PosIntOf(ProductRecordValue(ARecord, QStringLiteral("quantity")), 0);
    line.InStock = line.InStockOrigin;
    line.StockStatusId =
        PosIntOf(ProductRecordValue(ARecord, QStringLiteral("stock_status_id")), 0);
    line.Image = ProductRecordValue(ARecord, QStringLiteral("image")).trimmed();
    if (!line.Image.isEmpty()) {
        // Without a store address ImageUrl stays empty. The slash is added only when absent, so
        // the path never gets two.
        QString url = ci().StoreUrl().trimmed();
        if (!url.isEmpty()) {
            if (!url.endsWith(u'/'))
                url.append(u'/');
            line.ImageUrl = url + QStringLiteral("image/") + line.Image;
        }
    }
    // Tested before anything is read or stored, so a refused product leaves no prices, options or
    // line behind.
    if (line.InStockOrigin <= 0 && !FStockCheckout) {
        result.Outcome = TPosAddOutcome::NotAvailable;
        return result;
    }
    // The new product is not in FLines yet, and Recalculate does not read prices again while the
    // group stays the same. Without this call its special or discount would be missed and the line
    // would fall back to OriginalPrice.
    RefreshPrice(productId);
    if (const std::optional<TPriceValue> entry = PriceOf(productId, 1); entry)
        line.Price = entry->Price;
    line.Quantity = 1;
    // Can go below zero when stock checkout lets a product without stock be sold, hence the floor.
    line.InStock = std::max(0, line.InStockOrigin - 1);
    FLines.append(line);
    // A failure to load the options is only logged there; the line stays in the sale without them.
    AddOptionsInfo(productId);
    result.Outcome = TPosAddOutcome::Added;
    result.LineIndex = int(FLines.size() - 1);
    return result;
}

TPosAddResult TPosSaleModel::AddProductById(int AProductId)
{
    TDataOperator results;
    TProductSearchCriteria criteria;
    // An exact search on the id alone with a limit of one row, so the text cannot match other
    // products by name or code.
    criteria.Text = QString::number(AProductId);
    criteria.Fields = {psfId};
    criteria.ExactMatch = true;
    criteria.Limit = 1;
    criteria.CustomerGroupID = std::max(FCustGroup, 0);
    // Stays false when the search throws. AddFirstFound then returns an untouched result instead
    // of NotFound, so a failure is not shown as an unknown product.
    bool opened = false;
    try {
        opened = OpenProductSearch(results, ci(), criteria);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.AddProductById"));
    }
    return AddFirstFound(results, opened);
}

TPosAddResult TPosSaleModel::AddProductByCode(
    const QString& ACode, const QStringList& AFields, bool AShowDisabled)
{
    TPosAddResult result;
    // A blank code must not reach the search, because AddFirstFound would add whatever row came
    // first.
    if (ACode.trimmed().isEmpty()) {
        result.Outcome = TPosAddOutcome::NotFound;
        return result;
    }
    TDataOperator results;
    const bool opened = SearchProducts(results, ACode, AFields, AShowDisabled);
    return AddFirstFound(results, opened);
}

// Shared end of both lookups: only the first row is added, in the order of the search, however
// many rows matched.
TPosAddResult TPosSaleModel::AddFirstFound(TDataOperator& AResults, bool AOpened)
{
    TPosAddResult result;
    if (!AOpened)
        return result;
    if (AResults.DataSet().isEmpty()) {
        result.Outcome = TPosAddOutcome::NotFound;
        return result;
    }
    AResults.DataSet().first();
    return AddProduct(ProductRecordOf(AResults.DataSet()));
}

// Keeps an entry only for products that have options, so a null from OptionsInfo means there is
// nothing to choose or to add to the price.
void TPosSaleModel::AddOptionsInfo(int AProductId)
{
    try {
        auto info = std::make_unique<TOcProductOptionsInfo>(this, AProductId);
        TModelGetDataProductOptionFull& options = info->Options();
        options.First();
        if (options.Eof()) {
            // An entry can be left from an earlier line of this product, since RemoveProducts does
            // not touch the dictionary.
            FProductOptionsDict.erase(AProductId);
            return;
        }
        // Replacing the entry also discards the choices made on an earlier, removed line, so the
        // product starts fresh.
        FProductOptionsDict[AProductId] = std::move(info);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.AddProductOptionsInfo"));
    }
}

// The dictionary keeps ownership; the pointer is valid only until AddOptionsInfo replaces or
// erases the product's entry.
TOcProductOptionsInfo* TPosSaleModel::OptionsInfo(int AProductId) const
{
    const auto it = FProductOptionsDict.find(AProductId);
    return it == FProductOptionsDict.end() ? nullptr : it->second.get();
}

// The quantity is at least 1 and, with stock checkout off, at most the stock. With 5 in stock,
// asking for 8 gives 5, NotAvailable and an InStock of 0; with stock checkout on, 8 is kept and
// InStock is still 0.
TPosQuantityResult TPosSaleModel::SetLineQuantity(int AIndex, int AQuantity)
{
    TPosLine& line = LineAt(AIndex);
    TPosQuantityResult result;
    int quantity = std::max(AQuantity, 1);
    if (quantity > line.InStockOrigin && !FStockCheckout) {
        result.NotAvailable = true;
        quantity = std::max(line.InStockOrigin, 1);
    }
    line.Quantity = quantity;
    line.InStock = std::max(0, line.InStockOrigin - quantity);
    result.Quantity = quantity;
    // The price may change as well as the sums, since a quantity discount can begin or end at the
    // new number.
    Recalculate();
    return result;
}

// Stepping down from 1 leaves 1, because SetLineQuantity raises smaller numbers; a line goes away
// only through RemoveProducts or ClearOrder.
TPosQuantityResult TPosSaleModel::ChangeLineQuantity(int AIndex, int AStep)
{
    return SetLineQuantity(AIndex, LineAt(AIndex).Quantity + AStep);
}

// The flag makes RecalculateLines leave this price alone, so later changes of customer or quantity
// no longer bring in specials or discounts. OriginalPrice is kept, and LineReference shows it as
// the regular price.
void TPosSaleModel::SetLinePrice(int AIndex, double APrice)
{
    TPosLine& line = LineAt(AIndex);
    line.Price = APrice;
    line.PriceFormedManually = true;
    Recalculate();
}

// Sets only the price with tax; the net price stays. From then on the line's tax is the difference
// between the two and the tax rules are not asked for it.
void TPosSaleModel::SetLinePriceWithTax(int AIndex, double APriceInclTax)
{
    TPosLine& line = LineAt(AIndex);
    line.PriceInclTax = APriceInclTax;
    line.PriceWTFormedManually = true;
    Recalculate();
}

void TPosSaleModel::RemoveProducts(const QList<int>& AProductIds)
{
    // Ids that are not in the sale are ignored. Indexes held by the caller may point at other
    // lines afterwards.
    FLines.removeIf([&](const TPosLine& ALine) { return AProductIds.contains(ALine.ProductId); });
    Recalculate();
}

QString TPosSaleModel::LineReference(const TPosLine& ALine)
{
    QString text =
        QStringLiteral("ID : %1;  In Stock : %2").arg(ALine.ProductId).arg(ALine.InStock);
    // The regular price is shown only when the line's price differs from it, as with a special or
    // a price typed in.
    if (ALine.Price != ALine.OriginalPrice)
        text += QStringLiteral(" Regular Price: ") + QString::number(ALine.OriginalPrice, 'f', 2);
    return text;
}

// Converts both ways with a rate in percent. At 20, an excluding price of 100 gives 120, and an
// including price of 120 is divided by 1.2 and gives 100.
double TPosSaleModel::ConvertPriceTax(bool AInclToExcl, double ARate, double APrice)
{
    if (AInclToExcl)
        return APrice / (ARate / 100.0 + 1.0);
    return APrice + APrice * ARate / 100.0;
}

// Walks the lines in order and stops at the first required option with a blank value, returning
// the line's index so the caller can lead the user there.
std::optional<TPosMissingOption> TPosSaleModel::FirstMissingRequiredOption()
{
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        TOcProductOptionsInfo* info = OptionsInfo(FLines.at(i).ProductId);
        if (!info)
            continue;
        TModelGetDataProductOptionFull& options = info->Options();
        // The scan moves the current row of the options object that OptionsInfo hands out to
        // everyone, so the row is remembered first. An invalid id means there is no row to return
        // to.
        const QVariant at = options.Id();
        // Runs on every way out of this pass, including the early return from the loop.
        const TScopeExit restore([&options, at] {
            if (at.isValid())
                options.InstantLocateById(at, true);
        });
        // The returned record is built before the scope exit moves the cursor back, so its id and
        // name are those of the missing option.
        for (options.First(); !options.Eof(); options.Next())
            if (options.OptionRequired() && options.OptionValue().trimmed().isEmpty())
                return TPosMissingOption{int(i), options.Id().toInt(), options.OptionName()};
    }
    return std::nullopt;
}

// --- prices --------------------------------------------------------------------------------

void TPosSaleModel::RefreshPrice(int AProductId)
{
    // Has two modes: a positive id rereads that one product, anything else rebuilds the prices of
    // all lines, and only when they were never built or the group has changed.
    try {
        if (AProductId > 0) {
            // Marking the group as current for a single product holds because LoadCustomer and
            // ClearCustomer recalculate as part of changing FCustGroup, which brings the other
            // lines up to date first.
            FProdCustGroup = FCustGroup;
            ReadPriceRows({AProductId});
            return;
        }
        // Saves two queries on each change of quantity or price. The cost is that prices edited in
        // the shop meanwhile are not picked up for lines already in the sale.
        if (FPricesBuilt && FCustGroup == FProdCustGroup)
            return;
        FProdCustGroup = FCustGroup;
        FSpecials.clear();
        FDiscounts.clear();
        QList<int> ids;
        for (const TPosLine& line : FLines)
            if (!ids.contains(line.ProductId))
                ids.append(line.ProductId);
        ReadPriceRows(ids);
        FPricesBuilt = true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.RefreshPrice"));
    }
}

void TPosSaleModel::ReadPriceRows(const QList<int>& AProductIds)
{
    // Old entries go first, so a special that has ended, or a customer who was cleared, does not
    // leave a price behind.
    for (int id : AProductIds) {
        FSpecials.remove(id);
        FDiscounts.remove(id);
    }
    // Without a customer there is no group, and no special or discount.
    if (AProductIds.isEmpty() || FCustGroup < 0)
        return;
    // A day given in the options replaces the clock; otherwise it is this computer's local date,
    // not the database server's.
    const QDate day = FOptions.Today.isValid() ? FOptions.Today : QDate::currentDate();
    const QString today = OldSqlLiteral(day.toString(QStringLiteral("yyyy-MM-dd")));
    // Both date limits are inclusive, so a special that ends today still applies, and the zero
    // date means that side is open. The three texts of the last arg call are put in together, so a
    // percent sign in one is not taken for a placeholder.
    const auto sql = [&](const QString& ATable, const QString& AOrder) {
        return QStringLiteral("SELECT * FROM /*PREFIX*/%1 AS pp WHERE (pp.customer_group_id = %2) "
                              "AND (pp.product_id IN (%3)) AND ((pp.date_start <= %4) OR "
                              "(pp.date_start = '0000-00-00')) AND ((pp.date_end >= %4) OR "
                              "(pp.date_end = '0000-00-00')) ORDER BY %5")
            .arg(ATable)
            .arg(FCustGroup)
            .arg(OldIdList(AProductIds), today, AOrder);
    };
    // The shop's own order: the best special first, the discounts by
    // minimum quantity from the highest, then priority, then price.
    PosEachRow(sql(QStringLiteral("product_special"),
                   QStringLiteral("pp.priority ASC, pp.price ASC, pp.product_special_id")),
        [this](TTbQuery& ARows) {
            // Appending keeps the query's order, on which PriceOf depends: the first entry is the
            // best. The quantity is -1 because a special has no minimum.
            FSpecials[PosInt(ARows, u"product_id")].append(
                {ARows.fieldByName(u"price").asFloat(), PosInt(ARows, u"priority"), true, -1});
        });
    PosEachRow(sql(QStringLiteral("product_discount"),
                   QStringLiteral("pp.quantity DESC, pp.priority ASC, pp.price ASC, "
                                  "pp.product_discount_id")),
        [this](TTbQuery& ARows) {
            FDiscounts[PosInt(ARows, u"product_id")].append({ARows.fieldByName(u"price").asFloat(),
                PosInt(ARows, u"priority"), false, PosInt(ARows, u"quantity")});
        });
}

// A special wins over any discount, even a cheaper one. Discounts run from the highest minimum
// down: with 8.00 from 10 pieces and 9.00 from 5, a quantity of 7 skips the first and gets 9.00,
// and a quantity of 3 gets nothing, so the caller uses OriginalPrice.
std::optional<TPriceValue> TPosSaleModel::PriceOf(int AProductId, int AQuantity) const
{
    if (const auto special = FSpecials.constFind(AProductId);
        special != FSpecials.constEnd() && !special->isEmpty())
        return special->first();
    if (const auto discounts = FDiscounts.constFind(AProductId); discounts != FDiscounts.constEnd())
        for (const TPriceValue& entry : *discounts)
            if (entry.Quantity <= AQuantity)
                return entry;
    return std::nullopt;
}

// --- totals --------------------------------------------------------------------------------

TShopTaxRules& TPosSaleModel::TaxRules()
{
    // Built at the first taxed calculation and then kept, so a sale without a customer does not
    // create it.
    if (!FTaxRules)
        FTaxRules = std::make_unique<TShopTaxRules>();
    return *FTaxRules;
}

// The pointer leads into FAddresses and is void once the book is read again or cleared. An id of 0
// means that no address is chosen.
const TPosAddress* TPosSaleModel::FindAddress(int AAddressId) const
{
    if (AAddressId <= 0)
        return nullptr;
    for (const TPosAddress& address : FAddresses)
        if (address.AddressId == AAddressId)
            return &address;
    return nullptr;
}

void TPosSaleModel::Recalculate()
{
    // The totals are built from zero each time, since the steps below only add to them. The lines
    // come first and fill the subtotal and their taxes, then shipping and its tax are added, and
    // the sum is taken last.
    try {
        FTotalInfo = {};
        const TTaxAddresses addresses = TaxAddresses();
        // One state serves the whole run, passed through the lines and then the shipping tax.
        TTaxAddressState state;
        RecalculateLines(addresses, state);
        FTotalInfo.Shipping = FShippingCost;
        // The shop taxes shipping by the delivery method's tax class.
        if (FTotalInfo.Shipping > 0 && FCustomer.CustomerId > 0 && FShippingMethod >= 0
            && FShippingMethod < FShippingPayment->ShippingCount()) {
            const QString key = ShippingTaxClassSettingKey(
                ci().StoreVersion(), FShippingPayment->ShippingCode(FShippingMethod));
            // A delivery method without a tax class setting gives 0, and shipping is then untaxed.
            // The setting is queried again on each recalculation.
            const int taxClass = key.isEmpty() ? 0 : PosIntOf(SettingValue(key), 0);
            if (taxClass > 0) {
                for (const TTaxData& tax : TaxRules().UnitTaxes(
                         taxClass, FCustGroup, FTotalInfo.Shipping, addresses, state)) {
                    // The shipping tax goes both into the tax rows and into the sum of taxes, so
                    // that the two agree for it.
                    AddTaxData(FTotalInfo.TaxData, tax);
                    FTotalInfo.Taxes += tax.Value;
                }
            }
        }
        // With goods for 100, shipping of 5 and 20 percent on both, the taxes are 21 and the total
        // is 126.
        FTotalInfo.Total = FTotalInfo.Taxes + FTotalInfo.Shipping + FTotalInfo.SubTotal;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.ReCalcOrderPrices"));
    }
}

// Each address is optional and is filled only when known; the customer's two come from the address
// book by their chosen ids.
TTaxAddresses TPosSaleModel::TaxAddresses() const
{
    // An address of the book that is not chosen, or a store without a
    // country, cannot be a rule's base.
    TTaxAddresses addresses;
    if (const TPosAddress* a = FindAddress(FPaymentAddressId))
        addresses.Payment = TTaxAddress{a->CountryId, a->ZoneId};
    if (const TPosAddress* a = FindAddress(FShippingAddressId))
        addresses.Shipping = TTaxAddress{a->CountryId, a->ZoneId};
    if (FStoreCountry >= 0)
        addresses.Store = TTaxAddress{FStoreCountry, FStoreZone};
    return addresses;
}

void TPosSaleModel::RecalculateLines(const TTaxAddresses& AAddresses, TTaxAddressState& AState)
{
    // Without lines no prices are read. Shipping and its tax are still counted by the caller.
    if (FLines.isEmpty())
        return;
    RefreshPrice(-1);
    // Taxes only for a chosen customer, whose address book is read.
    const bool taxed = FCustomer.CustomerId > 0 && FCustGroup >= 0;
    // Within a line the order is fixed: the price first, then the options' effect, because the tax
    // is worked out on their sum.
    for (TPosLine& line : FLines) {
        if (!line.PriceFormedManually) {
            const std::optional<TPriceValue> entry = PriceOf(line.ProductId, line.Quantity);
            // Falling back to OriginalPrice undoes a discount when the quantity drops below its
            // minimum or the customer is cleared.
            line.Price = entry ? entry->Price : line.OriginalPrice;
        }
        double effect = 0;
        if (TOcProductOptionsInfo* info = OptionsInfo(line.ProductId)) {
            TModelGetDataProductOptionFull& options = info->Options();
            // GetPrice may move the options' current row, so the row is noted here and restored
            // afterwards.
            const QVariant at = options.Id();
            effect = info->GetPrice();
            if (at.isValid())
                options.InstantLocateById(at, true);
        }
        line.OptionEffect = effect;
        // The shop taxes the unit price with its options.
        const double unit = line.Price + effect;
        FTotalInfo.SubTotal += line.Quantity * unit;
        double lineTax = 0;
        double unitTax = 0;
        // A price with tax set by the user replaces the rules for this line, so they are not asked
        // at all.
        if (taxed && !line.PriceWTFormedManually) {
            for (TTaxData tax :
                TaxRules().UnitTaxes(line.TaxClassId, FCustGroup, unit, AAddresses, AState)) {
                unitTax += tax.Value;
                // The rules give the tax of one unit; the loop works on a copy, scaled to the
                // line. At 20 percent, a unit of 10 and a quantity of 3 give a unit tax of 2 and a
                // line tax of 6.
                tax.Value *= line.Quantity;
                lineTax += tax.Value;
                AddTaxData(FTotalInfo.TaxData, tax);
            }
        }
        if (line.PriceWTFormedManually) {
            // Its tax is the difference the user set, outside the tax rows.
            unitTax = line.PriceInclTax - unit;
            // With a unit of 10, a price with tax of 12.50 and a quantity of 2, the unit tax is
            // 2.50, the line tax 5 and the line total 25. This tax enters Taxes but no tax row, so
            // the rows can add up to less than Taxes.
            lineTax = line.Quantity * unitTax;
            line.TotalPrice = line.PriceInclTax * line.Quantity;
        } else {
            line.PriceInclTax = unit + unitTax;
            line.TotalPrice = unit * line.Quantity + lineTax;
        }
        line.Tax = lineTax;
        FTotalInfo.Taxes += lineTax;
        // An effective rate worked back from the prices, so it also covers fixed amounts and
        // prices set by hand. A free unit gives 0 instead of a division by zero.
        line.TaxRate = unit != 0 ? (line.PriceInclTax - unit) * 100.0 / unit : 0;
        line.InStock = std::max(0, line.InStockOrigin - line.Quantity);
    }
}

void TPosSaleModel::SetShippingCost(double ACost)
{
    // Negative, infinite and not-a-number costs all become 0; a NaN fails the first comparison.
    FShippingCost = ACost > 0 && std::isfinite(ACost) ? ACost : 0;
    Recalculate();
}

// --- customer ------------------------------------------------------------------------------

QList<TPosCustomerRow> TPosSaleModel::SearchCustomers(const QString& AText)
{
    // The same expression is shown and searched, so the text may match a first name, a last name,
    // the e-mail or a run across them.
    const QString name =
        QStringLiteral("TRIM(CONCAT(c.firstname, ' ', c.lastname, ' (', c.email, ')'))");
    QString where = QStringLiteral("(c.status = 1)");
    if (ci().StoreVersion() < kPosVersion3)
        where = QStringLiteral("((c.status = 1) AND (c.approved = 1))");
    // Blank text and "*" both skip the filter and list the customers up to the limit.
    const QString text = AText.trimmed();
    if (text != QStringLiteral("*") && !text.isEmpty())
        // The shop keeps the names HTML-escaped; the text is compared in
        // that form, its own wildcards escaped.
        where += QStringLiteral(" AND (%1 LIKE %2 ESCAPE '%3')")
                     .arg(name, OldSqlLiteral(ProductSearchLikePattern(EscapeShopText(text))),
                         QString(kProductSearchLikeEscape));
    QList<TPosCustomerRow> result;
    const bool read = PosEachRow(
        QStringLiteral("SELECT c.customer_id, c.email, c.customer_group_id, c.address_id, %1 AS "
                       "CustomerName FROM `/*PREFIX*/customer` AS c WHERE %2 ORDER BY "
                       "CustomerName, c.customer_id LIMIT %3")
            .arg(name, where)
            .arg(kPosCustomerLimit),
        [&result](TTbQuery& ARows) {
            result.append({PosInt(ARows, u"customer_id"), PosShown(PosText(ARows, u"CustomerName")),
                PosShown(PosText(ARows, u"email")), PosInt(ARows, u"customer_group_id"),
                PosInt(ARows, u"address_id")});
        });
    // The caller gets an empty list for a failed read as well as for no match; only the log tells
    // them apart.
    if (!read)
        LogStr(QStringLiteral("The customers could not be read"),
            QStringLiteral("TPosSaleModel.SearchCustomers"));
    return result;
}

bool TPosSaleModel::LoadCustomer(int ACustomerId)
{
    // Filled as a local copy, so FCustomer changes only once a row is found. An unknown id or a
    // failed read clears the sale's customer instead of keeping the previous one.
    TPosCustomer customer;
    int defaultAddress = 0;
    if (ACustomerId > 0)
        PosEachRow(QStringLiteral("SELECT * FROM `/*PREFIX*/customer` WHERE customer_id = %1")
                       .arg(ACustomerId),
            [&](TTbQuery& ARows) {
                customer.CustomerId = PosInt(ARows, u"customer_id");
                customer.CustomerGroupId = PosInt(ARows, u"customer_group_id");
                // The texts are kept as the shop stores them, because WriteOrder copies them into
                // the order unchanged; they are decoded only for display.
                customer.Firstname = PosText(ARows, u"firstname");
                customer.Lastname = PosText(ARows, u"lastname");
                customer.Email = PosText(ARows, u"email");
                customer.Telephone = PosText(ARows, u"telephone");
                customer.Fax = PosText(ARows, u"fax");
                defaultAddress = PosInt(ARows, u"address_id");
            });
    if (customer.CustomerId <= 0) {
        ClearCustomer();
        return false;
    }
    FCustomer = customer;
    FCustGroup = customer.CustomerGroupId;
    // Must follow the assignment of FCustomer, whose id the query uses.
    ReadAddresses();
    // If the customer's default address is not in the book, the first one is taken, which is the
    // one with the lowest id. An empty book leaves 0, and CheckSale then refuses the sale.
    const TPosAddress* chosen = FindAddress(defaultAddress);
    if (!chosen && !FAddresses.isEmpty())
        chosen = &FAddresses.first();
    FShippingAddressId = chosen ? chosen->AddressId : 0;
    FPaymentAddressId = FShippingAddressId;
    Recalculate();
    return true;
}

bool TPosSaleModel::ReloadCustomer()
{
    // LoadCustomer sets both choices back to the default address, so they are saved before it
    // runs.
    const int shipping = FShippingAddressId;
    const int payment = FPaymentAddressId;
    if (!LoadCustomer(FCustomer.CustomerId))
        return false;
    // A saved choice returns only if its address is still in the book; otherwise the default
    // chosen by LoadCustomer stands.
    if (FindAddress(shipping))
        FShippingAddressId = shipping;
    if (FindAddress(payment))
        FPaymentAddressId = payment;
    // LoadCustomer calculated with the default address, and the restored ones may lead to other
    // taxes.
    Recalculate();
    return true;
}

// The lines stay. With the group at -1 the recalculation drops specials, discounts and rule-based
// taxes, while prices set by hand remain.
void TPosSaleModel::ClearCustomer()
{
    FCustomer = {};
    FCustGroup = -1;
    FAddresses.clear();
    FShippingAddressId = 0;
    FPaymentAddressId = 0;
    Recalculate();
}

void TPosSaleModel::ReadAddresses()
{
    // Cleared first, so a failed read leaves an empty book and not the previous customer's
    // addresses.
    FAddresses.clear();
    PosEachRow(QStringLiteral("SELECT a.*, c.`name` AS country, z.`name` AS zone FROM "
                              "`/*PREFIX*/address` AS a LEFT JOIN `/*PREFIX*/country` AS c ON "
                              "(a.`country_id` = c.`country_id`) LEFT JOIN `/*PREFIX*/zone` AS z "
                              "ON (z.`zone_id` = a.zone_id) WHERE a.customer_id = %1 ORDER BY "
                              "a.address_id")
                   .arg(FCustomer.CustomerId),
        [this](TTbQuery& ARows) {
            TPosAddress a;
            a.AddressId = PosInt(ARows, u"address_id");
            a.Firstname = PosText(ARows, u"firstname");
            a.Lastname = PosText(ARows, u"lastname");
            a.Company = PosText(ARows, u"company");
            a.CompanyId = PosText(ARows, u"company_id");
            a.TaxId = PosText(ARows, u"tax_id");
            a.Address1 = PosText(ARows, u"address_1");
            a.Address2 = PosText(ARows, u"address_2");
            a.City = PosText(ARows, u"city");
            a.Postcode = PosText(ARows, u"postcode");
            a.Country = PosText(ARows, u"country");
            a.CountryId = PosInt(ARows, u"country_id");
            a.Zone = PosText(ARows, u"zone");
            a.ZoneId = PosInt(ARows, u"zone_id");
            // CustomerName and DisplayText are decoded for the screen; the other fields stay as
            // stored, ready to be copied into the order.
            a.CustomerName = PosShown(a.Firstname + u' ' + a.Lastname);
            QStringList parts{a.CustomerName};
            // Empty parts are left out, so an address without a zone shows no doubled comma.
            for (const QString& part : {a.Country, a.Zone, a.City, a.Address1, a.Postcode})
                if (!part.isEmpty())
                    parts.append(PosShown(part));
            a.DisplayText = parts.join(QStringLiteral(", "));
            FAddresses.append(a);
        });
}

QString TPosSaleModel::CustomerGroupName() const
{
    const QString none = QStringLiteral("None");
    // Answers without a query when there is no customer or group; a group without a name in the
    // current language gives "None" as well.
    if (FCustomer.CustomerId <= 0 || FCustGroup <= 0)
        return none;
    TSimpleSQLProcessor sql;
    const QString name = sql.GetSQLResultAsString(
        QStringLiteral("SELECT name FROM `/*PREFIX*/customer_group_description` WHERE "
                       "customer_group_id = %1 AND language_id = %2")
            .arg(FCustGroup)
            .arg(OldCurrentLanguage(ci())),
        QString());
    return name.isEmpty() ? none : PosShown(name);
}

void TPosSaleModel::SetShippingAddressId(int AAddressId)
{
    // An id that is not in the customer's book is stored as 0, so a foreign address cannot reach
    // the tax rules or the order.
    FShippingAddressId = FindAddress(AAddressId) ? AAddressId : 0;
    Recalculate();
}

void TPosSaleModel::SetPaymentAddressId(int AAddressId)
{
    FPaymentAddressId = FindAddress(AAddressId) ? AAddressId : 0;
    Recalculate();
}

QString TPosSaleModel::ShippingAddressText() const
{
    // Without a chosen address the customer's name stands in, and without a customer the text is
    // empty.
    if (const TPosAddress* a = FindAddress(FShippingAddressId))
        return a->DisplayText;
    if (FCustomer.CustomerId <= 0)
        return {};
    return PosShown(FCustomer.Firstname + u' ' + FCustomer.Lastname);
}

// Column values given to each customer created here. SearchCustomers lists only customers with
// status 1, so any other value would hide the new one.
QList<std::pair<QString, QVariant>> TPosSaleModel::NewCustomerValues()
{
    return {{QStringLiteral("status"), 1}, {QStringLiteral("safe"), 0},
        {QStringLiteral("newsletter"), 0}};
}

// Returns the first problem found, or empty text when the address can be stored. A zone is not
// demanded, and InsertAddress writes a negative one as 0.
QString TPosSaleModel::AddressProblem(const TPosNewAddress& AAddress)
{
    if (AAddress.Firstname.trimmed().isEmpty() || AAddress.Lastname.trimmed().isEmpty())
        return QStringLiteral("The address needs a first and a last name");
    if (AAddress.Address1.trimmed().isEmpty() || AAddress.City.trimmed().isEmpty())
        return QStringLiteral("The address needs a street and a city");
    if (AAddress.CountryId <= 0)
        return QStringLiteral("The address needs a country");
    return {};
}

int TPosSaleModel::InsertAddress(int ACustomerId, const TPosNewAddress& AAddress, QString& AError)
{
    TShopRowWriter writer(this, QStringLiteral("address"));
    // The shop holds these texts HTML-escaped, so what the user typed is trimmed and escaped
    // before it is stored.
    const auto text = [](const QString& AText) { return EscapeShopText(AText.trimmed()); };
    const int id = writer.Insert({{QStringLiteral("customer_id"), ACustomerId},
        {QStringLiteral("firstname"), text(AAddress.Firstname)},
        {QStringLiteral("lastname"), text(AAddress.Lastname)},
        {QStringLiteral("company"), text(AAddress.Company)},
        {QStringLiteral("address_1"), text(AAddress.Address1)},
        {QStringLiteral("address_2"), text(AAddress.Address2)},
        {QStringLiteral("city"), text(AAddress.City)},
        {QStringLiteral("postcode"), text(AAddress.Postcode)},
        {QStringLiteral("country_id"), AAddress.CountryId},
        {QStringLiteral("zone_id"), std::max(AAddress.ZoneId, 0)},
        // The admin form's custom fields: none.
        {QStringLiteral("custom_field"), QStringLiteral("[]")}});
    // AError is written only on failure, so a caller may pass its result's own Reason, as
    // AddAddress does.
    if (id <= 0)
        AError = writer.Errors().join(u'\n');
    return id;
}

TPosWriteResult TPosSaleModel::CreateCustomer(const TPosNewCustomer& ACustomer)
{
    TPosWriteResult result;
    try {
        // The first failing check sets the reason. The address is checked here, before any row is
        // written, so that bad input does not cost an insert and a delete. The count of equal
        // e-mails runs only when smc() returns a connection.
        const QString email = ACustomer.Email.trimmed();
        if (ACustomer.Firstname.trimmed().isEmpty() || ACustomer.Lastname.trimmed().isEmpty())
            result.Reason = QStringLiteral("The customer needs a first and a last name");
        else if (!IsWellFormedEmail(email))
            result.Reason = QStringLiteral("E-Mail Address does not appear to be valid!");
        else if (ci().smc() && CustomersWithEmail(*ci().smc(), ci(), email, {}) > 0)
            result.Reason = QStringLiteral("E-Mail Address is already registered!");
        else if (ACustomer.Address)
            result.Reason = AddressProblem(*ACustomer.Address);
        if (!result.Reason.isEmpty())
            return result;

        TNewShopCustomer customer;
        customer.Firstname = ACustomer.Firstname;
        customer.Lastname = ACustomer.Lastname;
        customer.Email = email;
        customer.Telephone = ACustomer.Telephone;
        customer.CustomerGroupId = ACustomer.CustomerGroupId;
        customer.Values = NewCustomerValues();
        TShopRowWriter customers(this, QStringLiteral("customer"));
        const int id = InsertShopCustomer(customers, customer);
        if (id <= 0) {
            result.Reason = customers.Errors().join(u'\n');
            return result;
        }
        if (ACustomer.Address) {
            QString error;
            // The address row needs the customer's id and the customer row needs the address's id,
            // so the writes go customer, address, then the update of address_id.
            const int address = InsertAddress(id, *ACustomer.Address, error);
            if (address <= 0) {
                // No customer without the address the user entered.
                customers.Execute(QStringLiteral("DELETE FROM %1 WHERE customer_id = %2")
                                      .arg(customers.Table())
                                      .arg(id));
                result.Reason = error;
                return result;
            }
            customers.Execute(QStringLiteral("UPDATE %1 SET address_id = %2 WHERE customer_id = %3")
                                  .arg(customers.Table())
                                  .arg(address)
                                  .arg(id));
        }
        // Announced only after all rows are in, so listeners that read again find the finished
        // customer.
        OldPublishNow(nullptr, {kEntityChangeCustomers});
        result.Id = id;
        // The new customer becomes the sale's customer at once, which also recalculates with the
        // new group.
        LoadCustomer(id);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.CreateNewCustomer"));
        result = {0, ExceptionText(e)};
    }
    return result;
}

TPosWriteResult TPosSaleModel::AddAddress(const TPosNewAddress& AAddress, bool AMakeDefault)
{
    TPosWriteResult result;
    try {
        if (FCustomer.CustomerId <= 0) {
            result.Reason = QStringLiteral("Please enter required value");
            return result;
        }
        result.Reason = AddressProblem(AAddress);
        if (!result.Reason.isEmpty())
            return result;
        const int id = InsertAddress(FCustomer.CustomerId, AAddress, result.Reason);
        if (id <= 0)
            return result;
        // When this is not asked for, the customer's stored default stays, though the sale itself
        // uses the new address either way.
        if (AMakeDefault) {
            TShopRowWriter customers(this, QStringLiteral("customer"));
            customers.Execute(QStringLiteral("UPDATE %1 SET address_id = %2 WHERE customer_id = %3")
                                  .arg(customers.Table())
                                  .arg(id)
                                  .arg(FCustomer.CustomerId));
        }
        OldPublishNow(nullptr, {kEntityChangeCustomers});
        result = {id, {}};
        // The book has to be read again before the new id is chosen, since addresses are looked up
        // in FAddresses. The reload restores the previous choices, so the new id is set after it.
        ReloadCustomer();
        FShippingAddressId = id;
        FPaymentAddressId = id;
        Recalculate();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.AddCustomerAddress"));
        result = {0, ExceptionText(e)};
    }
    return result;
}

// --- delivery, payment ---------------------------------------------------------------------

QList<TPosShippingMethod> TPosSaleModel::ShippingMethods() const
{
    QList<TPosShippingMethod> result;
    for (int i = 0; i < FShippingPayment->ShippingCount(); ++i) {
        // The cost setting is named after the method: the code "flat" reads "flat_cost". A missing
        // or unreadable cost counts as 0.
        const QString code = FShippingPayment->ShippingCode(i);
        // The cost is the shop's setting, always with ".".
        result.append({i, code, FShippingPayment->ShippingName(i),
            PosNumber(FShippingPayment->ShippingValue(code, code + QStringLiteral("_cost")))});
    }
    return result;
}

QList<TPosPaymentMethod> TPosSaleModel::PaymentMethods() const
{
    QList<TPosPaymentMethod> result;
    for (int i = 0; i < FShippingPayment->PayMentCount(); ++i)
        result.append({i, FShippingPayment->PayMentCode(i), FShippingPayment->PayMentName(i)});
    return result;
}

void TPosSaleModel::SetMethodsChangedEvent(std::function<void()> AEvent)
{
    FMethodsChanged = std::move(AEvent);
}

// An index out of range means no method, stored as -1; nothing then matches in the loop and the
// cost is 0. Choosing a method also replaces a cost set earlier through SetShippingCost, which
// does the recalculation.
void TPosSaleModel::SetShippingMethod(int AIndex)
{
    FShippingMethod = AIndex >= 0 && AIndex < FShippingPayment->ShippingCount() ? AIndex : -1;
    double cost = 0;
    for (const TPosShippingMethod& method : ShippingMethods())
        if (method.Index == FShippingMethod)
            cost = method.Cost;
    SetShippingCost(cost);
}

void TPosSaleModel::SetPaymentMethod(int AIndex)
{
    // No recalculation follows, as the payment method has no part in the totals.
    FPaymentMethod = AIndex >= 0 && AIndex < FShippingPayment->PayMentCount() ? AIndex : -1;
}

// --- the order -----------------------------------------------------------------------------

void TPosSaleModel::ClearOrder()
{
    // Customer, addresses, methods and shipping cost stay for the next sale, so the total
    // afterwards may still hold the shipping and its tax.
    FLines.clear();
    FComment.clear();
    Recalculate();
}

// The checks run in a fixed order and only the first failure is reported, so the user is led
// through the missing entries one at a time.
TPosCreateResult TPosSaleModel::CheckSale()
{
    TPosCreateResult result;
    // Works on the shared result and returns a copy, so anything set before the call, such as
    // Missing, goes out with the refusal.
    const auto refuse = [&result](TPosCreateStatus AStatus, const QString& AReason) {
        result.Status = AStatus;
        result.Reason = AReason;
        return result;
    };
    const QString required = QStringLiteral("Please enter required value");
    if (!MayModifyOrders())
        return refuse(TPosCreateStatus::NoRight,
            QStringLiteral("Insufficient access rights to perform requested operation"));
    // CreateOrder raises this flag while it writes; a second call that arrives meanwhile is
    // refused instead of writing the sale twice.
    if (FWriting)
        return refuse(TPosCreateStatus::Busy, QStringLiteral("An order is being written"));
    if (FCustomer.CustomerId <= 0)
        return refuse(TPosCreateStatus::NoCustomer, required);
    if (!FindAddress(FShippingAddressId))
        return refuse(TPosCreateStatus::NoShippingAddress, required);
    if (!FindAddress(FPaymentAddressId))
        return refuse(TPosCreateStatus::NoPaymentAddress, required);
    if (FLines.isEmpty())
        return refuse(TPosCreateStatus::NoLines, QStringLiteral("Add some products to order"));
    if (FOrderStatusId <= 0
        || std::none_of(FOrderStatuses.cbegin(), FOrderStatuses.cend(),
            [this](const TPosOrderStatus& A) { return A.OrderStatusId == FOrderStatusId; }))
        return refuse(TPosCreateStatus::NoOrderStatus, required);
    if (FPaymentMethod < 0 || FPaymentMethod >= FShippingPayment->PayMentCount())
        return refuse(TPosCreateStatus::NoPaymentMethod, required);
    if (FShippingMethod < 0 || FShippingMethod >= FShippingPayment->ShippingCount())
        return refuse(TPosCreateStatus::NoShippingMethod, required);
    if (std::optional<TPosMissingOption> missing = FirstMissingRequiredOption()) {
        result.Missing = missing;
        return refuse(TPosCreateStatus::MissingOption,
            QStringLiteral("You need to specify required options"));
    }
    if (FCurrencyID <= 0)
        return refuse(TPosCreateStatus::UnknownCurrency,
            QStringLiteral("The shop has no currency of value 1 to write the order in"));
    // Here Created means only that the sale may be written; OrderId gets its value in WriteOrder.
    result.Status = TPosCreateStatus::Created;
    return result;
}

TPosCreateResult TPosSaleModel::CreateOrder()
{
    TPosCreateResult result;
    try {
        result = CheckSale();
        if (!result.Created())
            return result;
        FWriting = true;
        // Lowers the flag on a normal return and on an exception alike; otherwise one failed write
        // would leave the model busy for good.
        const TScopeExit done([this] { FWriting = false; });
        // The figures written are those of the sale as it stands now.
        Recalculate();
        result = WriteOrder();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPosSaleModel.CreateOrder"));
        // Starts from an empty result, so nothing gathered before the exception is reported next
        // to WriteFailed.
        result = {};
        result.Status = TPosCreateStatus::WriteFailed;
        result.Reason = ExceptionText(e);
    }
    return result;
}

TPosCreateResult TPosSaleModel::WriteOrder()
{
    TPosCreateResult result;
    // Both addresses are dereferenced without a test, because CheckSale has just found them.
    // WriteOrder must therefore be called only after that check has passed.
    const TPosAddress& payment = *FindAddress(FPaymentAddressId);
    const TPosAddress& shipping = *FindAddress(FShippingAddressId);
    const int language = OldCurrentLanguage(ci());
    const int version = ci().StoreVersion();

    QString code;
    QString value;
    TNewOrderCurrency currency;
    // The currency row is read afresh, as it may have changed since the model was created; without
    // a code the order is refused before anything is written.
    PosEachRow(
        QStringLiteral("SELECT * FROM /*PREFIX*/currency WHERE currency_id = %1").arg(FCurrencyID),
        [&](TTbQuery& ARows) {
            code = PosText(ARows, u"code");
            value = PosText(ARows, u"value");
            currency.SymbolLeft = PosText(ARows, u"symbol_left");
            currency.SymbolRight = PosText(ARows, u"symbol_right");
            currency.Value = ARows.fieldByName(u"value").asFloat(1);
        });
    if (code.isEmpty()) {
        result.Status = TPosCreateStatus::UnknownCurrency;
        result.Reason = QStringLiteral("Cannot locate currency_id : %1").arg(FCurrencyID);
        return result;
    }

    TWriter::TSale sale;
    const auto column = [&sale, language](const QString& AName, const QString& AValue) {
        sale.Order.append({AName, QString(), AValue, QStringLiteral("order"), language});
    };
    const auto number = [](int A) { return QString::number(A); };
    column(QStringLiteral("store_id"), QStringLiteral("0"));
    column(QStringLiteral("customer_id"), number(FCustomer.CustomerId));
    column(QStringLiteral("customer_group_id"), number(FCustomer.CustomerGroupId));
    // Customer and address texts are already in the shop's escaped form. Escaping them again would
    // double the entities, unlike the comment and the product texts below.
    column(QStringLiteral("firstname"), FCustomer.Firstname);
    column(QStringLiteral("lastname"), FCustomer.Lastname);
    column(QStringLiteral("email"), FCustomer.Email);
    column(QStringLiteral("telephone"), FCustomer.Telephone);
    column(QStringLiteral("fax"), FCustomer.Fax);
    const auto address = [&](const QString& APrefix, const TPosAddress& A) {
        column(APrefix + QStringLiteral("firstname"), A.Firstname);
        column(APrefix + QStringLiteral("lastname"), A.Lastname);
        column(APrefix + QStringLiteral("company"), A.Company);
        column(APrefix + QStringLiteral("address_1"), A.Address1);
        column(APrefix + QStringLiteral("address_2"), A.Address2);
        column(APrefix + QStringLiteral("city"), A.City);
        column(APrefix + QStringLiteral("postcode"), A.Postcode);
        column(APrefix + QStringLiteral("country"), A.Country);
        column(APrefix + QStringLiteral("country_id"), number(A.CountryId));
        column(APrefix + QStringLiteral("zone"), A.Zone);
        column(APrefix + QStringLiteral("zone_id"), number(A.ZoneId));
    };
    address(QStringLiteral("payment_"), payment);
    column(QStringLiteral("payment_method"), FShippingPayment->PayMentName(FPaymentMethod));
    column(QStringLiteral("payment_code"), FShippingPayment->PayMentCode(FPaymentMethod));
    // Only store versions from 15300 to 19999 get these two columns.
    if (version > 15299 && version < kPosVersion2) {
        column(QStringLiteral("payment_company_id"), payment.CompanyId);
        column(QStringLiteral("payment_tax_id"), payment.TaxId);
    }
    address(QStringLiteral("shipping_"), shipping);
    const QString shippingCode = FShippingPayment->ShippingCode(FShippingMethod);
    const QString shippingTitle = FShippingPayment->ShippingDescription(shippingCode);
    column(QStringLiteral("shipping_method"), shippingTitle);
    // The code is written twice with a dot between, so "flat" becomes "flat.flat".
    column(QStringLiteral("shipping_code"), shippingCode + u'.' + shippingCode);
    // The storefront's form stores the comment HTML-escaped.
    column(QStringLiteral("comment"), EscapeShopText(FComment));
    column(QStringLiteral("total"), PosAmount(FTotalInfo.Total));
    // Not listed by the shop's admin until every row is in.
    column(QStringLiteral("order_status_id"), QStringLiteral("0"));
    column(QStringLiteral("language_id"), number(language));
    column(QStringLiteral("currency_id"), number(FCurrencyID));
    column(QStringLiteral("currency_code"), code);
    column(QStringLiteral("currency_value"), value.isEmpty() ? QStringLiteral("1") : value);
    QString url = ci().StoreUrl().trimmed();
    if (!url.isEmpty() && !url.endsWith(u'/'))
        url.append(u'/');
    column(QStringLiteral("store_url"), url);

    for (const TPosLine& line : FLines) {
        // The same sum that RecalculateLines used. With a price of 10, an option of 2 and a
        // quantity of 3 the row gets a price of 12.0000 and a total of 36.0000, while the tax
        // column holds the tax of one unit.
        const double unit = line.Price + line.OptionEffect;
        TWriter::TLine row;
        row.ProductId = line.ProductId;
        row.Quantity = line.Quantity;
        // Null for a product without options. The model still owns the object, so it has to stay
        // in the dictionary until the writer is done.
        row.Options = OptionsInfo(line.ProductId);
        // As the storefront: only a product that subtracts stock gives it.
        row.Subtract = TSimpleSQLProcessor().GetSQLResultAsInteger(
                           QStringLiteral("SELECT subtract FROM /*PREFIX*/product WHERE "
                                          "product_id = %1")
                               .arg(line.ProductId),
                           1)
            != 0;
        // The shop's reward column holds the points of the whole line.
        row.Columns = {{QStringLiteral("product_id"), line.ProductId},
            {QStringLiteral("name"), EscapeShopText(line.Name)},
            {QStringLiteral("model"), EscapeShopText(line.Model)},
            {QStringLiteral("quantity"), line.Quantity}, {QStringLiteral("price"), PosAmount(unit)},
            {QStringLiteral("total"), PosAmount(unit * line.Quantity)},
            {QStringLiteral("tax"), PosAmount(line.PriceInclTax - unit)},
            {QStringLiteral("reward"), line.Points * line.Quantity}};
        sale.Lines.append(row);
    }

    // Each totals row takes the next number, so the order of the calls below is the order of the
    // rows: subtotal 1, then the taxes, then shipping, and the total last.
    int sort = 0;
    const auto total = [&](const QString& ACode, const QString& ATitle, double AValue) {
        QList<std::pair<QString, QVariant>> row{
            {QStringLiteral("code"), ACode}, {QStringLiteral("title"), ATitle}};
        // The older stores need the amount as readable text too, formatted by the currency read
        // above.
        if (version < kPosVersion2)
            row.append({QStringLiteral("text"), currency.Text(AValue)});
        row.append({QStringLiteral("value"), PosAmount(AValue)});
        row.append({QStringLiteral("sort_order"), ++sort});
        sale.Totals.append(row);
    };
    total(QStringLiteral("sub_total"), QStringLiteral("Sub-Total"), FTotalInfo.SubTotal);
    // As the shop, a rate that comes to nothing gives no row.
    for (const TTaxData& tax : FTotalInfo.TaxData)
        if (std::round(tax.Value * 10000.0) > 0)
            total(QStringLiteral("tax"), tax.Name, tax.Value);
    // Free delivery gives no row, so the total then follows the taxes directly.
    if (FTotalInfo.Shipping > 0)
        total(QStringLiteral("shipping"), shippingTitle, FTotalInfo.Shipping);
    total(QStringLiteral("total"), QStringLiteral("Total"), FTotalInfo.Total);
    // The chosen status travels apart from the order's columns, where order_status_id is 0 for
    // now.
    sale.OrderStatusId = FOrderStatusId;

    TWriter writer(this);
    // Stock problems are gathered in the result and reach the caller even when the order itself is
    // written.
    const int id = writer.Write(sale, result.StockErrors);
    if (id <= 0) {
        result.Status = TPosCreateStatus::WriteFailed;
        result.Reason = writer.Errors().join(u'\n');
        // Makes sure a failed write always carries a reason for the user.
        if (result.Reason.isEmpty())
            result.Reason = QStringLiteral("The order was not written");
        return result;
    }
    // Set only after success. The lines stay in the model until ClearOrder is called.
    FOrderID = id;
    result.Status = TPosCreateStatus::Created;
    result.OrderId = id;
    return result;
}

}  // namespace tb
