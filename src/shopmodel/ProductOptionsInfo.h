#pragma once
// TOcProductOptionsInfo: the options of one product while the user chooses
// them for an order line. It reads the product's options and option values
// once, describes for every option the in-grid editor that suits its type
// (the windows make the widgets from that description), turns the choices
// into order-line option records, adds up their price effect and appends
// the change records that write them as order_option rows and take the
// option stock.
//
// The choices live in the option-value column of Options(): a choice
// option holds the comma list of chosen product_option_value_ids, a
// free-text option the text itself.
//
// Option stock is taken relatively: the stock record names the quantity
// read here as its old value, and the order edit model writes
// quantity = quantity - n, so a sale made meanwhile (by the storefront or
// an earlier line of this object) is never overwritten.
// Thread: main thread.

#include "model/ConnectionInfoComponent.h"
#include "model/ObjectInfo.h"
#include "model/OptionTypes.h"
#include "shopmodel/ModelGetDataProductOption.h"

#include <QtCore/QChar>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

// One chosen option value of an order line.
struct TOrderOptionValue {
    int ProductId = 0;  // the value row's product (choice types)
    int ProductOptionId = 0;
    int ProductOptionValueId = 0;  // 0 for a free-text option
    QString OptionName;
    QString OptionValue;  // the value's name, or the entered text
    TOptionType OptionType = otNone;
    bool Substract = false;  // the value row's subtract is 1
    int Quantity = 0;  // the value row's stock when the info was made
};

// The editor an option's value cell gets.
enum class TOptionEditorKind {
    Text,  // otNone, otImage, otText, otFile
    ImageComboBox,  // otSelect
    RadioGroup,  // otRadio
    CheckGroup,  // otCheckBox
    Memo,  // otTextArea
    Date,  // otDate (no time)
    Time,  // otTime
    DateTime  // otDateTime
};

// The editor kind of an option type.
TOptionEditorKind OptionEditorKindOf(TOptionType AType);

// One item of a choice editor: the value the cell holds for it (a
// product_option_value_id as text) and its caption.
struct TOptionEditItem {
    QString Value;
    QString Caption;
};

// What an option's value cell is edited with.
struct TOptionEditProperties {
    TOptionEditorKind Kind = TOptionEditorKind::Text;
    QList<TOptionEditItem> Items;  // the choice kinds' items, in value order
};

// The check group's mapping between the cell value and the check states of
// its items (AValues: the value recorded for each item, in item order; an
// empty one is an item without a value).
// The values of the checked items in item order, joined by the delimiter;
// items without a value are skipped; empty when none is checked.
QString CheckGroupStatesToValue(
    const QStringList& AValues, const QList<bool>& AChecked, QChar ADelimiter = u',');
// The check state of each item: checked when its value equals one of the
// parts of AValue split at the delimiter, exactly (case-sensitive). A null
// value checks none.
QList<bool> CheckGroupValueToStates(
    const QStringList& AValues, const QVariant& AValue, QChar ADelimiter = u',');

class TOcProductOptionsInfo : public TOCComponent {
public:
    // Reads the product's options and values and builds the editors. Throws
    // what the reads throw.
    TOcProductOptionsInfo(QObject* AOwner, int AProductId);
    ~TOcProductOptionsInfo() override;

    int ProductId() const { return FProductId; }
    // The product's options; callers bind their options grid to it, check
    // required options (OptionRequired with an empty OptionValue) and save
    // and restore its position around GetOrderOptionValues and GetPrice.
    TModelGetDataProductOptionFull& Options() { return *FOptions; }
    TModelGetDataProductOptionValue& OptionValues() { return *FOptionValues; }

    // The editor of that option's value cell; null when the product has no
    // such option. The object keeps ownership.
    const TOptionEditProperties* GetEditProperties(int AOptionId) const;
    // The option_ids that have an editor, ascending.
    QList<int> EditPropertiesOptionIds() const;
    // The records of the current choices, in option order and within an
    // option in value order. Leaves both models at their end.
    QList<TOrderOptionValue> GetOrderOptionValues();
    // The summed price effect of the current choices for one unit.
    double GetPrice();
    // Appends the order_option rows of the choices of one order line of
    // AQty units, and a relative stock record for each chosen value that
    // subtracts stock.
    void AddPostInfo(int AOrderProductId, int AQty, TPostInfo& APostInfo);
    // Does nothing: the stock is taken by AddPostInfo.
    void AddPostQtyInfo(int, int, TPostInfo&) { }

    // Writes a choice as the options grid does: the buffer of the option
    // row of that product_option_id (a comma list of value ids, or the
    // text). False when the product has no such option.
    bool SetOptionValue(int AProductOptionId, const QString& AValue);

    const QString& CurrencySymbolLeft() const { return FCurrencySymbolLeft; }
    const QString& CurrencySymbolRight() const { return FCurrencySymbolRight; }
    // A value's caption with its price effect in the default currency:
    // "Red (+$2.00)", "Red (+2.00€)", "Red (+2.00)" without a currency.
    static QString ValueCaption(const QString& AName, const QString& APricePrefix, double APrice,
        const QString& ASymbolLeft, const QString& ASymbolRight);

private:
    void ReadCurrency();
    void BuildEditProperties();

    int FProductId = 0;
    std::unique_ptr<TModelGetDataProductOptionFull> FOptions;
    std::unique_ptr<TModelGetDataProductOptionValue> FOptionValues;
    QHash<int, TOptionEditProperties> FEditProperties;  // by option_id
    QString FCurrencySymbolLeft;
    QString FCurrencySymbolRight;
};

}  // namespace tb
