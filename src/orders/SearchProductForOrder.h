#pragma once
// The product search of the order editor: the product search dialog with
// the options of the focused product under its results ("Product
// Options", shown only for a product that has options). The user picks
// option values there, each with the editor its option type needs; the
// results' price shows the product's price plus the options' effect; OK is
// refused while a required option of the chosen product has no value (the
// option is then painted red). The options info of every product focused
// while the dialog was open is kept until it goes (or is taken).
// Thread: main thread.

#include "orders/SearchProduct.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

#include <map>
#include <memory>

class QGroupBox;

namespace tb {

class TModelGetDataOption;
class TOcProductOptionEditors;
class TOcProductOptionsInfo;

class TfmSearchProductForOrder : public TfmSearchProduct {
    Q_OBJECT

public:
    explicit TfmSearchProductForOrder(QWidget* AOwner = nullptr);
    ~TfmSearchProductForOrder() override;

    // The options info of a product focused while the dialog was open
    // (the dialog keeps it); false when there is none.
    bool GetProductOptions(int AProductId, TOcProductOptionsInfo*& AOptionsInfo) const;
    // The same, handed over to the caller; null when there is none.
    std::unique_ptr<TOcProductOptionsInfo> TakeProductOptions(int AProductId);
    // The options info of the product, read now when the dialog has none.
    TOcProductOptionsInfo* OptionsInfo(int AProductId);

    // Writes the value of an option row of the options grid, as its editor
    // does: the choice is kept and the results repainted.
    bool SetOptionCell(int ARow, const QVariant& AValue);

    QGroupBox* gbOptions() const { return FOptionsGroup; }
    TTbGridDBTableView* gtvOptions() const { return FOptionsGrid; }
    // The product whose options the grid shows; -1 when none.
    int OptionsProductID() const { return FOptionsProductId; }
    bool HiLightRequiredOptions() const { return FHiLightRequiredOptions; }
    // The price the results show for the product: its price plus the
    // effect of the options chosen so far.
    double PriceWithOptions(int AProductId, double APrice) const;
    // The caption the option column shows for the option (" *" after a
    // required one's name).
    QString OptionCaption(int AOptionId, bool ARequired) const;
    // Shows the options of the focused product now (what the timer does).
    void FollowFocusedProduct() { ShowOptionsOf(FocusedProductID()); }
    // Follows the focused product (500 ms after the last move).
    QTimer tmrFocusedProduct;

protected:
    bool CanClose(int AResult) override;

private:
    class TOptionRows;
    void ShowOptionsOf(int AProductId);
    void ChoiceChanged(int AProductId);
    bool HasEmptyRequiredOption(TOcProductOptionsInfo& AInfo) const;

    bool FHiLightRequiredOptions = false;
    std::map<int, std::unique_ptr<TOcProductOptionsInfo>> FProductOptionsDict;
    std::map<int, std::unique_ptr<TOcProductOptionEditors>> FEditors;
    std::unique_ptr<TModelGetDataOption> FOptions;
    QHash<int, QString> FOptionNames;
    QHash<int, double> FOptionPrices;  // by product id
    std::unique_ptr<TOptionRows> FOptionRows;
    QGroupBox* FOptionsGroup;
    TTbGridDBTableView* FOptionsGrid;
    int FOptionsProductId = -1;
};

}  // namespace tb
