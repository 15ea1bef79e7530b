#include "shopmodel/OrderModel.h"

#include "db/DataOperator.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/OldModelSupport.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace tb {

namespace {

const QString kShippingCost = QStringLiteral("ShippingCost");
const QString kShippingCostWithCurrency = QStringLiteral("ShippingCostWithCurrency");
const QString kOrderTotalTable = QStringLiteral("order_total");
const QString kCodeSubTotal = QStringLiteral("sub_total");
const QString kCodeTax = QStringLiteral("tax");
const QString kCodeShipping = QStringLiteral("shipping");
const QString kCodeTotal = QStringLiteral("total");

// The columns the program knows of the shop's `order` table; the shop's
// others are additional fields.
QStringList OrderKnownColumns(int AStoreVersion)
{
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
    return std::round(AValue * 10000.0) / 10000.0;
}

// Two decimals, halves to the even neighbour (a price converted into the
// order's currency).
double OrderRoundHalfEven2(double AValue)
{
    // Rounded to the columns' scale first, so that 2.675 stored as
    // 2.67499999... still counts as a half.
    const double cents = std::round(AValue * 1000000.0) / 10000.0;
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double result = std::nearbyint(cents) / 100.0;
    std::fesetround(mode);
    return result;
}

QString OrderAmountText(double AValue)
{
    // QString::number never uses the locale: "." whatever the settings.
    return QString::number(AValue, 'f', 2);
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
    return {kEntityChangeOldCustomers};
}

QString TModelOrderEntity::GetDOKeyFieldName(TDataOperator* AOperator) const
{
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
    return QStringLiteral("SELECT * FROM `/*PREFIX*/order` WHERE order_id = -1");
}

void TModelOrderEntity::FillFieldLists()
{
    try {
        TBaseModel::FillFieldLists();
        QStringList all;
        GetAdditionalFieldsList({}, all);
        for (const QString& name : OrderKnownColumns(ci().StoreVersion()))
            if (all.contains(name))
                FEtalonFields.append(name);
        GetAdditionalFieldsList(FEtalonFields, FAdditonalFields);
        FExtraFields = {kShippingCost + u'=' + kOrderTotalTable,
            kShippingCostWithCurrency + u'=' + kOrderTotalTable};
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelOrderEntity.FillFieldLists"));
    }
}

QString TModelOrderEntity::GetExtraFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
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
    TBaseModel::AddFilterConditions(ABuilder);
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
    FFilterData = AFilterData;
    PubSubEntityChange()->PublishNow({kEntityChangeOrderListFilter});
}

// --- dependent datasets --------------------------------------------------------------------

void TModelOrderEntity::CreateDataOperators()
{
    FFilterData.EnableFilter = false;
    FStores = CreateDataOperator([this](QObject*) { GetStoresList(*FStores, false); });
    // Without a bridge it may ask (through the options' hook) whether the
    // connection wizard should run.
    FShippingPayment = std::make_unique<TShippingPayment>(this, FShippingPaymentOptions);
    FOrderStatus = CreateDataOperator([this](QObject*) {
        FOrderStatus->Activate(QStringLiteral("SELECT order_status_id, name FROM "
                                              "`/*PREFIX*/order_status` WHERE language_id = %1")
                                   .arg(OldCurrentLanguage(ci())));
    });
    bool ok = false;
    FStoreCountry = SettingValue(QStringLiteral("config_country_id")).toInt(&ok);
    if (!ok)
        FStoreCountry = -1;
    FStoreZone = SettingValue(QStringLiteral("config_zone_id")).toInt(&ok);
    if (!ok)
        FStoreZone = -1;
    FHistory = CreateDataOperator([this](QObject*) {
        FHistory->Activate(QStringLiteral("SELECT * FROM `/*PREFIX*/order_history` WHERE "
                                          "order_id = %1")
                               .arg(CurrentID()));
    });
    FProducts = CreateDataOperator([this](QObject*) { LoadProducts(); });
    FOptions = CreateDataOperator([this](QObject*) {
        FOptions->Activate(
            QStringLiteral("SELECT oo.* FROM /*PREFIX*/order_option AS oo WHERE oo.order_id = %1")
                .arg(CurrentID()));
    });
    FTotal = CreateDataOperator([this](QObject*) { LoadTotals(); });
    FVoucher = CreateDataOperator([this](QObject*) { LoadVouchers(); });
    FAddresses = CreateDataOperator([this](QObject*) {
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
    return QString::number(CurrencyValue(), 'f', 8);
}

double TModelOrderEntity::CurrencyValue()
{
    bool ok = false;
    const double value = GetValue(QStringLiteral("currency_value")).toDouble(&ok);
    return ok ? value : 1.0;
}

void TModelOrderEntity::LoadProducts()
{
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
    if (!rows.isOpen())
        return;
    const double value = CurrencyValue();
    const QString code = GetValueAsString(QStringLiteral("currency_code"));
    for (rows.first(); !rows.eof(); rows.next())
        SetRowValue(rows, ATextField,
            GroupedAmount(rows.fieldByName(AAmountField).asFloat() * value) + u' ' + code);
    rows.first();
}

void TModelOrderEntity::LoadVouchers()
{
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
    FTotal->Activate(
        QStringLiteral("SELECT *%1 FROM `/*PREFIX*/order_total` WHERE order_id = %2")
            .arg(ownText ? QString() : QStringLiteral(", CAST('' AS CHAR(255)) AS text"))
            .arg(CurrentID()));
    TTbQuery& rows = FTotal->DataSet();
    if (ownText || !rows.isOpen())
        return;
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
    if (AChanges.Contains(kEntityChangeOldCustomers) && FAddresses)
        RefreshDO(FAddresses, true);
}

void TModelOrderEntity::AfterRecordChanged()
{
    TBaseModel::AfterRecordChanged();
    RefreshDO(FTotal, true);
    FCurrentShipping = GetValue(kShippingCostWithCurrency, 0).toDouble();
}

void TModelOrderEntity::InitNewRecord()
{
    if (TDataField* language = MainDataSet().findField(u"language_id"))
        language->setValue(OldCurrentLanguage(ci()));
}

QString TModelOrderEntity::SettingValue(const QString& AKey, const QString& ADefault)
{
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
        FCurrencies.reset();
        FMissingCurrencies.insert(ACurrencyId);
    }
    if (!FCurrencies) {
        FCurrencies.emplace();
        TDataOperator list;
        list.Activate(QStringLiteral("SELECT currency_id, code, symbol_left, symbol_right, value "
                                     "FROM /*PREFIX*/currency"));
        TTbQuery& rows = list.DataSet();
        if (rows.isOpen())
            for (rows.first(); !rows.eof(); rows.next())
                FCurrencies->insert(static_cast<int>(rows.fieldByName(u"currency_id").asInteger()),
                    {rows.fieldByName(u"code").asString(),
                        rows.fieldByName(u"symbol_left").asString(),
                        rows.fieldByName(u"symbol_right").asString(),
                        rows.fieldByName(u"value").asFloat(1.0)});
    }
    const auto it = FCurrencies->constFind(ACurrencyId);
    if (it == FCurrencies->constEnd())
        return std::nullopt;
    return *it;
}

QString TModelOrderEntity::CurrencyText(double AValue, const std::optional<TCurrency>& ACurrency)
{
    if (!ACurrency)
        return OrderAmountText(AValue);
    return ACurrency->SymbolLeft + OrderAmountText(OrderColumnAmount(AValue * ACurrency->Value))
        + ACurrency->SymbolRight;
}

QString TModelOrderEntity::GroupedAmount(double AValue)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    // The C locale groups thousands with "," and writes "." before decimals.
    return c.toString(AValue, 'f', 2);
}

// --- field reactions -----------------------------------------------------------------------

void TModelOrderEntity::DataSetDataEvent(TDataEvent AEvent, TDataField* AField)
{
    TBaseModel::DataSetDataEvent(AEvent, AField);
    if (AEvent == deFieldChange && AField && ChangesInspector()
        && !ChangesInspector()->IsStopMonitoring() && IsMainDataSetField(*AField))
        CheckOrderField(*AField);
}

void TModelOrderEntity::SetMainValue(const QString& AField, const QVariant& AValue)
{
    TTbQuery& ds = EditorDataSet();
    TDataField* field = ds.isOpen() && !ds.isEmpty() ? ds.findField(AField) : nullptr;
    if (!field)
        return;
    // Inside a field's change the record is already being edited: the
    // caller's post writes it.
    const bool started = !ds.isEditing();
    if (started)
        ds.edit();
    field->setValue(AValue);
    if (started)
        ds.post();
}

void TModelOrderEntity::CheckOrderField(TDataField& AField)
{
    const QString name = AField.fieldName();
    if (name == QStringLiteral("currency_id")) {
        if (const std::optional<TCurrency> currency =
                FindCurrency(static_cast<int>(AField.asInteger(-1)))) {
            SetMainValue(QStringLiteral("currency_code"), currency->Code);
            SetMainValue(QStringLiteral("currency_value"), currency->Value);
        }
        {
            ChangesInspector()->StopMonitoring();
            const TScopeExit resume([this] { ChangesInspector()->ResumeMonitoring(); });
            SetMainValue(kShippingCostWithCurrency,
                OrderRoundHalfEven2(GetValue(kShippingCost, 0).toDouble() * CurrencyValue()));
        }
        RecalculateTotals(-1);
        return;
    }
    if (name == kShippingCostWithCurrency) {
        const double value = AField.asFloat();
        if (value == FCurrentShipping)
            return;
        const double rate = CurrencyValue();
        SetMainValue(kShippingCost, rate > 0 ? value / rate : value);
        if (!MultiEditMode())
            RecalculateTotals(-1);
        // The order row is written with the totals, as a changed row.
        SetMainValue(QStringLiteral("comment"),
            GetValueAsString(QStringLiteral("comment")) + QStringLiteral(" "));
        return;
    }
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
    if (IsMainDataSetField(AField)) {
        const QString name = AField.fieldName();
        // Computed from the shipping row, which the totals write.
        if (name == kShippingCost || name == kShippingCostWithCurrency)
            return nullptr;
        QString table = GetMainTableName();
        for (const QString& line : FExtraFields)
            if (line.section(u'=', 0, 0) == name && !line.section(u'=', 1).isEmpty())
                table = line.section(u'=', 1);
        return FillFieldObjectInfo(AOperator, AField, table);
    }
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
    return table.isEmpty() ? nullptr : FillDetailRowObjectInfo(AOperator, *op, table);
}

void TModelOrderEntity::SetRowValue(TDataSet& ARows, const QString& AField, const QVariant& AValue)
{
    TDataField* field = ARows.findField(AField);
    if (!field)
        return;
    ARows.edit();
    field->setValue(AValue);
    ARows.post();
}

void TModelOrderEntity::RegisterNewRow(TDataOperator& AOperator)
{
    TTbQuery& rows = AOperator.DataSet();
    if (!ChangesInspector() || rows.fieldCount() == 0)
        return;
    TObjectInfoOperator record;
    if (const TChangesInspector::TThing thing = FillObjectInfo(record, rows.field(0)))
        ChangesInspector()->AddOrCheck(thing, record.ObjectInfo());
}

// --- taxes ---------------------------------------------------------------------------------

double TModelOrderEntity::AddClassTaxes(
    int ATaxClassId, double AUnitPrice, int AQuantity, TTaxAddressState& AAddress)
{
    if (!FTaxes)
        FTaxes = std::make_unique<TShopTaxRules>();
    const TTaxAddresses addresses{
        TTaxAddress{GetValue(QStringLiteral("payment_country_id"), 0).toInt(),
            GetValue(QStringLiteral("payment_zone_id"), 0).toInt()},
        TTaxAddress{GetValue(QStringLiteral("shipping_country_id"), 0).toInt(),
            GetValue(QStringLiteral("shipping_zone_id"), 0).toInt()},
        TTaxAddress{FStoreCountry, FStoreZone}};
    const QList<TTaxData> taxes = FTaxes->UnitTaxes(ATaxClassId,
        GetValue(QStringLiteral("customer_group_id"), 0).toInt(), AUnitPrice, addresses, AAddress);
    for (TTaxData entry : taxes) {
        // Fixed rates too: the entry holds the amount of every unit.
        entry.Value *= AQuantity;
        AddTaxData(FTotalInfo.TaxData, entry);
    }
    return TaxDataSum(taxes);
}

int TModelOrderEntity::ShippingTaxClass()
{
    const QString key = ShippingTaxClassSettingKey(
        ci().StoreVersion(), GetValueAsString(QStringLiteral("shipping_code")));
    return key.isEmpty() ? 0 : SettingValue(key, QStringLiteral("0")).toInt();
}

int TModelOrderEntity::TotalSortOrder(const QString& ACode, int ADefault)
{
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
    if (ChangesInspector())
        for (const TObjectInfo& change : ChangesInspector()->GetChanges())
            edited = edited || change.Table == QStringLiteral("order_product");
    RefreshDO(FProducts, !edited);
    TTbQuery& rows = FProducts->DataSet();
    if (!rows.isOpen() || rows.isEmpty())
        return;
    const qsizetype at = rows.recNo();
    rows.disableControls();
    const TScopeExit restore([&rows, at] {
        rows.setRecNo(at);
        rows.enableControls();
    });
    for (rows.first(); !rows.eof(); rows.next()) {
        FTotalInfo.SubTotal += rows.fieldByName(u"total").asFloat();
        const int quantity = static_cast<int>(rows.fieldByName(u"quantity").asInteger());
        const TDataField* taxClass = rows.findField(u"tax_class_id");
        const double unitTax =
            AddClassTaxes(taxClass ? static_cast<int>(taxClass->asInteger(0)) : 0,
                rows.fieldByName(u"price").asFloat(), quantity, FTaxAddress);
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
    RefreshDO(FVoucher, false);
    TTbQuery& rows = FVoucher->DataSet();
    if (!rows.isOpen())
        return;
    const qsizetype at = rows.recNo();
    for (rows.first(); !rows.eof(); rows.next())
        FTotalInfo.SubTotal += rows.fieldByName(u"amount").asFloat();
    rows.setRecNo(at);
}

void TModelOrderEntity::RecalculateTotals(double AShippingCost)
{
    try {
        FCurrentShipping = GetValue(kShippingCostWithCurrency, 0).toDouble();
        FTotalInfo = {};
        FTaxAddress = {};
        CalculateProductsAndTaxes();
        CalculateVouchers();
        FTotalInfo.Shipping =
            AShippingCost > 0 ? AShippingCost : GetValue(kShippingCost, 0).toDouble();
        // The shop taxes shipping by the method's tax class.
        if (FTotalInfo.Shipping > 0)
            if (const int shippingClass = ShippingTaxClass(); shippingClass > 0)
                FTotalInfo.Taxes +=
                    AddClassTaxes(shippingClass, FTotalInfo.Shipping, 1, FTaxAddress);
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
        FTotalInfo.Total = FTotalInfo.Taxes + FTotalInfo.Shipping + FTotalInfo.SubTotal + others;

        rows.disableControls();
        const TScopeExit enable([&rows] { rows.enableControls(); });
        QList<qsizetype> taxRows;
        for (rows.first(); !rows.eof(); rows.next())
            if (rows.fieldByName(u"code").asString() == kCodeTax)
                taxRows.append(rows.recNo());
        int counter = 0;
        SetOrderTotalValue(kCodeSubTotal, QStringLiteral("Sub-Total"), false,
            TotalSortOrder(kCodeSubTotal, ++counter), FTotalInfo.SubTotal);
        const std::optional<TCurrency> currency =
            FindCurrency(GetValue(QStringLiteral("currency_id"), -1).toInt());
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
            rows.setRecNo(*same);
            taxRows.erase(same);
            UpdateTotalRow(entry.Name, sort, OrderColumnAmount(entry.Value),
                CurrencyText(OrderColumnAmount(entry.Value), currency));
        }
        // Rates that no longer apply; the last first, so that the numbers of
        // the others stay.
        std::sort(taxRows.begin(), taxRows.end(), std::greater<>());
        for (qsizetype recNo : taxRows) {
            rows.setRecNo(recNo);
            DeleteDetailRow(*FTotal);
        }
        SetOrderTotalValue(kCodeShipping, GetValueAsString(QStringLiteral("shipping_method")),
            false, TotalSortOrder(kCodeShipping, ++counter), FTotalInfo.Shipping);
        SetOrderTotalValue(kCodeTotal, QStringLiteral("Total"), false,
            TotalSortOrder(kCodeTotal, ++counter), FTotalInfo.Total);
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
    const TScopeExit enable([&rows, ADisableDS] {
        if (ADisableDS)
            rows.enableControls();
    });
    const double value = OrderColumnAmount(AValue);
    const QString text =
        CurrencyText(value, FindCurrency(GetValue(QStringLiteral("currency_id"), -1).toInt()));
    // A free order still has its sub-total and total.
    const bool always = ACode == kCodeSubTotal || ACode == kCodeTotal;
    const bool write = value > 0 || always;
    if (ACode != kCodeTax && rows.locate(QStringLiteral("code"), ACode)) {
        if (!write) {
            DeleteDetailRow(*FTotal);
            return;
        }
        UpdateTotalRow(ATitle, ASortOrder, value, text);
        return;
    }
    if (!write && ACode != kCodeTax)
        return;
    {
        // The new row is recorded once it holds its values.
        if (ChangesInspector())
            ChangesInspector()->StopMonitoring();
        const TScopeExit resume([this] {
            if (ChangesInspector())
                ChangesInspector()->ResumeMonitoring();
        });
        rows.append();
        const auto set = [&rows](const char16_t* AField, const QVariant& AValue) {
            if (TDataField* f = rows.findField(AField))
                f->setValue(AValue);
        };
        if (CurrentID() > 0)
            set(u"order_id", CurrentID());
        set(u"code", ACode);
        set(u"title", ATitle);
        set(u"value", value);
        set(u"sort_order", ASortOrder > 0 ? ASortOrder : 0);
        set(u"text", text);
        rows.post();
    }
    RegisterNewRow(*FTotal);
}

void TModelOrderEntity::UpdateTotalRow(
    const QString& ATitle, int ASortOrder, double AValue, const QString& AText)
{
    TTbQuery& rows = FTotal->DataSet();
    const auto differs = [&rows](const char16_t* AField, const QVariant& AValue) {
        const TDataField* f = rows.findField(AField);
        return f && f->value().toString() != AValue.toString();
    };
    // Only what differs is set: an unchanged row stays unedited.
    if (OrderColumnAmount(rows.fieldByName(u"value").asFloat()) != AValue)
        SetRowValue(rows, QStringLiteral("value"), AValue);
    if (differs(u"title", ATitle))
        SetRowValue(rows, QStringLiteral("title"), ATitle);
    if (ASortOrder > 0 && differs(u"sort_order", ASortOrder))
        SetRowValue(rows, QStringLiteral("sort_order"), ASortOrder);
    if (differs(u"text", AText))
        SetRowValue(rows, QStringLiteral("text"), AText);
}

QString TModelOrderEntity::GetOrderProductsCount(const TIdList& AIDs)
{
    if (AIDs.Count() == 0)
        return {};
    TDataOperator counts;
    counts.Activate(QStringLiteral("SELECT op.product_id, SUM(op.quantity) AS SumQ FROM "
                                   "/*PREFIX*/order_product AS op WHERE op.order_id IN (%1) GROUP "
                                   "BY op.product_id")
                        .arg(AIDs.Ids().ToStringUnsorded()));
    TTbQuery& rows = counts.DataSet();
    QStringList pairs;
    if (rows.isOpen())
        for (rows.first(); !rows.eof(); rows.next())
            pairs.append(rows.fieldByName(u"product_id").asString() + u'='
                + rows.fieldByName(u"SumQ").asString());
    return pairs.join(u',');
}

}  // namespace tb
