/*
 * Extends the product search with an options grid under the results and with result prices that
 * include the chosen options. When the focus rests on a product, a timer makes the dialog follow
 * it; OptionsInfo loads that product's options once and keeps them, so choices survive moving to
 * another row and back. TOptionRows feeds the grid from the options info and writes a chosen value
 * back into it, after which ChoiceChanged renews the cached price and repaints. On OK, CanClose
 * refuses while a required option has no value. A caller can then look at the options or take
 * ownership of them.
 */
#include "orders/SearchProductForOrder.h"

#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/StringConstants.h"
#include "foundation/LogFacade.h"
#include "model/ModelInterfaces.h"
#include "model/OptionTypes.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/GradientPanel.h"
#include "shopmodel/ModelGetDataCatalogLookups.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "ui/ProductOptionEditors.h"

#include <QtCore/QLocale>
#include <QtGui/QColor>
#include <QtGui/QPalette>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kOrderSearchProductOptionId = QStringLiteral("product_option_id");
const QString kOrderSearchOptionId = QStringLiteral("option_id");
const QString kOrderSearchProductId = QStringLiteral("product_id");
const QString kOrderSearchRequired = QStringLiteral("required");
const QString kOrderSearchType = QStringLiteral("type");
const QString kOrderSearchValue = QStringLiteral("value");

// A fixed snapshot of option rows held in memory. Reload and gridFetch both build one, with the
// six values in the order of the field names above.
class TOrderSearchOptionData final : public TDataRows {
public:
    explicit TOrderSearchOptionData(QList<QVariantList> ARows) : FRows(std::move(ARows)) { }
    qsizetype rowCount() const override { return FRows.size(); }
    int columnCount() const override { return 6; }
    QVariant value(qsizetype ARow, int AColumn) const override
    {
        // A column outside the row gives an invalid QVariant, which counts as null, but the row
        // itself has to exist.
        return FRows.at(ARow).value(AColumn);
    }
    bool isNull(qsizetype ARow, int AColumn) const override
    {
        return value(ARow, AColumn).isNull();
    }

private:
    QList<QVariantList> FRows;
};

// The text a cell shows, painted by a delegate that knows the row.
class TOrderSearchTextDelegate : public TTbGridDelegate {
public:
    using TText = std::function<void(const QModelIndex&, QStyleOptionViewItem&)>;
    TOrderSearchTextDelegate(TPropertiesOf APropertiesOf, TText AText, QObject* AParent)
        : TTbGridDelegate(std::move(APropertiesOf), AParent), FText(std::move(AText))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const override
    {
        // The base class fills in the option first, so that the text, font and colours set by
        // FText are the ones that get painted.
        TTbGridDelegate::initStyleOption(AOption, AIndex);
        if (FText)
            FText(AIndex, *AOption);
    }

private:
    TText FText;
};

}  // namespace

// The options of the product the grid shows, one row per option in the
// options info's order; a value typed into a row is the info's choice.
class TfmSearchProductForOrder::TOptionRows final : public TGridRowSource {
public:
    // The info is borrowed, not owned. Whoever destroys it has to pass null here first, as
    // TakeProductOptions does.
    void SetInfo(TOcProductOptionsInfo* AInfo)
    {
        FInfo = AInfo;
        Reload();
    }
    TOcProductOptionsInfo* Info() const { return FInfo; }
    void Reload()
    {
        QList<QVariantList> rows;
        // FIds runs parallel to the grid rows and is how gridSetValue finds the option behind a
        // row, so it is rebuilt together with the data. Without an info the grid gets zero rows.
        FIds.clear();
        FNames.clear();
        if (FInfo) {
            TModelGetDataProductOptionFull& options = FInfo->Options();
            for (options.First(); !options.Eof(); options.Next()) {
                // Two different ids are in use: FIds holds the product option id, which
                // SetOptionValue expects, while FNames is keyed by the option id, which the
                // caption and the editors use.
                const int id = options.Id().toInt();
                FIds.append(id);
                FNames.insert(options.OptionId(), options.OptionName());
                rows.append(
                    {id, options.OptionId(), options.ProductId(), options.OptionRequired() ? 1 : 0,
                        OptionTypeToString(options.OptionType()), options.OptionValue()});
            }
        }
        // A new snapshot replaces the old one as a whole, before the grid is told of the change.
        FData = std::make_shared<TOrderSearchOptionData>(std::move(rows));
        changed(true);
    }
    qsizetype gridRowCount() override { return FData ? FData->rowCount() : 0; }
    TGridRows gridFetch(qsizetype first, qsizetype count) override
    {
        QList<QVariantList> rows;
        // The request is cut to the rows there are: first 3 and count 10 on 5 rows gives rows 3
        // and 4.
        for (qsizetype i = first; i < first + count && FData && i < FData->rowCount(); ++i) {
            QVariantList row;
            for (int c = 0; c < FData->columnCount(); ++c)
                row.append(FData->value(i, c));
            rows.append(row);
        }
        // The names have to stand in the same order as the values appended in Reload, because they
        // are matched by position.
        return {{kOrderSearchProductOptionId, kOrderSearchOptionId, kOrderSearchProductId,
                    kOrderSearchRequired, kOrderSearchType, kOrderSearchValue},
            std::make_shared<TOrderSearchOptionData>(std::move(rows))};
    }
    bool gridSetValue(
        qsizetype row, const QString& field, const QVariant& value, QString& error) override
    {
        // Guards the lookup in FIds below: with no product shown, for another column or for a row
        // out of range, the write is refused with a message.
        if (!FInfo || field != kOrderSearchValue || row < 0 || row >= FIds.size()) {
            error = QStringLiteral("Only the value of an option is chosen here");
            return false;
        }
        // A null from the editor is passed on as empty text, which HasEmptyRequiredOption counts
        // as no value.
        const QString text = value.isNull() ? QString() : value.toString();
        if (!FInfo->SetOptionValue(FIds.at(row), text)) {
            error = QStringLiteral("The product has no such option");
            return false;
        }
        // Read back from the info rather than patched in place, so the grid shows what the info
        // really holds. OnChoice comes after that, when the rows are already up to date.
        Reload();
        if (OnChoice)
            OnChoice();
        return true;
    }
    QString NameOf(int AOptionId) const { return FNames.value(AOptionId); }
    std::function<void()> OnChoice;

private:
    TOcProductOptionsInfo* FInfo = nullptr;
    QList<int> FIds;
    QHash<int, QString> FNames;
    std::shared_ptr<TOrderSearchOptionData> FData;
};

TfmSearchProductForOrder::TfmSearchProductForOrder(QWidget* AOwner)
    : TfmSearchProduct(AOwner), FOptionRows(std::make_unique<TOptionRows>())
{
    setObjectName(QStringLiteral("fmSearchProductForOrder"));
    resize(900, 720);

    // The option names in the current shop language, read once.
    const TOCConnectionInfo& c = ci();
    FOptions = std::make_unique<TModelGetDataOption>(this);
    const IStoreLanguages* languages = c.sl();
    // With shop languages the name is read from the field of the current language, without them
    // from the plain name field. The same string is used to add the field and to read it, so both
    // must change together.
    const QString nameField = languages
        ? languages->CreateFieldName(c.fnOptionDescription_Name(), languages->GetCurrentLanguage())
        : c.fnOptionDescription_Name();
    FOptions->DataFields().Add(c.fnOption_OptionId());
    FOptions->DataFields().Add(nameField);
    // A failed query is logged and the dialog still opens; OptionCaption then falls back to the
    // names that came with the product's own options.
    try {
        FOptions->RefreshQuery();
        for (FOptions->First(); !FOptions->Eof(); FOptions->Next())
            FOptionNames.insert(FOptions->FieldAsIntDef(c.fnOption_OptionId(), 0),
                FOptions->FieldAsString(nameField));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmSearchProductForOrder.FormCreate"));
    }

    FOptionsGroup = new QGroupBox(QStringLiteral("Product Options"), ContentPanel());
    FOptionsGroup->setObjectName(QStringLiteral("gbOptions"));
    auto* groupLayout = new QVBoxLayout(FOptionsGroup);
    FOptionsGrid = new TTbGridDBTableView(FOptionsGroup);
    FOptionsGrid->setObjectName(QStringLiteral("gtvOptions"));
    FOptionsGrid->SetStoreToIni(false);
    // The rows stay in the order of the options info.
    FOptionsGrid->SetColumnSorting(false);
    const struct {
        QString Field;
        QString Caption;
        bool Visible;
    } columns[] = {{kOrderSearchOptionId, QStringLiteral("Option"), true},
        {kOrderSearchValue, QStringLiteral("Value"), true},
        {kOrderSearchProductId, QStringLiteral("Product Id"), false},
        {kOrderSearchRequired, QStringLiteral("Required"), false},
        {kOrderSearchType, QStringLiteral("Option Type"), false}};
    for (const auto& column : columns) {
        TTbGridColumn* added = FOptionsGrid->AddColumn(column.Field);
        added->setCaption(column.Caption);
        // Everything but the value is fixed by the shop, so the value column is the one that
        // accepts input.
        added->setReadOnly(column.Field != kOrderSearchValue);
        added->setImmediatePost(column.Field == kOrderSearchValue);
        FOptionsGrid->SetColumnWidth(added, column.Field == kOrderSearchValue ? 460 : 220);
        FOptionsGrid->SetColumnVisible(added, column.Visible);
    }
    FOptionsGrid->setDataSource(FOptionRows.get());
    TTbGridModel* rows = &FOptionsGrid->gridModel();
    // The option: bold, " *" after a required one, red while a required one
    // without a value is pointed out.
    FOptionsGrid->setItemDelegateForColumn(FOptionsGrid->GetColIdx(kOrderSearchOptionId),
        new TOrderSearchTextDelegate(
            {},
            [this, rows](const QModelIndex& AIndex, QStyleOptionViewItem& AOption) {
                const bool required = rows->value(AIndex.row(), kOrderSearchRequired).toInt() == 1;
                AOption.text = OptionCaption(
                    rows->value(AIndex.row(), kOrderSearchOptionId).toInt(), required);
                AOption.font.setBold(true);
                // The highlighted text colour is set too; otherwise a selected row would not show
                // the warning in red. Once the row has a value, the next repaint drops the red.
                if (FHiLightRequiredOptions && required
                    && rows->value(AIndex.row(), kOrderSearchValue)
                           .toString()
                           .trimmed()
                           .isEmpty()) {
                    AOption.palette.setColor(QPalette::Text, QColor(Qt::red));
                    AOption.palette.setColor(QPalette::HighlightedText, QColor(Qt::red));
                }
            },
            FOptionsGrid));
    // The value: shown and edited by the editor of the row's option.
    rows->setKeyFieldName(kOrderSearchOptionId);
    // The callback receives the row's option id, because that is the key field set above. It looks
    // up the editors by the product shown at the time of the call, so one callback serves
    // whichever product is displayed. Null for another column or for a product without editors
    // means no special editor.
    rows->setOnCellProperties([this](const QVariant& AOptionId,
                                  const TTbGridColumn& AColumn) -> const TTbEditProperties* {
        const auto it = FEditors.find(FOptionsProductId);
        if (AColumn.fieldName() != kOrderSearchValue || it == FEditors.end())
            return nullptr;
        return it->second->ForOption(AOptionId.toInt());
    });
    groupLayout->addWidget(FOptionsGrid);
    FOptionsGroup->setMinimumHeight(200);
    // Hidden until ShowOptionsOf finds a product that has options.
    FOptionsGroup->setVisible(false);
    ContentLayout()->addWidget(FOptionsGroup);
    // The product id is read when a choice is made, not when this is set up.
    FOptionRows->OnChoice = [this] { ChoiceChanged(FOptionsProductId); };

    // The results' price with the options chosen so far.
    TTbGridModel* results = &gtvProducts()->gridModel();
    const QString priceField = c.fnProduct_Price();
    const QString idField = c.fnProduct_ProductId();
    gtvProducts()->setItemDelegateForColumn(gtvProducts()->GetColIdx(priceField),
        new TOrderSearchTextDelegate(
            {},
            [this, results, priceField, idField](
                const QModelIndex& AIndex, QStyleOptionViewItem& AOption) {
                // Changes the painted text alone: the dataset keeps the plain price, so the option
                // price is not added again at the next repaint.
                const double price = PriceWithOptions(results->value(AIndex.row(), idField).toInt(),
                    results->value(AIndex.row(), priceField).toDouble());
                AOption.text = QLocale().toString(price, 'f', 2);
                AOption.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            },
            gtvProducts()));

    tmrFocusedProduct.setSingleShot(true);
    // Starting a running timer restarts it, so passing quickly over rows does not load the options
    // of each one. With focus changes at 0, 200 and 400 ms it fires once, at 900 ms.
    tmrFocusedProduct.setInterval(500);
    connect(&tmrFocusedProduct, &QTimer::timeout, this, [this] {
        // Qt does not support exceptions thrown out of a slot, so a failed load is logged here and
        // the dialog goes on.
        try {
            FollowFocusedProduct();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmSearchProductForOrder.tmrFocusedProductTimer"));
        }
    });
    connect(gtvProducts(), &TTbGridDBTableView::focusedRowChanged, this,
        [this] { tmrFocusedProduct.start(); });
}

TfmSearchProductForOrder::~TfmSearchProductForOrder()
{
    // FOptionRows is a member and is gone before the child grid is deleted, so the grid has to let
    // go of it first.
    FOptionsGrid->setDataSource(nullptr);
}

TOcProductOptionsInfo* TfmSearchProductForOrder::OptionsInfo(int AProductId)
{
    if (AProductId < 0)
        return nullptr;
    // A product seen before gives back the same object, with the choices made in it.
    const auto it = FProductOptionsDict.find(AProductId);
    if (it != FProductOptionsDict.end())
        return it->second.get();
    auto info = std::make_unique<TOcProductOptionsInfo>(this, AProductId);
    // The editors work on this info, so the two are kept under the same product id and the editors
    // must not outlive it.
    FEditors[AProductId] = std::make_unique<TOcProductOptionEditors>(*info);
    // Priced at once, so that values the options start with already count in the results.
    FOptionPrices.insert(AProductId, info->GetPrice());
    // Moving the unique_ptr leaves the object where it is, so the reference given to the editors
    // stays valid.
    return FProductOptionsDict.emplace(AProductId, std::move(info)).first->second.get();
}

bool TfmSearchProductForOrder::GetProductOptions(
    int AProductId, TOcProductOptionsInfo*& AOptionsInfo) const
{
    // Looks up without loading: false for a product whose options were not read, and AOptionsInfo
    // is then left alone.
    const auto it = FProductOptionsDict.find(AProductId);
    if (it == FProductOptionsDict.end())
        return false;
    AOptionsInfo = it->second.get();
    return true;
}

std::unique_ptr<TOcProductOptionsInfo> TfmSearchProductForOrder::TakeProductOptions(int AProductId)
{
    const auto it = FProductOptionsDict.find(AProductId);
    if (it == FProductOptionsDict.end())
        return nullptr;
    // When the taken options are the ones on display, the grid is emptied first. After the
    // hand-over the caller may delete them at any time, and the rows would still point at them.
    if (FOptionRows->Info() == it->second.get()) {
        FOptionRows->SetInfo(nullptr);
        FOptionsProductId = -1;
        FOptionsGroup->setVisible(false);
    }
    std::unique_ptr<TOcProductOptionsInfo> info = std::move(it->second);
    FProductOptionsDict.erase(it);
    // Erased while the local pointer still holds the info the editors refer to.
    FEditors.erase(AProductId);
    // Without this the dialog would remain the parent and delete the object in its own destructor,
    // although the caller now owns it.
    info->setParent(nullptr);
    return info;
}

void TfmSearchProductForOrder::ShowOptionsOf(int AProductId)
{
    TOcProductOptionsInfo* info = OptionsInfo(AProductId);
    // Set before SetInfo, because filling the grid can ask for cell editors, and those are looked
    // up by this id. A negative product id gives no info, which empties and hides the group.
    FOptionsProductId = info ? AProductId : -1;
    FOptionRows->SetInfo(info);
    FOptionsGroup->setVisible(info && info->Options().RecordCount() > 0);
}

bool TfmSearchProductForOrder::SetOptionCell(int ARow, const QVariant& AValue)
{
    QString error;
    // Takes the same way as a value typed into the grid, checks included. The error text is
    // dropped; the result tells whether the value was accepted.
    return FOptionsGrid->gridModel().setValue(ARow, kOrderSearchValue, AValue, &error);
}

void TfmSearchProductForOrder::ChoiceChanged(int AProductId)
{
    const auto it = FProductOptionsDict.find(AProductId);
    if (it == FProductOptionsDict.end())
        return;
    // The price is worked out here, when a choice changes, so that painting a result row needs no
    // more than a lookup. Both grids are repainted: the results for the price, the options for the
    // red mark.
    FOptionPrices.insert(AProductId, it->second->GetPrice());
    gtvProducts()->viewport()->update();
    FOptionsGrid->viewport()->update();
}

double TfmSearchProductForOrder::PriceWithOptions(int AProductId, double APrice) const
{
    // A product whose options were not loaded adds 0. A price of 20.00 with options worth 5.50
    // shows 25.50.
    return APrice + FOptionPrices.value(AProductId, 0);
}

QString TfmSearchProductForOrder::OptionCaption(int AOptionId, bool ARequired) const
{
    // The shop's option list first; an option read since, by the product's own row.
    const QString name = FOptionNames.value(AOptionId, FOptionRows->NameOf(AOptionId));
    return ARequired ? name + QStringLiteral(" *") : name;
}

bool TfmSearchProductForOrder::HasEmptyRequiredOption(TOcProductOptionsInfo& AInfo) const
{
    TModelGetDataProductOptionFull& options = AInfo.Options();
    for (options.First(); !options.Eof(); options.Next())
        if (options.OptionRequired() && options.OptionValue().trimmed().isEmpty())
            return true;
    return false;
}

bool TfmSearchProductForOrder::CanClose(int AResult)
{
    // The base class has to run first: it takes the focused row, and SelectedProdID below depends
    // on that.
    if (!TfmSearchProduct::CanClose(AResult))
        return false;
    // Cancel is never held back.
    if (AResult != mrOk || SelectedProdID() < 0)
        return true;
    try {
        // OK can come before the timer has fired, so the options may be loaded only here.
        TOcProductOptionsInfo* info = OptionsInfo(SelectedProdID());
        if (!info || !HasEmptyRequiredOption(*info))
            return true;
        // The options on display may still belong to the product focused before; the user has to
        // see the ones that are in the way.
        if (FOptionsProductId != SelectedProdID())
            ShowOptionsOf(SelectedProdID());
        FHiLightRequiredOptions = true;
        // No row data changed, so the grid would not repaint on its own and the red would not
        // appear.
        FOptionsGrid->viewport()->update();
        ShowHintWarning(FOptionsGrid,
            GetStringConstant(QStringLiteral("cvRequiredData"), QStringLiteral("Required data")),
            GetStringConstant(QStringLiteral("cv_specify_required_options"),
                QStringLiteral("You need to specify required options")));
        return false;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmSearchProductForOrder.FormCloseQuery"));
        // If the options cannot be checked the dialog stays open, so that OK does not pass with a
        // required option possibly left empty. Cancel still works, as it returned above.
        return false;
    }
}

}  // namespace tb
