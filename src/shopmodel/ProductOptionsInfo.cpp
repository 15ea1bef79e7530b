/*
 * Holds one product's options while they are being chosen and turns the choices into order data.
 * Construction loads options, values and currency symbols, then derives an editor description for
 * each option. After that the option rows themselves carry the state: the grid or SetOptionValue
 * writes a choice into them, and GetOrderOptionValues reads it back as records. Price and change
 * records are both computed from those records, so they follow the same choices. The two models
 * have a single current row each, which these methods move as they loop.
 */
#include "shopmodel/ProductOptionsInfo.h"

#include "foundation/ScopeGuard.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/OldModelSupport.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace tb {

namespace {

bool ProductOptionsIsChoice(TOptionType AType)
{
    return AType == otSelect || AType == otRadio || AType == otCheckBox;
}

// The ids of a comma list; parts that are no number are skipped.
QList<int> ProductOptionsIdList(const QString& AText)
{
    QList<int> result;
    for (const QString& part : AText.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            result.append(id);
    }
    return result;
}

}  // namespace

TOptionEditorKind OptionEditorKindOf(TOptionType AType)
{
    switch (AType) {
    case otSelect:
        return TOptionEditorKind::ImageComboBox;
    case otRadio:
        return TOptionEditorKind::RadioGroup;
    case otCheckBox:
        return TOptionEditorKind::CheckGroup;
    case otTextArea:
        return TOptionEditorKind::Memo;
    case otDate:
        return TOptionEditorKind::Date;
    case otTime:
        return TOptionEditorKind::Time;
    case otDateTime:
        return TOptionEditorKind::DateTime;
    // These types share the plain text editor. They are listed instead of covered by a default
    // label, so that a compiler with switch warnings can point out a newly added type.
    case otNone:
    case otImage:
    case otText:
    case otFile:
        break;
    }
    return TOptionEditorKind::Text;
}

QString CheckGroupStatesToValue(
    const QStringList& AValues, const QList<bool>& AChecked, QChar ADelimiter)
{
    QString result;
    // The shorter list sets the bound, so a surplus state or value is ignored.
    for (qsizetype i = 0; i < AChecked.size() && i < AValues.size(); ++i) {
        if (!AChecked.at(i) || AValues.at(i).isEmpty())
            continue;
        result += AValues.at(i);
        result += ADelimiter;
    }
    // Each value was added with a delimiter behind it: "11" and "12" give "11,12,", which is cut
    // to "11,12".
    while (result.endsWith(ADelimiter))
        result.chop(1);
    return result;
}

QList<bool> CheckGroupValueToStates(
    const QStringList& AValues, const QVariant& AValue, QChar ADelimiter)
{
    const QStringList parts = AValue.isNull() ? QStringList() : AValue.toString().split(ADelimiter);
    QList<bool> result;
    result.reserve(AValues.size());
    // Splitting an empty text yields one empty part, which would match an item without a value;
    // the isEmpty test keeps such an item unchecked.
    for (const QString& value : AValues)
        result.append(!value.isEmpty() && parts.contains(value));
    return result;
}

// --- construction --------------------------------------------------------------------------

TOcProductOptionsInfo::TOcProductOptionsInfo(QObject* AOwner, int AProductId)
    : TOCComponent(AOwner), FProductId(AProductId)
{
    FOptions = std::make_unique<TModelGetDataProductOptionFull>(this);
    // The filter has to be set before RefreshQuery, so that the query is limited to this product.
    FOptions->FilterByExternalIds().IdList().Add(AProductId);
    FOptions->RefreshQuery();

    FOptionValues = std::make_unique<TModelGetDataProductOptionValue>(this);
    for (const QString& field : {ci().fnProductOptionValue_ProductOptionValueId(),
             ci().fnProductOptionValue_ProductOptionId(), ci().fnProductOptionValue_OptionId(),
             ci().fnProductOptionValue_OptionValueId(), ci().fnOptionValueDescription_Name(),
             ci().fnProductOptionValue_Quantity(), ci().fnProductOptionValue_Price(),
             ci().fnProductOptionValue_PricePrefix(), ci().fnProductOptionValue_Subtract()})
        FOptionValues->DataFields().Add(field);
    FOptionValues->FilterByExternalIds().IdList().Add(AProductId);
    FOptionValues->RefreshQuery();

    // The symbols must be read before the editors are built, because the captions are composed
    // once and kept with the symbols in them.
    ReadCurrency();
    BuildEditProperties();
}

TOcProductOptionsInfo::~TOcProductOptionsInfo() = default;

void TOcProductOptionsInfo::ReadCurrency()
{
    // The default currency is the one of value 1: prices are stored in it.
    IStoreConnection* store = ci().smc();
    // Without a store, or without a matching row below, both symbols stay empty and the captions
    // show the bare amount.
    if (store == nullptr)
        return;
    // Several currencies may have the value 1; the order by id makes the lowest id win every time.
    const std::unique_ptr<TMySqlResult> rows = store->Connection().query(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = 1 ORDER BY %5 LIMIT 1")
            .arg(TMySqlConnection::quoteIdentifier(ci().fnCurrency_SymbolLeft()),
                TMySqlConnection::quoteIdentifier(ci().fnCurrency_SymbolRight()),
                OldShopTable(ci(), ci().tnCurrency()),
                TMySqlConnection::quoteIdentifier(ci().fnCurrency_Value()),
                TMySqlConnection::quoteIdentifier(ci().fnCurrency_CurrencyId())));
    if (!rows || rows->rowCount() == 0)
        return;
    FCurrencySymbolLeft = rows->text(0, 0);
    FCurrencySymbolRight = rows->text(0, 1);
}

QString TOcProductOptionsInfo::ValueCaption(const QString& AName, const QString& APricePrefix,
    double APrice, const QString& ASymbolLeft, const QString& ASymbolRight)
{
    // The decimal sign follows the default locale, and grouping is switched off: 1234.5 reads
    // "1234.50" in an English one.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString amount = locale.toString(APrice, 'f', 2);
    // Only one symbol is shown, and the left one wins when both are set. The multi-argument arg()
    // fills all places in one pass, so a "%2" inside a value's name stays as it is.
    if (ASymbolLeft.isEmpty())
        return QStringLiteral("%1 (%2%3%4)").arg(AName, APricePrefix, amount, ASymbolRight);
    return QStringLiteral("%1 (%2%3%4)").arg(AName, APricePrefix, ASymbolLeft, amount);
}

void TOcProductOptionsInfo::BuildEditProperties()
{
    FEditProperties.clear();
    // The options' position is the caller's (a grid bound to them).
    const int position = static_cast<int>(FOptions->DataSet().Data().recNo());
    // Runs on every way out of the function, also when a read throws. A position of 0 or less
    // means there is no row to return to.
    const TScopeExit restore([&] {
        if (position > 0)
            FOptions->GoToRecNo(position);
    });
    const QString valueIdField = ci().fnProductOptionValue_ProductOptionValueId();
    // Values are matched to options by option_id here, the key of FEditProperties;
    // GetOrderOptionValues matches by product_option_id instead.
    const QString optionIdField = ci().fnProductOptionValue_OptionId();
    const QString nameField = ci().fnOptionValueDescription_Name();
    const QString prefixField = ci().fnProductOptionValue_PricePrefix();
    const QString priceField = ci().fnProductOptionValue_Price();
    for (FOptions->First(); !FOptions->Eof(); FOptions->Next()) {
        const int optionId = FOptions->OptionId();
        TOptionEditProperties properties;
        properties.Kind = OptionEditorKindOf(FOptions->OptionType());
        // The other kinds keep an empty item list, since their editors offer nothing to pick from.
        if (ProductOptionsIsChoice(FOptions->OptionType())) {
            // The value list is rewound for every option, as the previous pass left it at its end.
            for (FOptionValues->First(); !FOptionValues->Eof(); FOptionValues->Next()) {
                if (FOptionValues->FieldAsIntDef(optionIdField, -1) != optionId)
                    continue;
                properties.Items.append({FOptionValues->FieldAsString(valueIdField),
                    ValueCaption(FOptionValues->FieldAsString(nameField),
                        FOptionValues->FieldAsString(prefixField),
                        FOptionValues->FieldAsFloatDef(priceField, 0), FCurrencySymbolLeft,
                        FCurrencySymbolRight)});
            }
        }
        // A later row of the same option replaces the earlier.
        FEditProperties.insert(optionId, properties);
    }
}

// --- the choices ---------------------------------------------------------------------------

const TOptionEditProperties* TOcProductOptionsInfo::GetEditProperties(int AOptionId) const
{
    // The pointer leads into the hash, which is filled only during construction, so it stays valid
    // as long as this object lives.
    const auto it = FEditProperties.constFind(AOptionId);
    return it == FEditProperties.constEnd() ? nullptr : &it.value();
}

QList<int> TOcProductOptionsInfo::EditPropertiesOptionIds() const
{
    QList<int> result = FEditProperties.keys();
    // A QHash returns its keys in no fixed order.
    std::sort(result.begin(), result.end());
    return result;
}

bool TOcProductOptionsInfo::SetOptionValue(int AProductOptionId, const QString& AValue)
{
    // The row must be located first, because SetFieldValue names no row and works on the current
    // one.
    if (!FOptions->InstantLocateById(AProductOptionId, true))
        return false;
    // The text is stored unchecked. For a choice option, ids that are not among its values are
    // dropped later by GetOrderOptionValues.
    FOptions->SetFieldValue(FOptions->OptionValueField(), AValue);
    return true;
}

QList<TOrderOptionValue> TOcProductOptionsInfo::GetOrderOptionValues()
{
    QList<TOrderOptionValue> result;
    const QString valueIdField = ci().fnProductOptionValue_ProductOptionValueId();
    // Despite the local name this is the product_option_id column, which ties a value to one
    // option row of the product, not to the shop-wide option.
    const QString optionIdField = ci().fnProductOptionValue_ProductOptionId();
    for (FOptions->First(); !FOptions->Eof(); FOptions->Next()) {
        const QString buffer = FOptions->OptionValue();
        // An empty buffer means nothing was chosen. The text is not trimmed, so blanks alone still
        // count as an entry.
        if (buffer.isEmpty())
            continue;
        const int productOptionId = FOptions->Id().toInt();
        const TOptionType type = FOptions->OptionType();
        if (!ProductOptionsIsChoice(type)) {
            // ProductOptionValueId stays 0 and Substract false, so a free text changes neither the
            // price nor the stock.
            TOrderOptionValue record;
            record.ProductOptionId = productOptionId;
            record.OptionName = FOptions->OptionName();
            record.OptionType = type;
            record.OptionValue = buffer;
            result.append(record);
            continue;
        }
        // The rows drive the loop, not the buffer: "12,x,11,12" gives one record each for 11 and
        // 12, in the order of the value rows.
        const QList<int> chosen = ProductOptionsIdList(buffer);
        for (FOptionValues->First(); !FOptionValues->Eof(); FOptionValues->Next()) {
            // Only this option's own values: an id of another option's value
            // would be sold under this option's name.
            if (FOptionValues->FieldAsIntDef(optionIdField, -1) != productOptionId)
                continue;
            const int valueId = FOptionValues->FieldAsIntDef(valueIdField, 0);
            if (!chosen.contains(valueId))
                continue;
            TOrderOptionValue record;
            record.ProductId =
                FOptionValues->FieldAsIntDef(ci().fnProductOptionValue_ProductId(), 0);
            record.ProductOptionId = productOptionId;
            record.ProductOptionValueId = valueId;
            record.OptionName = FOptions->OptionName();
            record.OptionValue = FOptionValues->FieldAsString(ci().fnOptionValueDescription_Name());
            record.OptionType = type;
            record.Substract =
                FOptionValues->FieldAsIntDef(ci().fnProductOptionValue_Subtract(), 0) == 1;
            record.Quantity = FOptionValues->FieldAsIntDef(ci().fnProductOptionValue_Quantity(), 0);
            result.append(record);
        }
    }
    return result;
}

double TOcProductOptionsInfo::GetPrice()
{
    double result = 0;
    // The records are complete before the loop starts, so locating rows in FOptionValues below
    // cannot disturb the reading of the choices.
    for (const TOrderOptionValue& record : GetOrderOptionValues()) {
        if (record.ProductOptionValueId == 0
            || !FOptionValues->InstantLocateById(record.ProductOptionValueId, true))
            continue;
        const double price = FOptionValues->FieldAsFloatDef(ci().fnProductOptionValue_Price(), 0);
        // Prices are stored unsigned beside their prefix: "+" with 5.00 and "-" with 1.50 add up
        // to 3.50.
        if (FOptionValues->FieldAsString(ci().fnProductOptionValue_PricePrefix())
            == QStringLiteral("+"))
            result += price;
        else
            result -= price;
    }
    return result;
}

void TOcProductOptionsInfo::AddPostInfo(int AOrderProductId, int AQty, TPostInfo& APostInfo)
{
    const int language = OldCurrentLanguage(ci());
    for (const TOrderOptionValue& record : GetOrderOptionValues()) {
        // A record of type otNone leaves no trace at all: it is not a choice type, so its
        // Substract is false as well.
        if (record.OptionType != otNone) {
            // The order edit model writes these values as they stand: the
            // texts go in the form the shop stores them.
            const QStringList names{ci().fnOrderOption_OrderProductId(),
                ci().fnOrderOption_ProductOptionId(), ci().fnOrderOption_ProductOptionValueId(),
                ci().fnOrderOption_Name(), ci().fnOrderOption_Value(), ci().fnOrderOption_Type()};
            const QStringList values{QString::number(AOrderProductId),
                QString::number(record.ProductOptionId),
                QString::number(record.ProductOptionValueId), EscapeShopText(record.OptionName),
                EscapeShopText(record.OptionValue), OptionTypeToString(record.OptionType)};
            QStringList newValue;
            QStringList oldValue;
            // Both arrays need the same names in the same order, as alternating name and value;
            // the old values are empty because the row does not exist yet.
            for (qsizetype i = 0; i < names.size(); ++i) {
                newValue << names.at(i) << values.at(i);
                oldValue << names.at(i) << QString();
            }
            TObjectInfoOperator row;
            row.SetTable(ci().tnOrderOption());
            // "-1" marks a new row, while the stock record below carries the id of an existing
            // one.
            row.SetName(QStringLiteral("-1"));
            row.SetLanguage(language);
            row.SetNewValueAsArray(newValue);
            row.SetOldValueAsArray(oldValue);
            APostInfo.Changes.append(row.ObjectInfo());
        }
        if (record.Substract) {
            // The old value is the stock read here, so the edit model takes
            // AQty off whatever the stock is when it writes.
            TObjectInfoOperator stock;
            stock.SetTable(ci().tnProductOptionValue());
            stock.SetName(QString::number(record.ProductOptionValueId));
            stock.SetLanguage(-1);
            // Only the difference counts: a stock of 10 and AQty 3 give old 10 and new 7. With a
            // stock of 2 the new value is -1, and it must not be raised to 0, or the step would
            // shrink from 3 to 2.
            stock.SetNewValueAsArray(
                {ci().fnProductOptionValue_Quantity(), QString::number(record.Quantity - AQty)});
            stock.SetOldValueAsArray(
                {ci().fnProductOptionValue_Quantity(), QString::number(record.Quantity)});
            APostInfo.Changes.append(stock.ObjectInfo());
        }
    }
}

}  // namespace tb
