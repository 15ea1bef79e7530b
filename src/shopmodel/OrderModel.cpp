/*
 * Edits a shop order together with its product lines, options, vouchers and total rows, and keeps
 * the amounts consistent with one another. Changes of a main field arrive through DataSetDataEvent
 * and CheckOrderField, line edits through methods such as AddProductLine and SetLineQuantity; both
 * can end in RecalculateTotals, which collects FTotalInfo from the loaded rows and writes the
 * total rows and the order's own total. The detail datasets exist between CreateDataOperators and
 * FreeDataOperators and are loaded through RefreshDO. Many helpers work on a dataset's current
 * row, so the cursor must be placed before they are called. The changes inspector is paused while
 * code fills a new row, and the row is recorded once it is complete.
 */
#include "shopmodel/OrderModel.h"

#include <QtCore/QDateTime>

#include "db/DataOperator.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/OptionTypes.h"
#include "model/ShopText.h"
#include "shopmodel/OldModelSupport.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace tb {

namespace {

// Extra fields, not columns of the order table: both are taken from the order's shipping row in
// order_total, the second converted with the order's rate.
const QString kShippingCost = QStringLiteral("ShippingCost");
const QString kShippingCostWithCurrency = QStringLiteral("ShippingCostWithCurrency");
const QString kOrderTotalTable = QStringLiteral("order_total");
// RecalculateTotals rewrites the rows with these four codes. A row with another code keeps its
// value, which is added into the total.
const QString kCodeSubTotal = QStringLiteral("sub_total");
const QString kCodeTax = QStringLiteral("tax");
const QString kCodeShipping = QStringLiteral("shipping");
const QString kCodeTotal = QStringLiteral("total");

// The columns the program knows of the shop's `order` table; the shop's
// others are additional fields.
QStringList OrderKnownColumns(int AStoreVersion)
{
    // One space separates the names, also across the joined literals, so each piece but the last
    // must end with a space. A name the shop's table lacks does no harm, because FillFieldLists
    // keeps only names it also finds in the table.
    QStringList names = QStringLiteral(
        "order_id invoice_no invoice_prefix store_id store_name store_url customer_id "
        "customer_group_id firstname lastname email telephone fax shipping_firstname "
        "shipping_lastname shipping_company shipping_address_1 shipping_address_2 "
        "shipping_city shipping_postcode shipping_country shipping_country_id shipping_zone "
        "shipping_zone_id shipping_address_format shipping_method shipping_code payment_code "
        "payment_firstname payment_lastname payment_company payment_address_1 "
        "payment_address_2 payment_city payment_postcode payment_country payment_country_id "
        "payment_zone payment_zone_id payment_address_format payment_method comment total "
        "order_status_id affiliate_id commission language_id currency_id currency_code "
        "currency_value forwarded_ip user_agent accept_language date_added date_modified ip")
                            .split(u' ');
    // Both ranges count their lower bound in and their upper bound out: version 15300 has the two
    // payment id columns, version 20000 has the custom field columns instead.
    if (AStoreVersion >= 15300 && AStoreVersion < 20000)
        names << QStringLiteral("payment_company_id") << QStringLiteral("payment_tax_id");
    if (AStoreVersion >= 20000)
        names << QStringLiteral("custom_field") << QStringLiteral("payment_custom_field")
              << QStringLiteral("shipping_custom_field") << QStringLiteral("marketing_id")
              << QStringLiteral("tracking");
    return names;
}

// An amount as the decimal(15,4) columns keep it, so that a value computed
// again compares equal with the stored one.
double OrderColumnAmount(double AValue)
{
    // For example 12.34567 becomes 123457 ten-thousandths and so 12.3457. Amounts are compared
    // with == in this code only after both sides have passed through here.
    return std::round(AValue * 10000.0) / 10000.0;
}

// Two decimals, halves to the even neighbour (a price converted into the
// order's currency).
double OrderRoundHalfEven2(double AValue)
{
    // Rounded to the columns' scale first, so that 2.675 stored as
    // 2.67499999... still counts as a half.
    const double cents = std::round(AValue * 1000000.0) / 10000.0;
    // nearbyint follows the thread's rounding mode, so the mode is set for this one call and then
    // put back for the rest of the program. 2.675 gives 267.5 cents and rounds to 268, so 2.68;
    // 2.665 gives 266.5 and rounds to 266, so 2.66.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double result = std::nearbyint(cents) / 100.0;
    std::fesetround(mode);
    return result;
}

// Two decimals without thousands separators; GroupedAmount is the variant with them.
QString OrderAmountText(double AValue)
{
    // QString::number never uses the locale: "." whatever the settings.
    return QString::number(AValue, 'f', 2);
}

// A number of a product search row; ADefault when it is none.
double OrderRecordNumber(const TProductRecord& ARecord, const QString& AName, double ADefault)
{
    bool ok = false;
    const double value = ProductRecordValue(ARecord, AName).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : ADefault;
}

// Two option rows are the same when these agree; the texts compared as typed.
struct TOrderLineOptionKey {
    // The defaulted comparison takes in all five members, so rows with equal ids but a different
    // typed text count as different options. FindSameLine decodes Name and Value before it fills a
    // key, so escaped and plain forms of a text meet as equal.
    int ProductOptionId = 0;
    int ProductOptionValueId = 0;
    QString Name;
    QString Value;
    QString Type;
    bool operator==(const TOrderLineOptionKey&) const = default;
};

// Both sets empty, or each value with a partner in the other.
bool SameOrderLineOptions(
    const QList<TOrderLineOptionKey>& ALeft, const QList<TOrderLineOptionKey>& ARight)
{
    // Order and repetition don't matter, since only membership is tested. One direction is not
    // enough: with A,B on the left and A on the right, the right side is covered by the left, but
    // B has no partner.
    const auto covered = [](const QList<TOrderLineOptionKey>& AFrom,
                             const QList<TOrderLineOptionKey>& AIn) {
        return std::all_of(AFrom.begin(), AFrom.end(),
            [&AIn](const TOrderLineOptionKey& AKey) { return AIn.contains(AKey); });
    };
    return covered(ALeft, ARight) && covered(ARight, ALeft);
}

}  // namespace

// --- construction --------------------------------------------------------------------------

TModelOrderEntity::TModelOrderEntity(QObject* AOwner, TShippingPaymentOptions AShippingPayment)
    : TBaseModel(AOwner), FShippingPaymentOptions(std::move(AShippingPayment))
{
}

TModelOrderEntity::~TModelOrderEntity() = default;

TEntityChanges TModelOrderEntity::GetEntityChanges() const
{
    // RefreshDependentData answers this kind by reading the customer's addresses again.
    return {kEntityChangeOldCustomers};
}

QString TModelOrderEntity::GetDOKeyFieldName(TDataOperator* AOperator) const
{
    // A null argument has to leave here: after FreeDataOperators the members are null as well, and
    // null would match FProducts.
    if (AOperator == nullptr)
        return {};
    if (AOperator == FProducts)
        return QStringLiteral("order_product_id");
    if (AOperator == FOptions)
        return QStringLiteral("order_option_id");
    if (AOperator == FVoucher)
        return QStringLiteral("order_voucher_id");
    if (AOperator == FTotal)
        return QStringLiteral("order_total_id");
    return {};
}

QString TModelOrderEntity::GetMainTableFieldsSQL() const
{
    // No order has the id -1, so the result carries the table's columns but no rows.
    return QStringLiteral("SELECT * FROM `/*PREFIX*/order` WHERE order_id = -1");
}

void TModelOrderEntity::FillFieldLists()
{
    // The columns are asked for twice. The first call excludes nothing and shows which known names
    // this shop's table really has; the second excludes those and leaves the shop's own additions.
    // A failure is logged and the lists stay as far as they were filled.
    try {
        TBaseModel::FillFieldLists();
        QStringList all;
        GetAdditionalFieldsList({}, all);
        for (const QString& name : OrderKnownColumns(ci().StoreVersion()))
            if (all.contains(name))
                FEtalonFields.append(name);
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        // Each entry has the form "field=table", which FillObjectInfo splits at the "=" to find
        // the table a field belongs to.
        FExtraFields = {kShippingCost + u'=' + kOrderTotalTable,
            kShippingCostWithCurrency + u'=' + kOrderTotalTable};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.FillFieldLists"));
    }
}

QString TModelOrderEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    // Both expressions rely on the alias ot that AddSelectField joins. With a shipping value of 5
    // and a rate of 1.25 the second one yields 6.25. An order without a shipping row gives NULL,
    // as the join is a left join.
    if (AField == kShippingCost)
        return QStringLiteral("ot.value");
    if (AField == kShippingCostWithCurrency)
        return QStringLiteral("ROUND((ot.value * %1), 2)")
            .arg(ABuilder.mtf(QStringLiteral("currency_value")));
    return {};
}

void TModelOrderEntity::AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    // The shipping row of each order, joined once (the builder drops a
    // repeated join).
    if (AField == kShippingCost || AField == kShippingCostWithCurrency)
        ABuilder.AddLeftJoin(kOrderTotalTable, QStringLiteral("ot"),
            QStringLiteral("(ot.order_id = %1) AND (ot.code = 'shipping')")
                .arg(ABuilder.mtf(QStringLiteral("order_id"))));
    TBaseModel::AddSelectField(ABuilder, AField);
}

void TModelOrderEntity::AddFilterConditions(TSelectSQLBuilder& ABuilder) const
{
    // The conditions add up. The id list and the status check hold whether or not the user's
    // filter is switched on; EnableFilter governs only the chosen status and the dates below it.
    TBaseModel::AddFilterConditions(ABuilder);
    // An empty id list means no restriction by id; it must not reach the statement, where "IN ()"
    // would be a syntax error.
    if (FFilterById.Count() > 0)
        ABuilder.AddWhereCondition(ABuilder.mtf(QStringLiteral("order_id"))
            + QStringLiteral(" IN (") + FFilterById.Ids().ToStringUnsorded() + QStringLiteral(")"));
    const QString status = ABuilder.mtf(QStringLiteral("order_status_id"));
    // An order without a status is a checkout the customer never finished.
    ABuilder.AddWhereCondition(status + QStringLiteral(" > 0"));
    if (!FFilterData.EnableFilter)
        return;
    if (FFilterData.Status > 0)
        ABuilder.AddWhereCondition(
            status + QStringLiteral(" = ") + QString::number(FFilterData.Status));
    const QString added = ABuilder.mtf(QStringLiteral("date_added"));
    // This layout sorts and compares as a MySQL date and time. A finish given as 15:00 on the 5th
    // loses its time of day, moves on one day and becomes "< 00:00:00 on the 6th", so an order
    // placed at 23:59:59 on the 5th is still found.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    if (FFilterData.StartDate.isValid())
        ABuilder.AddWhereCondition(
            added + QStringLiteral(" >= '") + FFilterData.StartDate.toString(format) + u'\'');
    // The finish day is included whole, the next day's midnight is not.
    if (FFilterData.FinishDate.isValid())
        ABuilder.AddWhereCondition(added + QStringLiteral(" < '")
            + FFilterData.FinishDate.date().addDays(1).startOfDay().toString(format) + u'\'');
}

void TModelOrderEntity::SetFilter(const TFilterData& AFilterData)
{
    // Stored before the message goes out, so that whoever rebuilds the list on it already gets the
    // new conditions from AddFilterConditions.
    FFilterData = AFilterData;
    PubSubEntityChange()->PublishNow({kEntityChangeOrderListFilter});
}

// --- dependent datasets --------------------------------------------------------------------

void TModelOrderEntity::CreateDataOperators()
{
    FFilterData.EnableFilter = false;
    // The loaders reach their dataset through the member, not through the argument, so the member
    // must be assigned before a loader first runs.
    FStores = CreateDataOperator([this](QObject*) { GetStoresList(*FStores, false); });
    // Without a bridge it may ask (through the options' hook) whether the
    // connection wizard should run.
    FShippingPayment = std::make_unique<TShippingPayment>(this, FShippingPaymentOptions);
    // Status names are kept per language, so the list is limited to the current one; otherwise
    // each status would appear once for every language of the shop.
    FOrderStatus = CreateDataOperator([this](QObject*) {
        FOrderStatus->Activate(QStringLiteral("SELECT order_status_id, name FROM "
                                              "`/*PREFIX*/order_status` WHERE language_id = %1")
                                   .arg(OldCurrentLanguage(ci())));
    });
    // The store's own country and zone are the third address AddClassTaxes hands to the tax rules.
    // A missing or non-numeric setting becomes -1, so it can't be mistaken for a real id.
    bool ok = false;
    FStoreCountry = SettingValue(QStringLiteral("config_country_id")).toInt(&ok);
    if (!ok)
        FStoreCountry = -1;
    FStoreZone = SettingValue(QStringLiteral("config_zone_id")).toInt(&ok);
    if (!ok)
        FStoreZone = -1;
    // The numbered markers decide where the values go, not their place in the text: the first arg
    // fills %1 at the end with the order id, the second fills %2 in the subquery with the
    // language.
    FHistory = CreateDataOperator([this](QObject*) {
        // The status by its name in the program's language.
        FHistory->Activate(
            QStringLiteral("SELECT oh.*, (SELECT os.name FROM `/*PREFIX*/order_status` AS os WHERE "
                           "os.order_status_id = oh.order_status_id AND os.language_id = %2 LIMIT "
                           "1) AS StatusName FROM `/*PREFIX*/order_history` AS oh WHERE "
                           "oh.order_id = %1")
                .arg(CurrentID())
                .arg(OldCurrentLanguage(ci())));
    });
    FProducts = CreateDataOperator([this](QObject*) { LoadProducts(); });
    // Loads the options of the whole order at once; LineOptionRows picks out the rows of a single
    // line.
    FOptions = CreateDataOperator([this](QObject*) {
        FOptions->Activate(
            QStringLiteral("SELECT oo.* FROM /*PREFIX*/order_option AS oo WHERE oo.order_id = %1")
                .arg(CurrentID()));
    });
    FTotal = CreateDataOperator([this](QObject*) { LoadTotals(); });
    FVoucher = CreateDataOperator([this](QObject*) { LoadVouchers(); });
    FAddresses = CreateDataOperator([this](QObject*) {
        // The customer is read from the record when the loader runs, so the dataset must be read
        // again after customer_id changes, as TakeCustomer does. A value that is no number selects
        // customer -1 and thus no addresses.
        bool known = false;
        const int customer = GetValue(QStringLiteral("customer_id")).toInt(&known);
        FAddresses->Activate(
            QStringLiteral("SELECT a.*, c.`country_id`, c.`name` AS Country, z.`name` AS Zone "
                           "FROM `/*PREFIX*/address` AS a LEFT JOIN `/*PREFIX*/country` AS c ON "
                           "(a. `country_id` = c. `country_id`) LEFT JOIN `/*PREFIX*/zone` AS z "
                           "ON (z.`zone_id` = a.zone_id) WHERE customer_id = %1")
                .arg(known ? customer : -1));
    });
}

void TModelOrderEntity::FreeDataOperators()
{
    // The id filter, the tax rules and the currency list, with its note of unknown ids, were built
    // up while these datasets were in use, so they are dropped along with them.
    FFilterById.Clear();
    FTaxes.reset();
    FShippingPayment.reset();
    FCurrencies.reset();
    FMissingCurrencies.clear();
    // The datasets themselves belong to the base.
    FStores = FAddresses = FOrderStatus = FHistory = FProducts = FOptions = FTotal = FVoucher =
        nullptr;
}

QString TModelOrderEntity::CurrencyValueText()
{
    // Goes into the SQL of LoadProducts, so it needs a "." and no exponent whatever the locale;
    // 1.2 becomes "1.20000000".
    return QString::number(CurrencyValue(), 'f', 8);
}

// A missing or unreadable rate counts as 1, which leaves amounts unconverted. A stored 0 is
// returned as 0, so callers that divide by the rate must check it first.
double TModelOrderEntity::CurrencyValue()
{
    bool ok = false;
    const double value = GetValue(QStringLiteral("currency_value")).toDouble(&ok);
    return ok ? value : 1.0;
}

void TModelOrderEntity::LoadProducts()
{
    // The left join keeps lines whose product has since been deleted; their tax_class_id is then
    // NULL and is read as class 0. TotalWithCurrency is selected as an empty text column only to
    // give FillCodeTexts a place to write.
    FProducts->Activate(
        QStringLiteral("SELECT op.*, ROUND(op.price * %1, 2) AS PriceWithCurrency, CAST('' AS "
                       "CHAR(64)) AS TotalWithCurrency, p.tax_class_id FROM "
                       "`/*PREFIX*/order_product` AS op LEFT JOIN /*PREFIX*/product AS p ON "
                       "(p.product_id = op.product_id) WHERE op.order_id = %2")
            .arg(CurrencyValueText())
            .arg(CurrentID()));
    FillCodeTexts(*FProducts, u"total", QStringLiteral("TotalWithCurrency"));
}

void TModelOrderEntity::FillCodeTexts(
    TDataOperator& AOperator, QStringView AAmountField, const QString& ATextField)
{
    // The display text is made here, so that the currency code never
    // becomes part of a statement.
    TTbQuery& rows = AOperator.DataSet();
    // A query that did not open has no rows to fill. The same test guards the other loops over a
    // dataset.
    if (!rows.isOpen())
        return;
    // Rate and code belong to the order, so one reading serves every row. With a rate of 1.2 and
    // the code EUR, a stored 1234.5 is shown as "1,481.40 EUR". The cursor ends on the first row.
    const double value = CurrencyValue();
    const QString code = GetValueAsString(QStringLiteral("currency_code"));
    for (rows.first(); !rows.eof(); rows.next())
        SetRowValue(rows, ATextField,
            GroupedAmount(rows.fieldByName(AAmountField).asFloat() * value) + u' ' + code);
    rows.first();
}

void TModelOrderEntity::LoadVouchers()
{
    // A voucher has no quantity of its own and counts as one piece. Its PriceWithCurrency holds a
    // finished text with the currency code, while the column of that name in the product lines
    // holds a number.
    FVoucher->Activate(QStringLiteral("SELECT *, 1 AS quantity, CAST('' AS CHAR(64)) AS "
                                      "PriceWithCurrency FROM `/*PREFIX*/order_voucher` WHERE "
                                      "order_id = %1")
                           .arg(CurrentID()));
    FillCodeTexts(*FVoucher, u"amount", QStringLiteral("PriceWithCurrency"));
}

void TModelOrderEntity::LoadTotals()
{
    // Before 2.0 the table keeps the display text itself.
    const bool ownText = ci().StoreVersion() < 20000;
    // From 2.0 on, the statement adds an empty text column that the loop below fills, so code that
    // reads or sets "text" works the same for both table layouts.
    FTotal->Activate(
        QStringLiteral("SELECT *%1 FROM `/*PREFIX*/order_total` WHERE order_id = %2")
            .arg(ownText ? QString() : QStringLiteral(", CAST('' AS CHAR(255)) AS text"))
            .arg(CurrentID()));
    TTbQuery& rows = FTotal->DataSet();
    if (ownText || !rows.isOpen())
        return;
    // A record without a currency id asks for -1. If no currency is found, CurrencyText falls back
    // to the plain amount without a symbol.
    const std::optional<TCurrency> currency =
        FindCurrency(GetValue(QStringLiteral("currency_id"), -1).toInt());
    for (rows.first(); !rows.eof(); rows.next())
        SetRowValue(rows, QStringLiteral("text"),
            CurrencyText(rows.fieldByName(u"value").asFloat(), currency));
    rows.first();
}

void TModelOrderEntity::RefreshDependentData(TEntityChanges& AChanges)
{
    TBaseModel::RefreshDependentData(AChanges);
    // The pointer is null before CreateDataOperators and after FreeDataOperators, and a change
    // message may arrive then.
    if (AChanges.Contains(kEntityChangeOldCustomers) && FAddresses)
        RefreshDO(FAddresses, true);
}

void TModelOrderEntity::AfterRecordChanged()
{
    TBaseModel::AfterRecordChanged();
    // The stock changes gathered for the previous order's options must not be added to those of
    // the order now shown.
    FOptionStock.clear();
    RefreshDO(FTotal, true);
    // The shipping amount as loaded. CheckOrderField compares against it to tell a real change
    // from the same value being set again.
    FCurrentShipping = GetValue(kShippingCostWithCurrency, 0).toDouble();
}

void TModelOrderEntity::InitNewRecord()
{
    // A new order gets the program's current language. Without that column, or with the dataset
    // lacking it, nothing happens.
    if (TDataField* language = MainDataSet().findField(u"language_id"))
        language->setValue(OldCurrentLanguage(ci()));
}

QString TModelOrderEntity::SettingValue(const QString& AKey, const QString& ADefault)
{
    // Reads the setting of store 0. The key is turned into an SQL literal by OldSqlLiteral, so the
    // template has no quotes of its own around %1. ADefault is returned when there is no result.
    return SQLProcessor().GetSQLResultAsString(
        QStringLiteral("SELECT value FROM `/*PREFIX*/setting` WHERE (`store_id`=0) AND (`key` = "
                       "%1)")
            .arg(OldSqlLiteral(AKey)),
        ADefault);
}

// --- currencies and display texts ----------------------------------------------------------

std::optional<TModelOrderEntity::TCurrency> TModelOrderEntity::FindCurrency(int ACurrencyId)
{
    // A currency the shop added since the list was read is found by reading
    // it again, once per unknown id.
    if (FCurrencies && !FCurrencies->contains(ACurrencyId)
        && !FMissingCurrencies.contains(ACurrencyId)) {
        // Dropping the list makes the block below read it again. The id is noted as well, so if it
        // is still unknown afterwards the next call goes straight to the lookup and gives nullopt,
        // instead of querying the table on each display text.
        FCurrencies.reset();
        FMissingCurrencies.insert(ACurrencyId);
    }
    if (!FCurrencies) {
        // The optional is set before the query runs, so "read, but empty" differs from "not read
        // yet".
        FCurrencies.emplace();
        TDataOperator list;
        list.Activate(QStringLiteral("SELECT currency_id, code, symbol_left, symbol_right, value "
                                     "FROM /*PREFIX*/currency"));
        TTbQuery& rows = list.DataSet();
        // A currency without a rate gets 1, in line with CurrencyValue.
        if (rows.isOpen())
            for (rows.first(); !rows.eof(); rows.next())
                FCurrencies->insert(static_cast<int>(rows.fieldByName(u"currency_id").asInteger()),
                    {rows.fieldByName(u"code").asString(),
                        rows.fieldByName(u"symbol_left").asString(),
                        rows.fieldByName(u"symbol_right").asString(),
                        rows.fieldByName(u"value").asFloat(1.0)});
    }
    // Returned as a copy, so the caller's currency outlives a later reset of the list.
    const auto it = FCurrencies->constFind(ACurrencyId);
    if (it == FCurrencies->constEnd())
        return std::nullopt;
    return *it;
}

QString TModelOrderEntity::CurrencyText(double AValue, const std::optional<TCurrency>& ACurrency)
{
    // Without a currency there is neither a rate nor a symbol, so the amount stays in the shop's
    // base currency.
    if (!ACurrency)
        return OrderAmountText(AValue);
    // The rate is the one in the currency list, not the currency_value kept in the order. With a
    // rate of 1.1 and "$" on the left, 19.99 becomes 21.989 and is shown as "$21.99".
    return ACurrency->SymbolLeft + OrderAmountText(OrderColumnAmount(AValue * ACurrency->Value))
        + ACurrency->SymbolRight;
}

QString TModelOrderEntity::GroupedAmount(double AValue)
{
    QLocale c(QLocale::C);
    // Qt's C locale leaves out group separators unless told otherwise; setting the default options
    // brings them back, so 1234567.891 becomes "1,234,567.89".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    // The C locale groups thousands with "," and writes "." before decimals.
    return c.toString(AValue, 'f', 2);
}

// --- field reactions -----------------------------------------------------------------------

void TModelOrderEntity::DataSetDataEvent(TDataEvent AEvent, TDataField* AField)
{
    // The base handles the event first. Field reactions run only while the inspector is
    // monitoring, so StopMonitoring silences not just the recording of changes but also
    // CheckOrderField; the currency branch there depends on that.
    TBaseModel::DataSetDataEvent(AEvent, AField);
    if (AEvent == deFieldChange && AField && ChangesInspector()
        && !ChangesInspector()->IsStopMonitoring() && IsMainDataSetField(*AField))
        CheckOrderField(*AField);
}

void TModelOrderEntity::SetMainValue(const QString& AField, const QVariant& AValue)
{
    TTbQuery& ds = EditorDataSet();
    // A closed or empty dataset and a column this shop doesn't have are passed over in silence, so
    // callers may set fields that exist only in some store versions.
    TDataField* field = ds.isOpen() && !ds.isEmpty() ? ds.findField(AField) : nullptr;
    if (!field)
        return;
    // Inside a field's change the record is already being edited: the
    // caller's post writes it.
    const bool started = !ds.isEditing();
    // Only an edit begun here is posted here. Posting a record that was already being edited would
    // end the caller's edit halfway through its field change.
    if (started)
        ds.edit();
    field->setValue(AValue);
    if (started)
        ds.post();
}

void TModelOrderEntity::CheckOrderField(TDataField& AField)
{
    // Fields that depend on one another are brought into line here. The values are set through
    // SetMainValue, which can raise the same event again, so each branch must either pause
    // monitoring or stop at an unchanged value if its own writes could lead back to it.
    const QString name = AField.fieldName();
    if (name == QStringLiteral("currency_id")) {
        // Code and rate are copied into the order, which from then on is converted with its own
        // copy. An unknown currency leaves the former ones in place.
        if (const std::optional<TCurrency> currency =
                FindCurrency(static_cast<int>(AField.asInteger(-1)))) {
            SetMainValue(QStringLiteral("currency_code"), currency->Code);
            SetMainValue(QStringLiteral("currency_value"), currency->Value);
        }
        {
            // Without the pause, setting the converted amount would run the branch below and
            // compute the base cost back from the rounded figure. A cost of 3.3333 at a rate of
            // 1.1 shows as 3.67, and 3.67 / 1.1 would put 3.3364 in place of 3.3333.
            ChangesInspector()->StopMonitoring();
            const TScopeExit resume([this] { ChangesInspector()->ResumeMonitoring(); });
            SetMainValue(kShippingCostWithCurrency,
                OrderRoundHalfEven2(GetValue(kShippingCost, 0).toDouble() * CurrencyValue()));
        }
        // -1 tells RecalculateTotals to take the shipping cost from the record. This runs after
        // the new code and rate are set, since the converted amounts depend on them.
        RecalculateTotals(-1);
        return;
    }
    if (name == kShippingCostWithCurrency) {
        const double value = AField.asFloat();
        // Equal to the amount last loaded or recalculated, so nothing was changed. Without this
        // exit, merely setting the same value would alter the order row below and mark the order
        // as changed.
        if (value == FCurrentShipping)
            return;
        // The user types the amount in the order's currency, while the base cost is what gets
        // stored: 12.00 at a rate of 1.2 gives 10. The rate is checked because a stored 0 would
        // divide by zero. The base cost must be set before the recalculation, which reads it.
        const double rate = CurrencyValue();
        SetMainValue(kShippingCost, rate > 0 ? value / rate : value);
        if (!MultiEditMode())
            RecalculateTotals(-1);
        // The order row is written with the totals, as a changed row. In a
        // bulk edit the comment reads blank, and the blank would replace every
        // selected order's own comment: there the modification time marks the
        // rows changed instead, as the shop's own order edit sets it.
        if (MultiEditMode())
            SetMainValue(QStringLiteral("date_modified"),
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else
            SetMainValue(QStringLiteral("comment"),
                GetValueAsString(QStringLiteral("comment")) + QStringLiteral(" "));
        return;
    }
    // The name follows the code only if the inspector reports the field's control as modified;
    // otherwise the method name stored with the order is kept.
    if (name == QStringLiteral("payment_code") && FShippingPayment
        && ChangesInspector()->ControlWasModified(&AField)) {
        SetMainValue(QStringLiteral("payment_method"),
            FShippingPayment->PayMentName(AField.asString().trimmed()));
        return;
    }
    if (name == QStringLiteral("shipping_code")
        && ChangesInspector()->ControlWasModified(&AField)) {
        // The shop's shipping codes are "extension.method".
        const QString code = AField.asString().trimmed();
        // "flat.flat" is looked up as "flat"; an empty code clears the description. The
        // description must be set before the recalculation, which uses it as the title of the
        // shipping row, and which finds the shipping tax class through the code.
        SetMainValue(QStringLiteral("shipping_method"),
            code.isEmpty() || !FShippingPayment
                ? QString()
                : FShippingPayment->ShippingDescription(code.section(u'.', 0, 0)));
        RecalculateUnlessMulti();
        return;
    }
    // The order keeps its own copy of the store's name and address. If the chosen store isn't in
    // the list, the copies stay as they are.
    if (name == QStringLiteral("store_id") && ChangesInspector()->ControlWasModified(&AField)) {
        RefreshDO(FStores, false);
        TTbQuery& stores = FStores->DataSet();
        if (stores.isOpen() && stores.locate(QStringLiteral("store_id"), AField.value())) {
            SetMainValue(QStringLiteral("store_name"), stores.fieldByName(u"name").value());
            SetMainValue(QStringLiteral("store_url"), stores.fieldByName(u"url").value());
        }
    }
}

// --- change records ------------------------------------------------------------------------

TChangesInspector::TThing TModelOrderEntity::FillObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    // Returning null means there is nothing to record for this field.
    if (IsMainDataSetField(AField)) {
        const QString name = AField.fieldName();
        // Computed from the shipping row, which the totals write.
        if (name == kShippingCost || name == kShippingCostWithCurrency)
            return nullptr;
        // Starts with the order table; an extra field moves to the table named after the "=" in
        // its FExtraFields entry.
        QString table = GetMainTableName();
        for (const QString& line : FExtraFields)
            if (line.section(u'=', 0, 0) == name && !line.section(u'=', 1).isEmpty())
                table = line.section(u'=', 1);
        return FillFieldObjectInfo(AOperator, AField, table);
    }
    // The operator that owns the field's dataset decides the table. The test of op itself is
    // needed because a null op would equal a detail member that is null. Rows of other datasets,
    // such as addresses or history, leave the table empty and are not recorded.
    TDataOperator* op = GetDataOperatorByDataSet(&AField.dataSet());
    QString table;
    if (op && op == FProducts)
        table = QStringLiteral("order_product");
    else if (op && op == FOptions)
        table = QStringLiteral("order_option");
    else if (op && op == FVoucher)
        table = QStringLiteral("order_voucher");
    else if (op && op == FTotal)
        table = kOrderTotalTable;
    if (table.isEmpty())
        return nullptr;
    const TChangesInspector::TThing thing = FillDetailRowObjectInfo(AOperator, *op, table);
    // A line added here, and its option rows, are new whatever id they show:
    // they are inserted, and the server numbers the line.
    if (op == FProducts || op == FOptions) {
        // Negative ids come from FNextNewLineId in AddProductLine. An option row carries the id of
        // its line, so the same test recognises both.
        const TDataField* line = op->DataSet().findField(u"order_product_id");
        if (line && !line->isNull() && line->asInteger(0) < 0) {
            AOperator.SetName(QStringLiteral("-1"));
            AOperator.SetOldValue(QString());
        }
    }
    return thing;
}

void TModelOrderEntity::SetRowValue(TDataSet& ARows, const QString& AField, const QVariant& AValue)
{
    TDataField* field = ARows.findField(AField);
    if (!field)
        return;
    // Edits and posts the current row for this one value, so the caller must have placed the
    // cursor. A column that is missing has already been passed over.
    ARows.edit();
    field->setValue(AValue);
    ARows.post();
}

void TModelOrderEntity::RegisterNewRow(TDataOperator& AOperator)
{
    TTbQuery& rows = AOperator.DataSet();
    if (!ChangesInspector() || rows.fieldCount() == 0)
        return;
    // Must run while the new row is still the current one. Detail rows are recorded as a whole, so
    // the first field can stand for the row.
    TObjectInfoOperator record;
    if (const TChangesInspector::TThing thing = FillObjectInfo(record, rows.field(0)))
        ChangesInspector()->AddOrCheck(thing, record.ObjectInfo());
}

// --- taxes ---------------------------------------------------------------------------------

double TModelOrderEntity::AddClassTaxes(
    int ATaxClassId, double AUnitPrice, int AQuantity, TTaxAddressState& AAddress)
{
    // Created at first need and kept until FreeDataOperators, so the lines of an order share the
    // same rules object.
    if (!FTaxes)
        FTaxes = std::make_unique<TShopTaxRules>();
    // Payment address, shipping address, store address: the position in the list tells the tax
    // rules which is which, so the order must not change. AAddress is handed on from call to call,
    // and RecalculateTotals resets it once at the start.
    const TTaxAddresses addresses{
        TTaxAddress{GetValue(QStringLiteral("payment_country_id"), 0).toInt(),
            GetValue(QStringLiteral("payment_zone_id"), 0).toInt()},
        TTaxAddress{GetValue(QStringLiteral("shipping_country_id"), 0).toInt(),
            GetValue(QStringLiteral("shipping_zone_id"), 0).toInt()},
        TTaxAddress{FStoreCountry, FStoreZone}};
    const QList<TTaxData> taxes = FTaxes->UnitTaxes(ATaxClassId,
        GetValue(QStringLiteral("customer_group_id"), 0).toInt(), AUnitPrice, addresses, AAddress);
    // Works on a copy of each entry, so the list itself keeps the tax of one unit. Suppose a unit
    // bears 2 from one rate and 1 from another and the quantity is 4: TaxData receives 8 and 4.
    for (TTaxData entry : taxes) {
        // Fixed rates too: the entry holds the amount of every unit.
        entry.Value *= AQuantity;
        AddTaxData(FTotalInfo.TaxData, entry);
    }
    // The tax of one unit, 3 in that example; the caller multiplies it by the quantity for the
    // total.
    return TaxDataSum(taxes);
}

int TModelOrderEntity::ShippingTaxClass()
{
    const QString key = ShippingTaxClassSettingKey(
        ci().StoreVersion(), GetValueAsString(QStringLiteral("shipping_code")));
    // 0 stands for untaxed shipping. An empty key, a missing setting and a value that is no number
    // all end there.
    return key.isEmpty() ? 0 : SettingValue(key, QStringLiteral("0")).toInt();
}

int TModelOrderEntity::TotalSortOrder(const QString& ACode, int ADefault)
{
    // For the code "tax" the key is total_tax_sort_order from 3.0 on and tax_sort_order before.
    // The default applies when the setting is missing or not a number.
    const QString key = ci().StoreVersion() >= 30000
        ? QStringLiteral("total_%1_sort_order").arg(ACode)
        : QStringLiteral("%1_sort_order").arg(ACode);
    bool ok = false;
    const int sort = SettingValue(key).toInt(&ok);
    return ok ? sort : ADefault;
}

// --- recalculation -------------------------------------------------------------------------

void TModelOrderEntity::CalculateProductsAndTaxes()
{
    if (!FProducts)
        return;
    // Lines added elsewhere (the product search writes them) are read again;
    // lines edited here and not yet saved are kept as they are.
    bool edited = false;
    // One pending change in order_product is enough to keep the loaded lines, since reading them
    // again would lose the edits. Without pending changes they are read afresh.
    if (ChangesInspector())
        for (const TObjectInfo& change : ChangesInspector()->GetChanges())
            edited = edited || change.Table == QStringLiteral("order_product");
    RefreshDO(FProducts, !edited);
    TTbQuery& rows = FProducts->DataSet();
    if (!rows.isOpen() || rows.isEmpty())
        return;
    // The loop visits every line, so the position is remembered and restored on leaving, also
    // after an exception. Controls are switched back on only after the cursor is in place again.
    const qsizetype at = rows.recNo();
    rows.disableControls();
    const TScopeExit restore([&rows, at] {
        rows.setRecNo(at);
        rows.enableControls();
    });
    for (rows.first(); !rows.eof(); rows.next()) {
        // Adds up the stored line totals instead of multiplying price by quantity again, so a
        // line's total must be up to date before this runs; UpdateCurrentLine sees to that.
        FTotalInfo.SubTotal += rows.fieldByName(u"total").asFloat();
        const int quantity = static_cast<int>(rows.fieldByName(u"quantity").asInteger());
        const TDataField* taxClass = rows.findField(u"tax_class_id");
        const double unitTax =
            AddClassTaxes(taxClass ? static_cast<int>(taxClass->asInteger(0)) : 0,
                rows.fieldByName(u"price").asFloat(), quantity, FTaxAddress);
        // A unit tax of 1.5 on 4 pieces adds 6 here, while the line's tax field receives 1.5. The
        // field is written only if it differs at four decimals, so an unaffected line isn't marked
        // as changed.
        FTotalInfo.Taxes += unitTax * quantity;
        // The shop keeps the tax of one unit in the line.
        if (OrderColumnAmount(rows.fieldByName(u"tax").asFloat()) != OrderColumnAmount(unitTax))
            SetRowValue(rows, QStringLiteral("tax"), OrderColumnAmount(unitTax));
    }
}

void TModelOrderEntity::CalculateVouchers()
{
    if (!FVoucher)
        return;
    // Vouchers are not read again if already loaded, which keeps rows deleted here from coming
    // back before the order is saved.
    RefreshDO(FVoucher, false);
    TTbQuery& rows = FVoucher->DataSet();
    if (!rows.isOpen())
        return;
    const qsizetype at = rows.recNo();
    // Voucher amounts go into the sub-total without any tax.
    for (rows.first(); !rows.eof(); rows.next())
        FTotalInfo.SubTotal += rows.fieldByName(u"amount").asFloat();
    rows.setRecNo(at);
}

void TModelOrderEntity::RecalculateTotals(double AShippingCost)
{
    // Collects the amounts first, then writes the rows, and the order's total last. The helpers
    // add to FTotalInfo, so their order among themselves matters little, but they must all have
    // run before the total is formed. A failure is logged and ends the recalculation where it
    // stands.
    try {
        // Takes the present amount as the new reference, so that CheckOrderField ignores the same
        // amount when it is set once more.
        FCurrentShipping = GetValue(kShippingCostWithCurrency, 0).toDouble();
        // Sums, tax entries and address state start from nothing; otherwise each recalculation
        // would add to the one before.
        FTotalInfo = {};
        FTaxAddress = {};
        CalculateProductsAndTaxes();
        CalculateVouchers();
        // Only a positive argument replaces the record's cost; both -1 and 0 mean "use what the
        // order holds".
        FTotalInfo.Shipping =
            AShippingCost > 0 ? AShippingCost : GetValue(kShippingCost, 0).toDouble();
        // The shop taxes shipping by the method's tax class.
        if (FTotalInfo.Shipping > 0)
            if (const int shippingClass = ShippingTaxClass(); shippingClass > 0)
                FTotalInfo.Taxes +=
                    AddClassTaxes(shippingClass, FTotalInfo.Shipping, 1, FTaxAddress);
        // Not read again if loaded, so total rows changed but not yet saved remain.
        RefreshDO(FTotal, false);
        TTbQuery& rows = FTotal->DataSet();
        if (!rows.isOpen())
            return;
        // Coupons, vouchers used, reward points, store credit and the like
        // stay as they are; their signed values count into the total.
        double others = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString code = rows.fieldByName(u"code").asString();
            if (code != kCodeSubTotal && code != kCodeTax && code != kCodeShipping
                && code != kCodeTotal)
                others += rows.fieldByName(u"value").asFloat();
        }
        // With a sub-total of 100, tax of 20, shipping of 10 and a coupon row of -15, the total is
        // 20 + 10 + 100 - 15 = 115. The old values of the four computed codes were left out of
        // others, as they would count twice.
        FTotalInfo.Total = FTotalInfo.Taxes + FTotalInfo.Shipping + FTotalInfo.SubTotal + others;

        rows.disableControls();
        const TScopeExit enable([&rows] { rows.enableControls(); });
        // Row numbers of the tax rows as they are before the writing starts. They stay valid only
        // as long as no earlier row is deleted, so the whole list is used up before anything else
        // may remove a row.
        QList<qsizetype> taxRows;
        for (rows.first(); !rows.eof(); rows.next())
            if (rows.fieldByName(u"code").asString() == kCodeTax)
                taxRows.append(rows.recNo());
        // Supplies the sort order where the shop has no setting for it. With two rates: sub-total
        // 1, taxes 2 and 3, shipping 4, total 5. A rate skipped for its zero amount still uses up
        // a number.
        int counter = 0;
        SetOrderTotalValue(kCodeSubTotal, QStringLiteral("Sub-Total"), false,
            TotalSortOrder(kCodeSubTotal, ++counter), FTotalInfo.SubTotal);
        const std::optional<TCurrency> currency =
            FindCurrency(GetValue(QStringLiteral("currency_id"), -1).toInt());
        // Each rate looks for a leftover row with its title. If there is none, SetOrderTotalValue
        // appends one; if there is, the row is updated in place. Rows nobody claimed are deleted
        // after the loop.
        for (const TTaxData& entry : FTotalInfo.TaxData) {
            const int sort = TotalSortOrder(kCodeTax, ++counter);
            // As the shop, a rate that comes to nothing gives no row.
            if (OrderColumnAmount(entry.Value) <= 0)
                continue;
            // The rate's row of before is kept (and updated), so that an
            // order recalculated again keeps its rows.
            const auto same = std::find_if(taxRows.begin(), taxRows.end(), [&](qsizetype ARecNo) {
                rows.setRecNo(ARecNo);
                return rows.fieldByName(u"title").asString() == entry.Name;
            });
            if (same == taxRows.end()) {
                SetOrderTotalValue(kCodeTax, entry.Name, false, sort, entry.Value);
                continue;
            }
            // The search has moved the cursor, so it is set to the match explicitly. Taking the
            // row off the list keeps it from being deleted below and from being claimed by a
            // second rate of the same name.
            rows.setRecNo(*same);
            taxRows.erase(same);
            UpdateTotalRow(entry.Name, sort, OrderColumnAmount(entry.Value),
                CurrencyText(OrderColumnAmount(entry.Value), currency));
        }
        // Rates that no longer apply; the last first, so that the numbers of
        // the others stay.
        std::sort(taxRows.begin(), taxRows.end(), std::greater<>());
        // With leftovers in rows 3 and 5, row 5 goes first; after deleting row 3 first, the other
        // would have moved to row 4.
        for (qsizetype recNo : taxRows) {
            rows.setRecNo(recNo);
            DeleteDetailRow(*FTotal);
        }
        // Comes after the tax rows on purpose: a shipping cost of zero deletes the shipping row,
        // which would shift the row numbers held in taxRows.
        SetOrderTotalValue(kCodeShipping, GetValueAsString(QStringLiteral("shipping_method")),
            false, TotalSortOrder(kCodeShipping, ++counter), FTotalInfo.Shipping);
        SetOrderTotalValue(kCodeTotal, QStringLiteral("Total"), false,
            TotalSortOrder(kCodeTotal, ++counter), FTotalInfo.Total);
        // Compared at four decimals with the stored total, so a recalculation that changes nothing
        // leaves the order row untouched.
        const double total = OrderColumnAmount(FTotalInfo.Total);
        if (OrderColumnAmount(GetValue(QStringLiteral("total"), 0).toDouble()) != total)
            SetMainValue(QStringLiteral("total"), total);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.RecalculateTotals"));
    }
}

void TModelOrderEntity::SetOrderTotalValue(
    const QString& ACode, const QString& ATitle, bool ADisableDS, int ASortOrder, double AValue)
{
    if (!FTotal)
        return;
    RefreshDO(FTotal, false);
    TTbQuery& rows = FTotal->DataSet();
    if (!rows.isOpen())
        return;
    if (ADisableDS)
        rows.disableControls();
    // Declared before the branches, so each return below and any exception switches the controls
    // back on, but only if this call switched them off.
    const TScopeExit enable([&rows, ADisableDS] {
        if (ADisableDS)
            rows.enableControls();
    });
    // Rounded once here; the stored value, the display text and the comparison in UpdateTotalRow
    // then all use the same figure.
    const double value = OrderColumnAmount(AValue);
    const QString text =
        CurrencyText(value, FindCurrency(GetValue(QStringLiteral("currency_id"), -1).toInt()));
    // A free order still has its sub-total and total.
    const bool always = ACode == kCodeSubTotal || ACode == kCodeTotal;
    // Shipping of 0 therefore gives no row, and an existing one is removed, while a sub-total or
    // total of 0 is still written. So is a negative total, for instance when a coupon exceeds the
    // rest.
    const bool write = value > 0 || always;
    // Tax is left out of the lookup because several rows share that code and locate could pick the
    // wrong rate. A tax call thus appends a row each time; RecalculateTotals updates existing tax
    // rows itself.
    if (ACode != kCodeTax && rows.locate(QStringLiteral("code"), ACode)) {
        if (!write) {
            DeleteDetailRow(*FTotal);
            return;
        }
        UpdateTotalRow(ATitle, ASortOrder, value, text);
        return;
    }
    // Nothing to write and no row to remove. Tax amounts of zero are already held back by the
    // caller.
    if (!write && ACode != kCodeTax)
        return;
    {
        // The new row is recorded once it holds its values.
        if (ChangesInspector())
            ChangesInspector()->StopMonitoring();
        // Ends with the block, so monitoring is on again before RegisterNewRow runs, and it is
        // resumed even if filling the row throws.
        const TScopeExit resume([this] {
            if (ChangesInspector())
                ChangesInspector()->ResumeMonitoring();
        });
        rows.append();
        // A column the table doesn't have in this store version is skipped.
        const auto set = [&rows](const char16_t* AField, const QVariant& AValue) {
            if (TDataField* f = rows.findField(AField))
                f->setValue(AValue);
        };
        // An order not saved yet has no id, so the field stays unset.
        if (CurrentID() > 0)
            set(u"order_id", CurrentID());
        set(u"code", ACode);
        set(u"title", ATitle);
        set(u"value", value);
        set(u"sort_order", ASortOrder > 0 ? ASortOrder : 0);
        set(u"text", text);
        rows.post();
    }
    // The appended row is still the current one here, which is what RegisterNewRow needs.
    RegisterNewRow(*FTotal);
}

void TModelOrderEntity::UpdateTotalRow(
    const QString& ATitle, int ASortOrder, double AValue, const QString& AText)
{
    // Works on the current row of FTotal; both callers place the cursor first. AValue must already
    // be rounded to four decimals, since it is compared with the rounded stored value and would
    // otherwise differ each time.
    TTbQuery& rows = FTotal->DataSet();
    // Compares as text, so a number and its stored text form count as equal; a missing column
    // counts as no difference.
    const auto differs = [&rows](const char16_t* AField, const QVariant& AValue) {
        const TDataField* f = rows.findField(AField);
        return f && f->value().toString() != AValue.toString();
    };
    // Only what differs is set: an unchanged row stays unedited.
    if (OrderColumnAmount(rows.fieldByName(u"value").asFloat()) != AValue)
        SetRowValue(rows, QStringLiteral("value"), AValue);
    if (differs(u"title", ATitle))
        SetRowValue(rows, QStringLiteral("title"), ATitle);
    // A sort order of 0 or less leaves the stored one alone.
    if (ASortOrder > 0 && differs(u"sort_order", ASortOrder))
        SetRowValue(rows, QStringLiteral("sort_order"), ASortOrder);
    if (differs(u"text", AText))
        SetRowValue(rows, QStringLiteral("text"), AText);
}

// --- lines ---------------------------------------------------------------------------------

void TModelOrderEntity::RecalculateUnlessMulti()
{
    // In a bulk edit the record stands for several orders, and the lines and totals loaded here
    // can't be right for all of them.
    if (!MultiEditMode())
        RecalculateTotals(-1);
}

int TModelOrderEntity::LineCount()
{
    if (!FProducts)
        return 0;
    // Loads the lines if that hasn't happened yet but doesn't discard edits. A closed query counts
    // as no lines.
    RefreshDO(FProducts, false);
    TTbQuery& rows = FProducts->DataSet();
    return rows.isOpen() ? static_cast<int>(rows.recordCount()) : 0;
}

bool TModelOrderEntity::MoveToLine(int ALine)
{
    // ALine counts from 0, record numbers from 1. The check also covers a missing dataset, because
    // LineCount is then 0 and no index passes. After true, the line is the current row of
    // FProducts.
    if (ALine < 0 || ALine >= LineCount())
        return false;
    FProducts->DataSet().setRecNo(ALine + 1);
    return true;
}

QList<qsizetype> TModelOrderEntity::LineOptionRows(const QVariant& AOrderProductId)
{
    QList<qsizetype> result;
    if (!FOptions)
        return result;
    RefreshDO(FOptions, false);
    TTbQuery& rows = FOptions->DataSet();
    if (!rows.isOpen())
        return result;
    // Compared as text, so the negative id of a new line matches its option rows just as a saved
    // id does.
    const QString line = AOrderProductId.toString();
    // The numbers come out ascending and hold only until an option row is deleted; DeleteLine
    // therefore goes through them backwards. The cursor of FOptions is left wherever the search
    // ended.
    for (qsizetype recNo = 1; recNo <= rows.recordCount(); ++recNo) {
        rows.setRecNo(recNo);
        if (rows.fieldByName(u"order_product_id").asString() == line)
            result.append(recNo);
    }
    return result;
}

QString TModelOrderEntity::LineTotalText(double ATotal)
{
    // ATotal is in the shop's base currency: 10 at a rate of 1.2 and the code EUR gives "12.00
    // EUR".
    return OrderAmountText(ATotal * CurrencyValue()) + u' '
        + GetValueAsString(QStringLiteral("currency_code"));
}

int TModelOrderEntity::FindSameLine(int AProductId, const QList<TOrderOptionValue>& AOptions)
{
    // Values without a known type are dropped because AddProductLine stores no row for them; if
    // they were kept, a line could never match its own options again.
    QList<TOrderLineOptionKey> wanted;
    for (const TOrderOptionValue& value : AOptions)
        // A value of an unknown type is never stored as an option row.
        if (value.OptionType != otNone)
            wanted.append({value.ProductOptionId, value.ProductOptionValueId,
                DecodeShopText(value.OptionName), DecodeShopText(value.OptionValue),
                OptionTypeToString(value.OptionType)});
    // LineCount also loads the lines if needed. FProducts and FOptions must exist, which
    // AddProductLine checks before calling.
    const int count = LineCount();
    TTbQuery& lines = FProducts->DataSet();
    for (int line = 0; line < count; ++line) {
        // Moves the cursor through the lines and leaves it there, so a caller has to go to the
        // returned index with MoveToLine.
        lines.setRecNo(line + 1);
        if (lines.fieldByName(u"product_id").asInteger(0) != AProductId)
            continue;
        const QVariant id = lines.fieldByName(u"order_product_id").value();
        QList<TOrderLineOptionKey> held;
        TTbQuery& options = FOptions->DataSet();
        for (qsizetype recNo : LineOptionRows(id)) {
            options.setRecNo(recNo);
            // The shop's rows hold escaped texts, so they are decoded like the wanted ones. The
            // type is compared as stored.
            held.append({static_cast<int>(options.fieldByName(u"product_option_id").asInteger(0)),
                static_cast<int>(options.fieldByName(u"product_option_value_id").asInteger(0)),
                DecodeShopText(options.fieldByName(u"name").asString()),
                DecodeShopText(options.fieldByName(u"value").asString()),
                options.fieldByName(u"type").asString()});
        }
        // The first match wins. A product without options matches a line without options, as both
        // lists are empty then.
        if (SameOrderLineOptions(wanted, held))
            return line;
    }
    return -1;
}

void TModelOrderEntity::AppendDetailRow(
    TDataOperator& AOperator, const QList<std::pair<QString, QVariant>>& AValues)
{
    // Shared by product and option rows. A name without a matching column is skipped, so callers
    // may pass the display columns along with the stored ones.
    TTbQuery& rows = AOperator.DataSet();
    {
        // The new row is recorded once it holds its values.
        if (ChangesInspector())
            ChangesInspector()->StopMonitoring();
        const TScopeExit resume([this] {
            if (ChangesInspector())
                ChangesInspector()->ResumeMonitoring();
        });
        rows.append();
        for (const auto& [name, value] : AValues)
            if (TDataField* f = rows.findField(name))
                f->setValue(value);
        rows.post();
    }
    // Runs after monitoring has resumed and with the new row still current, so the row enters the
    // change list as one complete record.
    RegisterNewRow(AOperator);
}

TModelOrderEntity::TAddLineResult TModelOrderEntity::AddProductLine(const TProductRecord& AProduct,
    const QList<TOrderOptionValue>& AOptions, double AOptionsPrice, int* ALine)
{
    // Preset, so each way out that has no line to show leaves -1.
    if (ALine)
        *ALine = -1;
    try {
        // Needs an order record to attach the line to, besides both detail datasets.
        if (!FProducts || !FOptions || MainDataSet().isEmpty())
            return TAddLineResult::Failed;
        RefreshDO(FProducts, false);
        RefreshDO(FOptions, false);
        if (!FProducts->DataSet().isOpen() || !FOptions->DataSet().isOpen())
            return TAddLineResult::Failed;
        const int productId =
            static_cast<int>(OrderRecordNumber(AProduct, QStringLiteral("product_id"), 0));
        if (productId <= 0)
            return TAddLineResult::Failed;
        // Only options chosen from a list have a value id and may keep stock; a typed text or a
        // date has none.
        QList<int> subtracting;
        for (const TOrderOptionValue& value : AOptions)
            if (value.ProductOptionValueId > 0)
                subtracting.append(value.ProductOptionValueId);
        // The line of the same product and options takes one more, whatever
        // the product's status and stock.
        if (const int same = FindSameLine(productId, AOptions); same >= 0) {
            MoveToLine(same);
            // The price is passed on unchanged. The last argument makes UpdateCurrentLine take one
            // piece off the stock of the line's option values, so MoveOptionStock is not called
            // again here.
            TTbQuery& lines = FProducts->DataSet();
            UpdateCurrentLine(static_cast<int>(lines.fieldByName(u"quantity").asInteger(0)) + 1,
                lines.fieldByName(u"price").asFloat(), 1);
            if (ALine)
                *ALine = same;
            RecalculateUnlessMulti();
            return TAddLineResult::Raised;
        }
        // The defaults differ: a search row without a status counts as enabled, one without a
        // quantity as out of stock.
        if (OrderRecordNumber(AProduct, QStringLiteral("status"), 1) == 0)
            return TAddLineResult::Disabled;
        if (OrderRecordNumber(AProduct, QStringLiteral("quantity"), 0) <= 0)
            return TAddLineResult::NoStock;

        // A temporary id, counted downwards, that ties the option rows to their line until the
        // server gives it a real one. FillObjectInfo recognises new lines by the negative number.
        const int lineId = FNextNewLineId--;
        // A negative product price is raised to 0 before the options' price is added. 20 with
        // options of 3.5 makes 23.5, shown as 28.20 at a rate of 1.2.
        const double price =
            qMax(0.0, OrderRecordNumber(AProduct, QStringLiteral("price"), 0)) + AOptionsPrice;
        // The total equals the price because the quantity is 1. Tax starts at 0 and is set by the
        // recalculation, which takes the class from tax_class_id in this same row. order_id stays
        // null for an order that has no id yet.
        const QList<std::pair<QString, QVariant>> line{{QStringLiteral("order_product_id"), lineId},
            {QStringLiteral("order_id"), CurrentID() > 0 ? QVariant(CurrentID()) : QVariant()},
            {QStringLiteral("product_id"), productId},
            // The search row holds the texts as typed; the shop keeps them escaped.
            {QStringLiteral("name"),
                EscapeShopText(ProductRecordValue(AProduct, QStringLiteral("name")))},
            {QStringLiteral("model"),
                EscapeShopText(ProductRecordValue(AProduct, QStringLiteral("model")))},
            {QStringLiteral("quantity"), 1}, {QStringLiteral("price"), OrderColumnAmount(price)},
            {QStringLiteral("total"), OrderColumnAmount(price)}, {QStringLiteral("tax"), 0},
            {QStringLiteral("reward"),
                static_cast<int>(OrderRecordNumber(AProduct, QStringLiteral("points"), 0))},
            {QStringLiteral("tax_class_id"),
                static_cast<int>(OrderRecordNumber(AProduct, QStringLiteral("tax_class_id"), 0))},
            {QStringLiteral("PriceWithCurrency"), OrderRoundHalfEven2(price * CurrencyValue())},
            {QStringLiteral("TotalWithCurrency"), LineTotalText(price)}};
        AppendDetailRow(*FProducts, line);
        // Remembered now, before the steps below can move the cursor.
        const qsizetype appended = FProducts->DataSet().recNo();
        for (const TOrderOptionValue& value : AOptions)
            if (value.OptionType != otNone)
                AppendDetailRow(*FOptions,
                    {{QStringLiteral("order_id"),
                         CurrentID() > 0 ? QVariant(CurrentID()) : QVariant()},
                        {QStringLiteral("order_product_id"), lineId},
                        {QStringLiteral("product_option_id"), value.ProductOptionId},
                        {QStringLiteral("product_option_value_id"), value.ProductOptionValueId},
                        {QStringLiteral("name"), EscapeShopText(value.OptionName)},
                        {QStringLiteral("value"), EscapeShopText(value.OptionValue)},
                        {QStringLiteral("type"), OptionTypeToString(value.OptionType)}});
        // The new line holds one piece, so each chosen value gives up one.
        MoveOptionStock(subtracting, -1);
        if (ALine)
            *ALine = static_cast<int>(appended) - 1;
        // The line is now in the change list, so CalculateProductsAndTaxes keeps the loaded lines;
        // reading them again would drop this one, which the database doesn't have yet.
        RecalculateUnlessMulti();
        return TAddLineResult::Appended;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.AddProductLine"));
        return TAddLineResult::Failed;
    }
}

void TModelOrderEntity::SetDisplayValue(
    TDataSet& ARows, const QString& AField, const QVariant& AValue)
{
    // A display column only: never a change of the row.
    TChangesInspector* inspector = ChangesInspector();
    // The pointer is kept, so that the inspector that was paused is also the one resumed, even if
    // setting the value throws.
    if (inspector)
        inspector->StopMonitoring();
    const TScopeExit resume([inspector] {
        if (inspector)
            inspector->ResumeMonitoring();
    });
    SetRowValue(ARows, AField, AValue);
}

void TModelOrderEntity::UpdateCurrentLine(int AQuantity, double APrice, int AQuantityDelta)
{
    // Expects the cursor on the line to change. Position and id are read up front, because the
    // steps below go through other rows.
    TTbQuery& lines = FProducts->DataSet();
    const qsizetype at = lines.recNo();
    const QVariant id = lines.fieldByName(u"order_product_id").value();
    lines.edit();
    lines.fieldByName(u"quantity").setValue(AQuantity);
    lines.fieldByName(u"price").setValue(OrderColumnAmount(APrice));
    // Quantity, price and total are set within one edit, so the row is posted once with matching
    // figures. 3 pieces at 19.99 give 59.97.
    lines.fieldByName(u"total").setValue(OrderColumnAmount(AQuantity * APrice));
    lines.post();
    SetDisplayValue(lines, QStringLiteral("TotalWithCurrency"), LineTotalText(AQuantity * APrice));
    // The difference, not the quantity: going from 2 to 5 passes 3, and the stock of each option
    // value moves by -3. A change of price alone passes 0 and leaves the stock as it is.
    if (AQuantityDelta != 0) {
        QList<int> values;
        TTbQuery& options = FOptions->DataSet();
        for (qsizetype recNo : LineOptionRows(id)) {
            options.setRecNo(recNo);
            values.append(
                static_cast<int>(options.fieldByName(u"product_option_value_id").asInteger(0)));
        }
        MoveOptionStock(values, -AQuantityDelta);
    }
    // Back to the edited line, on which the callers may still rely.
    lines.setRecNo(at);
}

void TModelOrderEntity::SetLineQuantity(int ALine, int AQuantity)
{
    try {
        if (!MoveToLine(ALine))
            return;
        TTbQuery& lines = FProducts->DataSet();
        // Anything below 1 becomes 1; a line is removed through DeleteLine, not by setting its
        // quantity to 0.
        const int quantity = AQuantity > 0 ? AQuantity : 1;
        // Must be read before UpdateCurrentLine overwrites it, as the stock moves by the
        // difference.
        const int before = static_cast<int>(lines.fieldByName(u"quantity").asInteger(0));
        UpdateCurrentLine(quantity, lines.fieldByName(u"price").asFloat(), quantity - before);
        RecalculateUnlessMulti();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.SetLineQuantity"));
    }
}

void TModelOrderEntity::SetLinePriceWithCurrency(int ALine, double APrice)
{
    try {
        if (!MoveToLine(ALine))
            return;
        TTbQuery& lines = FProducts->DataSet();
        // Negative, infinite and NaN input becomes 0. The test for greater than zero alone would
        // let infinity through.
        const double shown = APrice > 0 && std::isfinite(APrice) ? APrice : 0.0;
        const double rate = CurrencyValue();
        // Keeps exactly what the user typed. The base price is rounded to four decimals, and
        // converting it back might show a slightly different amount.
        SetDisplayValue(lines, QStringLiteral("PriceWithCurrency"), shown);
        // The line stores the base price: 12 typed at a rate of 1.2 becomes 10. A rate of 0 leaves
        // the amount unconverted. The quantity is unchanged, hence the difference of 0.
        UpdateCurrentLine(static_cast<int>(lines.fieldByName(u"quantity").asInteger(0)),
            rate > 0 ? shown / rate : shown, 0);
        RecalculateUnlessMulti();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.SetLinePriceWithCurrency"));
    }
}

void TModelOrderEntity::DeleteLine(int ALine)
{
    try {
        if (!MoveToLine(ALine))
            return;
        TTbQuery& lines = FProducts->DataSet();
        // Id and quantity are needed for the option rows and the stock below, and can't be read
        // once the line is gone.
        const QVariant id = lines.fieldByName(u"order_product_id").value();
        const int quantity = static_cast<int>(lines.fieldByName(u"quantity").asInteger(0));
        // The line's own record gives its product's stock back.
        DeleteDetailRow(*FProducts);
        QList<qsizetype> options = LineOptionRows(id);
        QList<int> values;
        TTbQuery& rows = FOptions->DataSet();
        // Highest record number first, so that each deletion leaves the numbers still to come
        // valid.
        std::sort(options.begin(), options.end(), std::greater<>());
        for (qsizetype recNo : options) {
            rows.setRecNo(recNo);
            // Collected before the row is deleted, for the stock below.
            values.append(
                static_cast<int>(rows.fieldByName(u"product_option_value_id").asInteger(0)));
            DeleteDetailRow(*FOptions);
        }
        // Positive, so a line of 3 pieces gives 3 back to each of its option values.
        MoveOptionStock(values, quantity);
        RecalculateUnlessMulti();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.DeleteLine"));
    }
}

void TModelOrderEntity::DeleteVoucherRow(int ARow)
{
    if (!FVoucher)
        return;
    RefreshDO(FVoucher, false);
    TTbQuery& rows = FVoucher->DataSet();
    // ARow counts from 0, while record numbers start at 1. Anything outside the loaded rows is
    // ignored.
    if (!rows.isOpen() || ARow < 0 || ARow >= rows.recordCount())
        return;
    rows.setRecNo(ARow + 1);
    DeleteDetailRow(*FVoucher);
    RecalculateUnlessMulti();
}

void TModelOrderEntity::MoveOptionStock(const QList<int>& AValueIds, int ADelta)
{
    if (!ChangesInspector() || ADelta == 0)
        return;
    // A value counts once per call even if it occurs twice in the line, and ids of 0 or less,
    // which come from options without a list value, are left out.
    QList<int> ids;
    for (int id : AValueIds)
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    if (ids.isEmpty())
        return;
    // An entry the inspector no longer holds (saved or discarded) starts anew.
    for (auto it = FOptionStock.begin(); it != FOptionStock.end();)
        it = ChangesInspector()->GetObjectInfo(it->second.Thing.get()).Table.isEmpty()
            ? FOptionStock.erase(it)
            : std::next(it);
    // Only values not seen yet are looked up. A known one keeps the stock first read, so its later
    // changes are all measured from the same start.
    QStringList unknown;
    for (int id : ids)
        if (!FOptionStock.count(id))
            unknown.append(QString::number(id));
    if (!unknown.isEmpty()) {
        TDataOperator read;
        // The condition on subtract leaves out values that keep no stock; they get no entry and
        // are passed over below. The list can't be empty here, so the IN clause is valid, and it
        // consists of plain numbers.
        read.Activate(QStringLiteral("SELECT product_option_value_id, quantity FROM "
                                     "`/*PREFIX*/product_option_value` WHERE subtract = 1 AND "
                                     "product_option_value_id IN (%1)")
                          .arg(unknown.join(u',')));
        TTbQuery& rows = read.DataSet();
        if (rows.isOpen())
            for (rows.first(); !rows.eof(); rows.next()) {
                TOptionStock& entry = FOptionStock[static_cast<int>(
                    rows.fieldByName(u"product_option_value_id").asInteger())];
                // The entry owns this object and the inspector is given its bare address as the
                // key of the change. It must stay alive while the inspector still holds that
                // change.
                entry.Thing = std::make_unique<TRecordObject>();
                entry.Read = static_cast<int>(rows.fieldByName(u"quantity").asInteger(0));
            }
    }
    const QString table = ci().tnProductOptionValue();
    const QString quantity = ci().fnProductOptionValue_Quantity();
    for (int id : ids) {
        const auto it = FOptionStock.find(id);
        if (it == FOptionStock.end())
            continue;  // a value that keeps no stock
        // Changes add up in one entry. Suppose 10 pieces were read: adding the option twice makes
        // Delta -2 and the record 10 to 8; removing one piece again makes it 10 to 9.
        it->second.Delta += ADelta;
        // The old value is the stock read here: the edit model moves the
        // stock by the difference, whatever it is when it writes.
        TObjectInfoOperator record;
        record.SetTable(table);
        record.SetName(QString::number(id));
        record.SetLanguage(-1);
        record.SetOldValueAsArray({quantity, QString::number(it->second.Read)});
        record.SetNewValueAsArray({quantity, QString::number(it->second.Read + it->second.Delta)});
        ChangesInspector()->AddOrCheck(it->second.Thing.get(), record.ObjectInfo());
    }
}

// --- customer and addresses ----------------------------------------------------------------

QList<TFieldChoice> TModelOrderEntity::Choices(const QString& AField)
{
    // Each statement names its columns k and t, so one loop at the end can read any of them. A
    // field without a list returns early with no choices.
    QString sql;
    const QString language = QString::number(OldCurrentLanguage(ci()));
    if (AField == QStringLiteral("store_id")) {
        // The default store has the id 0 and no row in the store table, so it is put in by hand.
        // The names k and t of the first SELECT hold for the whole UNION.
        sql = QStringLiteral("SELECT 0 AS k, 'Default' AS t UNION ALL SELECT store_id, name FROM "
                             "`/*PREFIX*/store`");
    } else if (AField == QStringLiteral("customer_group_id")) {
        sql = QStringLiteral("SELECT customer_group_id AS k, name AS t FROM "
                             "`/*PREFIX*/customer_group_description` WHERE language_id = %1 "
                             "ORDER BY name")
                  .arg(language);
    } else if (AField == QStringLiteral("order_status_id")) {
        sql = QStringLiteral("SELECT order_status_id AS k, name AS t FROM `/*PREFIX*/order_status` "
                             "WHERE language_id = %1 ORDER BY name")
                  .arg(language);
    } else if (AField == QStringLiteral("currency_id")) {
        sql = QStringLiteral("SELECT currency_id AS k, CONCAT(title, ', ', code, ', ', value) AS t "
                             "FROM `/*PREFIX*/currency` ORDER BY title");
    } else if (AField == QStringLiteral("language_id")) {
        sql = QStringLiteral("SELECT language_id AS k, name AS t FROM `/*PREFIX*/language` ORDER "
                             "BY sort_order, name");
    } else {
        return {};
    }
    QList<TFieldChoice> result;
    // A failed query is logged and gives the choices read so far, possibly none.
    try {
        TDataOperator list;
        list.Activate(sql);
        TTbQuery& rows = list.DataSet();
        if (rows.isOpen())
            for (rows.first(); !rows.eof(); rows.next())
                result.append({rows.fieldByName(u"k").value(), rows.fieldByName(u"t").asString()});
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.Choices"));
    }
    return result;
}

QList<TFieldChoice> TModelOrderEntity::AddressChoices()
{
    QList<TFieldChoice> result;
    if (!FAddresses)
        return result;
    RefreshDO(FAddresses, false);
    TTbQuery& rows = FAddresses->DataSet();
    if (!rows.isOpen())
        return result;
    // The current row of the address book matters to SetAddress, which can copy from it, so the
    // loop has to put the cursor back.
    const qsizetype at = rows.recNo();
    for (rows.first(); !rows.eof(); rows.next()) {
        QStringList parts;
        // Empty and missing parts are left out, so an address without a city shows no doubled
        // comma.
        for (const char16_t* name : {u"firstname", u"lastname", u"address_1", u"city", u"Country"})
            if (const TDataField* f = rows.findField(name); f && !f->asString().isEmpty())
                parts.append(f->asString());
        result.append({rows.fieldByName(u"address_id").value(), parts.join(QStringLiteral(", "))});
    }
    rows.setRecNo(at);
    return result;
}

const QStringList& TModelOrderEntity::AddressFieldNames()
{
    // Names without a prefix: "payment_" or "shipping_" in front gives the order's column, the
    // bare name the address book's. Built once and returned by reference, so callers that add to
    // the list must copy it first.
    static const QStringList names{QStringLiteral("firstname"), QStringLiteral("lastname"),
        QStringLiteral("company"), QStringLiteral("address_1"), QStringLiteral("address_2"),
        QStringLiteral("city"), QStringLiteral("postcode"), QStringLiteral("country"),
        QStringLiteral("country_id"), QStringLiteral("zone"), QStringLiteral("zone_id")};
    return names;
}

bool TModelOrderEntity::TakeCustomer(TDataSet& ACustomers)
{
    try {
        if (!ACustomers.isOpen() || ACustomers.isEmpty())
            return false;
        // A row without a usable id is refused before anything in the order is touched.
        const int customer = static_cast<int>(ACustomers.fieldByName(u"customer_id").asInteger(0));
        if (customer <= 0)
            return false;
        // Must come before the address book is read again, because its loader takes the customer
        // from this field.
        SetMainValue(QStringLiteral("customer_id"), customer);
        for (const char16_t* name :
            {u"firstname", u"lastname", u"email", u"telephone", u"fax", u"customer_group_id"})
            if (const TDataField* field = ACustomers.findField(name))
                SetMainValue(QString::fromUtf16(name), field->value());
        RefreshDO(FAddresses, true);
        // The customer's default address; 0 when none is set, in which case the first address in
        // the book is taken.
        const int preferred = SQLProcessor().GetSQLResultAsInteger(
            QStringLiteral("SELECT address_id FROM `/*PREFIX*/customer` WHERE customer_id = %1")
                .arg(customer),
            0);
        TTbQuery& book = FAddresses->DataSet();
        if (book.isOpen() && !book.isEmpty()) {
            book.first();
            if (preferred > 0)
                book.locate(QStringLiteral("address_id"), preferred);
            // -1 means the address book's current row, the one just located, so both calls copy
            // the same address. With an empty book the order keeps its former addresses, and the
            // customer still counts as taken.
            SetAddress(QStringLiteral("payment_"), -1);
            SetAddress(QStringLiteral("shipping_"), -1);
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.TakeCustomer"));
        return false;
    }
}

bool TModelOrderEntity::SetAddress(const QString& APrefix, int AAddressId)
{
    try {
        if (!FAddresses)
            return false;
        RefreshDO(FAddresses, false);
        TTbQuery& book = FAddresses->DataSet();
        if (!book.isOpen() || book.isEmpty())
            return false;
        // A negative id takes the row the cursor is on; any other id must be found, or the order
        // stays unchanged.
        if (AAddressId >= 0 && !book.locate(QStringLiteral("address_id"), AAddressId))
            return false;
        // A copy, since two names may be added. The two company columns exist only for payment and
        // only in versions from 15300 up to, but not including, 20000, the same range as in
        // OrderKnownColumns.
        QStringList names = AddressFieldNames();
        const int version = ci().StoreVersion();
        if (APrefix == QStringLiteral("payment_") && version > 15299 && version < 20000)
            names << QStringLiteral("company_id") << QStringLiteral("tax_id");
        for (const QString& name : names) {
            // The address book names its country and zone columns so.
            const QString column = name == QStringLiteral("country") ? QStringLiteral("Country")
                : name == QStringLiteral("zone")                     ? QStringLiteral("Zone")
                                                                     : name;
            // Columns the address book lacks are skipped, so the order keeps its former value
            // there.
            const TDataField* from = book.findField(column);
            if (from)
                SetMainValue(APrefix + name, from->value());
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.SetAddress"));
        return false;
    }
}

void TModelOrderEntity::SetCountryZone(const QString& APrefix, int ACountryId, int AZoneId,
    const QString& ACountry, const QString& AZone)
{
    // The order keeps the names beside the ids, so all four are set together; otherwise name and
    // id could point to different places.
    SetMainValue(APrefix + QStringLiteral("country_id"), ACountryId);
    SetMainValue(APrefix + QStringLiteral("zone_id"), AZoneId);
    SetMainValue(APrefix + QStringLiteral("country"), ACountry);
    SetMainValue(APrefix + QStringLiteral("zone"), AZone);
}

void TModelOrderEntity::FillEmptyAddressFields(const QString& APrefix)
{
    // Whatever prefix is given, the other address is the source; anything but "payment_" is filled
    // from payment.
    const QString other = APrefix == QStringLiteral("payment_") ? QStringLiteral("shipping_")
                                                                : QStringLiteral("payment_");
    for (const QString& name : AddressFieldNames()) {
        // An id of 0 means no country or zone was chosen, so it counts as empty like a blank text.
        // Fields already filled in are never overwritten.
        const QString value = GetValueAsString(APrefix + name).trimmed();
        if (!value.isEmpty() && value != QStringLiteral("0"))
            continue;
        const QVariant from = GetValue(other + name);
        if (!from.toString().trimmed().isEmpty())
            SetMainValue(APrefix + name, from);
    }
}

QString TModelOrderEntity::GetOrderProductsCount(const TIdList& AIDs)
{
    // Without ids the statement would contain "IN ()", which is not valid SQL.
    if (AIDs.Count() == 0)
        return {};
    TDataOperator counts;
    counts.Activate(QStringLiteral("SELECT op.product_id, SUM(op.quantity) AS SumQ FROM "
                                   "/*PREFIX*/order_product AS op WHERE op.order_id IN (%1) GROUP "
                                   "BY op.product_id")
                        .arg(AIDs.Ids().ToStringUnsorded()));
    TTbQuery& rows = counts.DataSet();
    // One "product=quantity" pair per product, summed over the given orders: 2 and 1 pieces of
    // product 12 in two orders and one of product 40 give "12=3,40=1", though the order of the
    // pairs is not fixed.
    QStringList pairs;
    if (rows.isOpen())
        for (rows.first(); !rows.eof(); rows.next())
            pairs.append(rows.fieldByName(u"product_id").asString() + u'='
                + rows.fieldByName(u"SumQ").asString());
    return pairs.join(u',');
}

}  // namespace tb
