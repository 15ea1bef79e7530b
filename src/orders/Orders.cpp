/*
 * Runs the Orders window: a list of orders with a filter, an editor, totals, and the commands for
 * receipts, invoices, deletion and new orders. TfmOrders builds docks and toolbar and passes
 * commands to TControllerOrderEntity, which works on the order model. The filter frame sets a
 * filter on the model, the model reads the list, and AfterRefresh then gathers the currencies and
 * the sum that the cells, the footer and the paging bar show. Frames and grid display datasets
 * owned by the model, so they must let go of them before the model is freed. A bulk edit ends with
 * a pass that recalculates the totals of each selected order.
 */
#include "orders/Orders.h"

#include "app/EntityActionRuns.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "app/SubCore.h"
#include "app/UiServices.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextUtils.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "orders/PointOfSale.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/OldModelSupport.h"
#include "ui/EditPropertyClasses.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace tb {

namespace {

// The text inside a report's SQL that receives the condition on the order ids; PrintReceipt,
// ShowInvoice and the report list must use the same one.
const QString kOrdersWindowIdListMacro = QStringLiteral("/*ORDERS_ID_LIST*/");
const QString kOrdersWindowSelectedParam = QStringLiteral("ord.SelOrd");

// An amount as the list's footer shows it ("### ### ### ##0.00").
QString OrdersFooterNumber(double AValue)
{
    // Formats without the sign, so that the grouping below counts digits only. 1234567.5 gives
    // "1234567.50", whose whole part of 7 digits gets a space at 4 and then at 1: "1 234 567.50".
    const QString plain = QString::number(std::fabs(AValue), 'f', 2);
    QString whole = plain.section(u'.', 0, 0);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u' ');
    // The sign is dropped when the amount rounds to zero, so -0.001 reads "0.00" and not "-0.00".
    return (AValue < 0 && plain != QStringLiteral("0.00") ? QStringLiteral("-") : QString()) + whole
        + u'.' + plain.section(u'.', 1, 1);
}

// The names a lookup column shows for its ids.
std::unique_ptr<TTbDisplayTextProperties> OrdersLookupProperties(QHash<QString, QString> ANames)
{
    // The names are moved into the function and so are a snapshot: a status renamed later shows
    // its new name after SetupGrid has run again. An id without a name is shown as it is.
    auto properties = std::make_unique<TTbDisplayTextProperties>();
    properties->SetDisplayText([names = std::move(ANames)](const QVariant& AValue) {
        return names.value(AValue.toString(), AValue.toString());
    });
    return properties;
}

QHash<QString, QString> OrdersDataSetNames(
    TDataOperator* AOperator, const QString& AKey, const QString& AName)
{
    // Every failure (no operator, no open dataset, a field that is absent) gives an empty map,
    // with which the lookup columns show plain ids. When a key occurs twice, the later row wins.
    QHash<QString, QString> names;
    if (!AOperator || !AOperator->HasDataSet())
        return names;
    TTbQuery& rows = AOperator->DataSet();
    if (!rows.isOpen())
        return names;
    const TDataField* key = rows.findField(AKey);
    const TDataField* name = rows.findField(AName);
    if (!key || !name)
        return names;
    // Reads the rows by index and so leaves the dataset's current record where it is. The names
    // are stored with HTML entities and are decoded here, so "R&amp;D" becomes "R&D".
    for (qsizetype row = 0; row < rows.recordCount(); ++row)
        names.insert(rows.value(row, key->index()).toString(),
            DecodeHtmlEntities(rows.value(row, name->index()).toString()));
    return names;
}

QHash<QString, QString> OrdersReferenceNames(
    const TReferenceList& AList, const QString& AKey, const QString& AName)
{
    QHash<QString, QString> names;
    for (int row = 0; row < AList.RecordCount(); ++row)
        names.insert(AList.Value(row, AKey).toString(), AList.Value(row, AName).toString());
    return names;
}

QDate OrdersMonthStart(const QDate& ADay, int AMonthsBack)
{
    // Goes to the first of the month before stepping back, so the length of the months does not
    // matter: from 31 March one month back is 1 February.
    return QDate(ADay.year(), ADay.month(), 1).addMonths(-AMonthsBack);
}

}  // namespace

// --- periods -------------------------------------------------------------------------------

QStringList OrderPeriodNames()
{
    // The position of a name is the number of its TOrderPeriod, because the filter frame casts the
    // index of the combo box to the enum. A name that is added or moved here needs the same change
    // in the enum.
    return {QStringLiteral("Full period"), QStringLiteral("Today"), QStringLiteral("Yesterday"),
        QStringLiteral("This week"), QStringLiteral("Previous week"), QStringLiteral("This month"),
        QStringLiteral("Previous month"), QStringLiteral("Last 3 months"),
        QStringLiteral("Last 6 months"), QStringLiteral("Last 30 days"),
        QStringLiteral("Last 7 days"), QStringLiteral("This year"), QStringLiteral("Previous year"),
        QStringLiteral("Custom")};
}

std::optional<std::pair<QDate, QDate>> OrderPeriodDates(TOrderPeriod APeriod, const QDate& AToday)
{
    const QDate t = AToday;
    // dayOfWeek() counts Monday as 1 and Sunday as 7. A Wednesday goes back 1 - 3 = -2 days, and a
    // Sunday goes back 6, so the week runs from Monday to Sunday.
    const QDate monday = t.addDays(1 - t.dayOfWeek());
    switch (APeriod) {
    case TOrderPeriod::Today:
        return std::pair{t, t};
    case TOrderPeriod::Yesterday:
        return std::pair{t.addDays(-1), t.addDays(-1)};
    case TOrderPeriod::ThisWeek:
        return std::pair{monday, monday.addDays(6)};
    case TOrderPeriod::PreviousWeek:
        return std::pair{monday.addDays(-7), monday.addDays(-1)};
    case TOrderPeriod::ThisMonth:
        return std::pair{OrdersMonthStart(t, 0), t.addDays(1)};
    case TOrderPeriod::PreviousMonth:
        return std::pair{OrdersMonthStart(t, 1), OrdersMonthStart(t, 0).addDays(-1)};
    case TOrderPeriod::Last3Months:
        // The current month counts as one of the three: in May the range starts on 1 March. The
        // six months below work alike and start on 1 December.
        return std::pair{OrdersMonthStart(t, 2), t};
    case TOrderPeriod::Last6Months:
        return std::pair{OrdersMonthStart(t, 5), t};
    case TOrderPeriod::Last30Days:
        return std::pair{t.addDays(-30), t};
    case TOrderPeriod::Last7Days:
        return std::pair{t.addDays(-7), t};
    case TOrderPeriod::ThisYear:
        return std::pair{QDate(t.year(), 1, 1), t};
    case TOrderPeriod::PreviousYear:
        return std::pair{QDate(t.year() - 1, 1, 1), QDate(t.year() - 1, 12, 31)};
    case TOrderPeriod::FullPeriod:
    case TOrderPeriod::Custom:
        break;
    }
    // The full period has no bounds and a custom one is up to the user, so neither gives dates;
    // ChoosePeriod then leaves the date fields as they are.
    return std::nullopt;
}

// --- filter frame --------------------------------------------------------------------------

TFrameOrderFilter::TFrameOrderFilter(QWidget* AParent, TModelOrderEntity& AModel)
    : QWidget(AParent), FModel(AModel), FToday([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("FrameOrderFilter"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Tabs = new QTabWidget(this);
    outer->addWidget(Tabs);
    auto* page = new QWidget(Tabs);
    Tabs->addTab(page, QStringLiteral("Period && Status"));
    auto* grid = new QGridLayout(page);
    cbPeriod = new QComboBox(page);
    cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
    cbPeriod->addItems(OrderPeriodNames());
    grid->addWidget(new QLabel(QStringLiteral("Period"), page), 0, 0);
    grid->addWidget(cbPeriod, 0, 1);
    cbStart = new QCheckBox(QStringLiteral("Start"), page);
    cbStart->setObjectName(QStringLiteral("cbStart"));
    deStart = new QDateEdit(page);
    deStart->setObjectName(QStringLiteral("deStart"));
    cbFinish = new QCheckBox(QStringLiteral("Finish"), page);
    cbFinish->setObjectName(QStringLiteral("cbFinish"));
    deFinish = new QDateEdit(page);
    deFinish->setObjectName(QStringLiteral("deFinish"));
    for (QDateEdit* edit : {deStart, deFinish}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setDate(QDate::currentDate());
    }
    grid->addWidget(cbStart, 1, 0);
    grid->addWidget(deStart, 1, 1);
    grid->addWidget(cbFinish, 1, 2);
    grid->addWidget(deFinish, 1, 3);
    lcbStatus = new QComboBox(page);
    lcbStatus->setObjectName(QStringLiteral("lcbStatus"));
    grid->addWidget(new QLabel(QStringLiteral("Status"), page), 0, 2);
    grid->addWidget(lcbStatus, 0, 3);
    cbIgnoreStatus = new QCheckBox(QStringLiteral("Ignore order status"), page);
    cbIgnoreStatus->setObjectName(QStringLiteral("cbIgnoreStatus"));
    cbIgnoreStatus->setChecked(true);
    // Set by hand to match the ticked box above, since the toggled handler is connected further
    // down and does not see that change.
    lcbStatus->setEnabled(false);
    grid->addWidget(cbIgnoreStatus, 2, 3);
    auto* buttons = new QHBoxLayout;
    btnApply = new QPushButton(QStringLiteral("Apply"), page);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnReset = new QPushButton(QStringLiteral("Reset"), page);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnReset);
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setRowStretch(4, 1);
    // Comes after the status box is made, as it fills that box.
    FillStatuses();
    connect(cbIgnoreStatus, &QCheckBox::toggled, this,
        [this](bool AIgnore) { lcbStatus->setEnabled(!AIgnore); });
    connect(cbPeriod, &QComboBox::currentIndexChanged, this,
        [this](int AIndex) { ChoosePeriod(static_cast<TOrderPeriod>(AIndex)); });
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { Reset(); });
    // The box stands at index 0 since its names were added, so this is a real change and runs
    // ChoosePeriod through the connection above, which ticks both boxes and sets the dates. Before
    // the connection it would change the caption of the period alone. Apply must follow, because
    // it reads those fields.
    cbPeriod->setCurrentIndex(static_cast<int>(TOrderPeriod::Last7Days));
    Apply();
}

void TFrameOrderFilter::FillStatuses()
{
    // The statuses are a detail dataset of the model and must be loaded before the names are read;
    // a set that is not open would leave the box empty.
    FModel.LoadDetail(FModel.OrderStatus());
    const QHash<QString, QString> names = OrdersDataSetNames(
        FModel.OrderStatus(), QStringLiteral("order_status_id"), QStringLiteral("name"));
    // The hash has no order of its own, so the entries are sorted by numeric id: 2 comes before
    // 10, which a sort of the text keys would reverse.
    QList<std::pair<int, QString>> sorted;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        sorted.append({it.key().toInt(), it.value()});
    std::sort(sorted.begin(), sorted.end());
    lcbStatus->clear();
    // The id travels as the item's data, from where FilterData takes it; the position in the box
    // says nothing about the id.
    for (const auto& [id, name] : sorted)
        lcbStatus->addItem(name, id);
}

void TFrameOrderFilter::ChoosePeriod(TOrderPeriod APeriod)
{
    // Choosing a period only fills in the fields; the list changes when Apply is called. The full
    // period unticks both bounds, while each other one, Custom included, ticks them.
    const bool full = APeriod == TOrderPeriod::FullPeriod;
    cbStart->setChecked(!full);
    cbFinish->setChecked(!full);
    // The current day is asked at each choice and not kept from construction, so a window left
    // open past midnight calculates from the new day.
    if (const auto dates = OrderPeriodDates(APeriod, FToday())) {
        deStart->setDate(dates->first);
        deFinish->setDate(dates->second);
    }
}

TFilterData TFrameOrderFilter::FilterData() const
{
    TFilterData data;
    // Marks the filter as in use, unlike the default TFilterData that Reset sends. A bound whose
    // box is not ticked keeps the default of TFilterData.
    data.EnableFilter = true;
    if (cbStart->isChecked())
        data.StartDate = deStart->date().startOfDay();
    if (cbFinish->isChecked())
        data.FinishDate = deFinish->date().startOfDay();
    // -1 stands for no chosen status: either the user ignores it or the box has no current item,
    // as when no statuses could be loaded.
    data.Status = cbIgnoreStatus->isChecked() || lcbStatus->currentIndex() < 0
        ? -1
        : lcbStatus->currentData().toInt();
    return data;
}

void TFrameOrderFilter::Apply()
{
    // Hands the model a new filter built from the fields; the icon on the tab then shows that a
    // filter is in force, until Reset takes it away.
    FModel.SetFilter(FilterData());
    Tabs->setTabIcon(0, SharedIcon(QStringLiteral("si_filter_list_16_png")));
}

void TFrameOrderFilter::Reset()
{
    // Clears the filter of the model but leaves the fields of the frame alone, so the next Apply
    // brings the same period and status back.
    FModel.SetFilter(TFilterData());
    Tabs->setTabIcon(0, QIcon());
}

// --- totals frame --------------------------------------------------------------------------

TFrameOrderTotal::TFrameOrderTotal(QWidget* AParent, TModelOrderEntity& AModel)
    : QWidget(AParent), FModel(AModel)
{
    setObjectName(QStringLiteral("FrameOrderTotal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("brTotal"));
    bar->setWindowTitle(QStringLiteral("Total"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FRecalculate = bar->addAction(QStringLiteral("Recalculate"));
    FRecalculate->setObjectName(QStringLiteral("acRecalculate"));
    FRecalculate->setToolTip(QStringLiteral("Recalculate"));
    layout->addWidget(bar);
    FView = new TTbGridDBTableView(this);
    FView->setObjectName(QStringLiteral("gtvTotal"));
    FView->SetEditable(false);
    const QList<std::tuple<const char*, const char*, bool>> columns = {{"title", " Title", true},
        {"text", " Text", true}, {"sort_order", " Sort Order", true},
        {"order_total_id", " Order Total ID", false}, {"order_id", " Order ID", false},
        {"code", " Code", false}, {"value", " Value", false}};
    // The columns marked false are created but hidden, so the grid knows the ids, the code and the
    // raw value without showing them.
    for (const auto& [field, caption, shown] : columns) {
        TTbGridColumn* column = FView->AddColumn(QString::fromLatin1(field));
        column->setCaption(QString::fromLatin1(caption));
        column->setReadOnly(true);
        FView->SetColumnVisible(column, shown);
        FView->SetColumnWidth(column, shown ? 140 : 80);
    }
    auto title = std::make_unique<TTbDisplayTextProperties>();
    title->SetDisplayText(
        [](const QVariant& AValue) { return DecodeHtmlEntities(AValue.toString()); });
    // Looks the column up by its field name, so it has to follow the loop that adds the columns.
    // The titles carry HTML entities and are decoded for display only.
    FView->Column(FView->GetColIdx(QStringLiteral("title")))->setProperties(std::move(title));
    layout->addWidget(FView, 1);
    // A model without a totals dataset leaves the grid empty. The row source points at the model's
    // own dataset, so this frame must be gone before the model is.
    if (TDataOperator* totals = FModel.Total()) {
        FRows = std::make_unique<TDataSetRowSource>(&totals->DataSet());
        FView->setDataSource(FRows.get());
    }
    connect(FRecalculate, &QAction::triggered, this, [this] { FModel.RecalculateTotals(-1); });
}

TFrameOrderTotal::~TFrameOrderTotal()
{
    // FRows is destroyed as a member right after this body, while the view is a child widget and
    // is deleted later by the QWidget base. Without this line the view would hold a dangling
    // source in between.
    FView->setDataSource(nullptr);
}

// --- paging bar with the total sales -------------------------------------------------------

TFrameLimitQueryOrders::TFrameLimitQueryOrders(QWidget* AParent, std::function<void()> AOnChange)
    : TFrameLimitQueryOC(AParent, std::move(AOnChange))
{
    setObjectName(QStringLiteral("FrameLimitQueryOrders"));
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("lblTotalSales"));
    FLabel->setTextFormat(Qt::RichText);
    FCurrency = new QComboBox(this);
    FCurrency->setObjectName(QStringLiteral("lcbCurrency"));
    Row()->addWidget(FLabel);
    Row()->addWidget(FCurrency);
    int preselect = 0;
    if (TSubCore* core = SubCore()) {
        const TReferenceList& currencies = core->Currencies();
        for (int row = 0; row < currencies.RecordCount(); ++row) {
            const double value = currencies.Value(row, QStringLiteral("value")).toDouble();
            FCurrency->addItem(currencies.Value(row, QStringLiteral("title")).toString(), value);
            // The row number serves as the item index because the box starts empty and gets one
            // item for each currency. The item's main data is the rate, which the multiplication
            // needs, and the code sits one role above it.
            FCurrency->setItemData(
                row, currencies.Value(row, QStringLiteral("code")), Qt::UserRole + 1);
            // The store's own currency (value 1) first, as the sums are in it.
            if (value == 1.0 && preselect == 0)
                preselect = row;
        }
    }
    // The handler is not connected yet, so the rate has to be read by hand after the preselection.
    // With no currencies the rate keeps its initial value.
    if (FCurrency->count() > 0) {
        FCurrency->setCurrentIndex(preselect);
        FCurrencyValue = FCurrency->currentData().toDouble();
    }
    connect(FCurrency, &QComboBox::currentIndexChanged, this, [this] {
        bool ok = false;
        const double value = FCurrency->currentData().toDouble(&ok);
        // An item without a numeric rate, or no item at all, counts as rate 1 and shows the sum
        // unconverted.
        FCurrencyValue = ok ? value : 1;
        Redraw();
    });
    Redraw();
}

void TFrameLimitQueryOrders::SetTotalSales(double ATotalSales)
{
    FTotalSales = ATotalSales;
    Redraw();
}

QString TFrameLimitQueryOrders::TotalSalesText() const
{
    // The sum arrives in the store's own currency and is multiplied by the chosen rate for
    // display: 200 at a rate of 0.9 reads 180.00. FTotalSales itself stays unconverted, so
    // changing the currency repeatedly adds no rounding error.
    return FTotalSalesCaption + QStringLiteral("<b>")
        + QString::number(FTotalSales * FCurrencyValue, 'f', 2) + QStringLiteral("</b>");
}

void TFrameLimitQueryOrders::Redraw()
{
    FLabel->setText(TotalSalesText());
}

// --- controller ----------------------------------------------------------------------------

TControllerOrderEntity::~TControllerOrderEntity()
{
    // The service got a pointer to this controller in CreateControllers and must drop it before
    // the object goes away.
    if (ICustomSqlToolbarService* service = CustomSqlToolbarService())
        service->UnregisterCustomSqlToolbar(this);
    // The frames show the model's datasets, which the base frees.
    delete FFilterFrame.data();
    // Both frames are held by guarded pointers: if the dock has already deleted its child, the
    // pointer is null and the delete does nothing.
    delete FOrderTotalFrame.data();
}

std::unique_ptr<TBaseModel> TControllerOrderEntity::GetModelClass()
{
    // A new model starts outside the recalculation pass; a flag left set would make
    // BeforeApplyChanges and AfterApplyChanges skip their bulk work.
    FPostMode = false;
    return TOldEntityController::GetModelClass();
}

std::unique_ptr<TFrameLimitQueryOC> TControllerOrderEntity::CreateLimitQueryFrame(
    QWidget* AParent, std::function<void()> AOnChange)
{
    // Puts the bar with the total sales in the place of the plain paging bar; SetAdditionalInfo
    // later sends the sum to it.
    return std::make_unique<TFrameLimitQueryOrders>(AParent, std::move(AOnChange));
}

TEntityChanges TControllerOrderEntity::GetEntityChanges() const
{
    // The changes this list listens to; EntityChanged tests for the same two, so a kind added here
    // needs its test there.
    return {kEntityChangeOrderListFilter, kEntityChangeOrders};
}

void TControllerOrderEntity::EntityChanged(TEntityChanges& AEntityChanges)
{
    if (AEntityChanges.Contains(kEntityChangeOrderListFilter)
        || AEntityChanges.Contains(kEntityChangeOrders))
        RefreshUnlessEditing();
}

QString TControllerOrderEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvOrder"), QStringLiteral("Order"));
}

QString TControllerOrderEntity::GetEditActionText() const
{
    // Four lines in a fixed order: the caption, the caption with a count, the hint, and the hint
    // with a count. A translated text has to keep the order and the %d places.
    return OldActionText(QStringLiteral("cvEditOrderActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected order\nEdit %d selected orders in bulk"));
}

QString TControllerOrderEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelOrderActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected order\nDelete %d selected orders"));
}

QString TControllerOrderEntity::GetDeleteConfirmationText() const
{
    // The first line asks about one order and the second about several, with %d for their number.
    return GetStringConstant(QStringLiteral("cvDeleteOrdersConfirmation"),
        QStringLiteral("Are you sure you want to delete selected order ?\nAre you sure you want "
                       "to delete %d selected orders ?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

void TControllerOrderEntity::SetupGrid()
{
    TTbGridDBTableView* view = Info().GridView;
    if (!view)
        return;
    TModelOrderEntity& model = Model();
    // A key field that is set already is kept. The key matters beyond selection: the cell callback
    // below receives it and looks up the currency of the order with it.
    if (view->gridModel().keyFieldName().isEmpty())
        view->gridModel().setKeyFieldName(QStringLiteral("order_id"));
    // A field without a column is skipped, so the column list of the window can change without a
    // change here.
    const auto setLookup = [view](const QString& AField, QHash<QString, QString> ANames) {
        if (const int at = view->GetColIdx(AField); at >= 0)
            view->Column(at)->setProperties(OrdersLookupProperties(std::move(ANames)));
    };
    // Loading comes before reading the names, because OrdersDataSetNames returns nothing for a set
    // that is not open. The stores below follow the same order.
    model.LoadDetail(model.OrderStatus());
    setLookup(QStringLiteral("order_status_id"),
        OrdersDataSetNames(
            model.OrderStatus(), QStringLiteral("order_status_id"), QStringLiteral("name")));
    model.LoadDetail(model.Stores());
    setLookup(QStringLiteral("store_id"),
        OrdersDataSetNames(model.Stores(), QStringLiteral("store_id"), QStringLiteral("name")));
    if (TSubCore* core = SubCore()) {
        setLookup(QStringLiteral("currency_id"),
            OrdersReferenceNames(
                core->Currencies(), QStringLiteral("currency_id"), QStringLiteral("title")));
        setLookup(QStringLiteral("language_id"),
            OrdersReferenceNames(
                core->Languages(), QStringLiteral("language_id"), QStringLiteral("name")));
    }
    // The amounts in each order's own currency.
    view->gridModel().setOnCellProperties(
        [this](const QVariant& AKey, const TTbGridColumn& AColumn) -> const TTbEditProperties* {
            // Only the two amount fields depend on the row; for the others the callback returns
            // null at once, which matters since it is asked per cell.
            const QString& field = AColumn.fieldName();
            if (field != QLatin1String("total")
                && field != QLatin1String("ShippingCostWithCurrency"))
                return nullptr;
            return AmountProperties(AKey, field);
        });
}

const TTbEditProperties* TControllerOrderEntity::AmountProperties(
    const QVariant& AKey, const QString& AField)
{
    // FRowCurrencies is filled by AfterRefresh and keyed by order id. An order that is not in it
    // gets null and no currency text.
    const auto row = FRowCurrencies.constFind(AKey.toLongLong());
    if (row == FRowCurrencies.cend())
        return nullptr;
    const bool shipping = AField == QLatin1String("ShippingCostWithCurrency");
    // Orders with the same field kind, code and rate share one properties object, for example
    // under "t|EUR|0.9". Two orders in EUR with different rates get separate ones, because the
    // rate is part of the text.
    const QString key = (shipping ? QStringLiteral("s|") : QStringLiteral("t|")) + row->Code + u'|'
        + row->Value.toString();
    auto& properties = FAmountProperties[key];
    if (!properties) {
        auto made = std::make_unique<TTbDisplayTextProperties>();
        // Code and rate are copied for the function below: row points into FRowCurrencies, which
        // the next refresh clears, while the properties stay in the cache.
        const QString code = row->Code;
        const QVariant value = row->Value;
        if (shipping)
            made->SetDisplayText([code](const QVariant& A) { return ShippingText(A, code); });
        else
            made->SetDisplayText(
                [code, value](const QVariant& A) { return TotalText(A, value, code); });
        properties = std::move(made);
    }
    // The cache keeps ownership and the grid gets a bare pointer, so an entry must not be removed
    // while the grid may still draw with it.
    return properties.get();
}

QString TControllerOrderEntity::TotalText(
    const QVariant& AValue, const QVariant& ACurrencyValue, const QString& ACurrencyCode)
{
    // The raw text is the fallback. It stays when the rate is empty or not a number, or when the
    // product is not above zero, so a zero or negative total appears as stored, with the code
    // after it.
    QString text = AValue.toString();
    bool rateOk = false;
    const double rate =
        ACurrencyValue.toString().trimmed().isEmpty() ? 0 : ACurrencyValue.toDouble(&rateOk);
    bool amountOk = false;
    const double amount = AValue.toDouble(&amountOk);
    // An amount of 100 with rate 0.9 and code EUR gives "90.00 EUR"; with an empty rate the stored
    // "100.0000" gives "100.0000 EUR".
    if (rateOk && amountOk && amount * rate > 0)
        text = QString::number(amount * rate, 'f', 2);
    return text + u' ' + ACurrencyCode;
}

QString TControllerOrderEntity::ShippingText(const QVariant& AValue, const QString& ACurrencyCode)
{
    // An order without a shipping cost shows an empty cell and not a lone currency code.
    if (AValue.isNull())
        return {};
    bool ok = false;
    const double amount = AValue.toDouble(&ok);
    // No rate is applied here, unlike in TotalText. A text with a decimal comma does not parse as
    // a number, so it is kept and gets a point instead: "12,50" becomes "12.50 EUR".
    const QString text = ok ? QString::number(amount, 'f', 2) : AValue.toString();
    return QString(text).replace(u',', u'.') + u' ' + ACurrencyCode;
}

QString TControllerOrderEntity::FooterText() const
{
    return OrdersFooterNumber(FListedTotal);
}

void TControllerOrderEntity::AfterRefresh()
{
    // The base class goes first; the sums and currencies are then built from the rows that are
    // loaded now. Clearing both before the loop keeps orders of the former list from counting
    // again.
    TOldEntityController::AfterRefresh();
    FRowCurrencies.clear();
    FListedTotal = 0;
    TTbQuery& rows = Model().MainDataSet();
    if (rows.isOpen()) {
        const TDataField* id = rows.findField(u"order_id");
        const TDataField* total = rows.findField(u"total");
        const TDataField* code = rows.findField(u"currency_code");
        const TDataField* value = rows.findField(u"currency_value");
        // Without an order_id field the loop does not run and the sum stays 0. A missing total,
        // code or rate field only leaves out its own part.
        for (qsizetype row = 0; id && row < rows.recordCount(); ++row) {
            // Adds the stored totals without the orders' own rates, so the sum is in one currency.
            // It covers the rows the list holds, not the orders on other pages.
            if (total)
                FListedTotal += rows.value(row, total->index()).toDouble();
            FRowCurrencies.insert(rows.value(row, id->index()).toLongLong(),
                {code ? rows.value(row, code->index()).toString() : QString(),
                    value ? rows.value(row, value->index()) : QVariant()});
        }
    }
    if (FFooter)
        FFooter->setText(FooterText());
    SetAdditionalInfo(FListedTotal);
    // The text of the amount cells comes from FRowCurrencies and not from the cell value alone, so
    // the grid is repainted once the map is complete.
    if (TTbGridDBTableView* view = Info().GridView)
        view->viewport()->update();
}

void TControllerOrderEntity::SetAdditionalInfo(double ATotalSales)
{
    // The bar can be absent; the footer label has its sum by then.
    if (TFrameLimitQueryOrders* bar = LimitQueryOrders())
        bar->SetTotalSales(ATotalSales);
}

TFrameOrderFilter* TControllerOrderEntity::CreateFilterFrame(QWidget* AParent)
{
    // Calling this again replaces the frame. The constructor of the new one applies its filter at
    // once, so the grid and the footer should be in place before the call.
    delete FFilterFrame.data();
    FFilterFrame = new TFrameOrderFilter(AParent, Model());
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(FFilterFrame);
    return FFilterFrame;
}

TFrameOrderTotal* TControllerOrderEntity::CreateOrderTotalFrame(QWidget* AParent)
{
    // Replaces a former frame in the same way. The totals dataset is taken from the model when the
    // frame is built, so the model must exist already.
    delete FOrderTotalFrame.data();
    FOrderTotalFrame = new TFrameOrderTotal(AParent, Model());
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(FOrderTotalFrame);
    return FOrderTotalFrame;
}

void TControllerOrderEntity::SetOnGoToProductAction(TFrameOrderEdit::TGoToProduct AAction)
{
    // Without an editor frame the action is dropped here; the window keeps its own copy.
    if (TFrameOrderEdit* editor = Frame())
        editor->SetOnGoToProduct(std::move(AAction));
}

void TControllerOrderEntity::EditCustomers()
{
    if (TFrameOrderEdit* editor = Frame())
        editor->EditCustomer();
}

void TControllerOrderEntity::PrintReceipt()
{
    // A receipt needs a selection, whereas ShowInvoice also accepts none.
    if (GetSelectedIDList().isEmpty())
        return;
    IReportService* reports = ReportService();
    if (!reports)
        return;
    TCustomManagerSettings& settings = ManagerSettings();
    // A setting of 1 picks the report Receipt_80; a missing setting or a different number picks
    // Receipt_58.
    const bool wide = settings.ValuePresent(QStringLiteral("Receipt_Format"))
        && settings.GetIntegerSettings(QStringLiteral("Receipt_Format")) == 1;
    reports->ShowCustomReport(wide ? QStringLiteral("Receipt_80") : QStringLiteral("Receipt_58"),
        kOrdersWindowIdListMacro, QStringLiteral(" IN (%1) ").arg(GetSelectedIDListAsString()));
}

void TControllerOrderEntity::ShowInvoice()
{
    IReportService* reports = ReportService();
    if (!reports)
        return;
    // With nothing selected the condition " <> -1" lets every real order id through, so the
    // invoice covers all orders. With order 12 selected it is " IN (12) ". The spaces at the ends
    // keep it apart from the SQL around it.
    const QString condition = GetSelectedIDList().isEmpty()
        ? QStringLiteral(" <> -1")
        : QStringLiteral(" IN (%1) ").arg(GetSelectedIDListAsString());
    reports->ShowCustomReport(QStringLiteral("Invoice"), kOrdersWindowIdListMacro, condition);
}

void TControllerOrderEntity::Delete()
{
    // The ids are taken before the question and before unsaved edits are settled, as both can lead
    // to a refresh that changes the selection. What is deleted is what the user was asked about.
    const QList<int> ids = GetSelectedIDList();
    if (ids.isEmpty())
        return;
    const TOrderDeleteChoice choice =
        UiServicesOf(Info().Owner).Questions().AskDeleteOrders(static_cast<int>(ids.size()));
    if (choice == TOrderDeleteChoice::Cancel) {
        // Nothing deleted; the list is read again all the same.
        EditModel().SetProductQuantityChanges(QString());
        RefreshUnlessEditing();
        return;
    }
    // The delete's refresh reads the editor's record again.
    if (!ResolveUnsavedEdits())
        return;
    // Stock goes back per chunk of orders whose rows were deleted, never
    // for one that stayed.
    if (!EditModel().DeleteOrders(ids, choice == TOrderDeleteChoice::ReturnStock))
        ShowMessageError(QStringLiteral("Not every order could be deleted:\n")
            + EditModel().Errors().join(u'\n'));
    // Runs after a partial failure as well: the inspector may show an order that is gone, and the
    // list has to show which ones remain.
    Inspector().Clear();
    Refresh(false, false);
}

void TControllerOrderEntity::BeforeApplyChanges()
{
    // Resets the flag first, so that a single edit or a post made during the recalculation does
    // not inherit it from an earlier bulk edit.
    FBulkPosted = false;
    if (!MultiEditMode() || FPostMode)
        return;
    // The bulk row is read again once the post is through: its shipping
    // cost is taken now.
    FBulkShipping = Model().EditorFields().GetFieldValue(QStringLiteral("ShippingCost")).toDouble();
    // Remembers that there was something to post. AfterApplyChanges compares this with the state
    // after the post: changes before and none after mean that the post went through.
    FBulkPosted = Inspector().ModificationsDetected();
}

void TControllerOrderEntity::AfterApplyChanges()
{
    // Only after a bulk post that went through: a refused question or a
    // post that failed leaves the edits in the inspector.
    const bool posted = std::exchange(FBulkPosted, false) && !Inspector().ModificationsDetected();
    if (!posted || !MultiEditMode() || FPostMode)
        return;
    // Gets a list of its own, so the selection changes that the recalculation causes in the grid
    // do not alter the ids it works through.
    RecalculateSelected(GetSelectedIDList(), FBulkShipping);
}

void TControllerOrderEntity::RecalculateSelected(const QList<int>& AIds, double AShippingCost)
{
    // Marks the pass, so that the apply hooks do not take its posts for a new bulk edit and start
    // another pass.
    FPostMode = true;
    FLastBulkRecalculated = 0;
    TModelOrderEntity& model = Model();
    // Both are overwritten with 0 for the pass, so they are saved here for the scope exit to put
    // back.
    const int rowsPerPage = model.RowsPerPage();
    const int page = model.PageNumber();
    {
        // The list shows the selected orders alone meanwhile: its own
        // selection changes are not the user's.
        DisableRefresh();
        // Runs on every way out of the block, an exception included. It restores the id filter,
        // paging and edit mode before refreshing is allowed again, so no refresh can see the
        // temporary state, and it clears FPostMode last.
        const TScopeExit done([&] {
            model.FilterById().Clear();
            model.SetRowsPerPage(rowsPerPage);
            model.SetPageNumber(page);
            model.SetMultiEditMode(MultiEditMode());
            model.ResumeScrollMonitor();
            EnableRefresh();
            FPostMode = false;
        });
        model.SuspendScrollMonitor();
        // The orders are worked through one by one as single records; the scope exit gives the
        // model the controller's mode back.
        model.SetMultiEditMode(false);
        model.SetRowsPerPage(0);
        model.SetPageNumber(0);
        model.FilterById().Clear();
        // The filter must hold the ids before the refresh below, which reads the rows the loop
        // walks over.
        for (int id : AIds)
            model.FilterById().Add(id);
        model.Refresh();
        QList<int> failed;
        TTbQuery& rows = model.MainDataSet();
        const qsizetype count = rows.isOpen() ? rows.recordCount() : 0;
        // Records count from 1 here, unlike the row indexes elsewhere, which start at 0. The count
        // is read once before the loop, and an unopened dataset gives 0 and no pass.
        for (qsizetype rec = 1; rec <= count; ++rec) {
            model.MoveTo(rec);
            // The record is read again and its change settled before the totals are calculated, so
            // that the calculation works on this order and not on the one before it. GetPostInfo
            // comes last, as it has to include the new totals.
            model.RefreshCurrentRecord();
            model.SettleRecordChange();
            model.RecalculateTotals(AShippingCost);
            const TPostInfo post = model.GetPostInfo();
            // An order that fails is noted and the loop goes on; its id appears in one warning at
            // the end.
            if (!EditModel().PostChanges(post))
                failed.append(model.CurrentID());
            // Empties the inspector after each order, so that nothing of this one carries over to
            // the next.
            Inspector().Clear();
            // Counts the orders worked through, including those whose post failed.
            ++FLastBulkRecalculated;
        }
        if (!failed.isEmpty())
            ShowMessageWarning(
                QStringLiteral("The totals of orders %1 could not be recalculated:\n%2")
                    .arg(OldIdList(failed), EditModel().Errors().join(u'\n')));
    }
    // Outside the block on purpose: refreshing is enabled again and the filter and page are the
    // user's, so this brings back the list as it was.
    Refresh(false, false);
}

void TControllerOrderEntity::OnCustomSqlExecuted(const QString&, TCustomSqlExecuteResult AResult)
{
    // Other results leave the list alone, since only an executed statement can have changed the
    // orders.
    if (AResult == cserExec)
        RefreshWithDelay(500);
}

bool TControllerOrderEntity::GetCustomSqlParamValue(const QString& AParamName, QString& AValue)
{
    AValue.clear();
    ICustomSqlToolbarService* service = CustomSqlToolbarService();
    // With the service present its own comparison of names decides; without it the name has to
    // match exactly.
    if (!(service ? service->SameParamName(AParamName, kOrdersWindowSelectedParam)
                  : AParamName == kOrdersWindowSelectedParam))
        return false;
    QStringList ids;
    for (int id : GetSelectedIDList())
        ids.append(QString::number(id));
    AValue = ids.join(u',');
    // True means that the parameter is known, even when nothing is selected and the value is
    // empty. Orders 12 and 15 give "12,15".
    return true;
}

// --- window --------------------------------------------------------------------------------

TfmOrders::TfmOrders(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Orders"))
{
    setObjectName(QStringLiteral("fmOrders"));
    setWindowTitle(QStringLiteral("Orders"));
    dpOrders = AddDockPanel(QStringLiteral("dpOrders"), QStringLiteral("Orders"));
    dpEditor = AddDockPanel(
        QStringLiteral("dpEditor"), QStringLiteral("Edit Order(s)"), Qt::RightDockWidgetArea);
    dpFilter = AddDockPanel(QStringLiteral("dpFilter"), QStringLiteral("Filter"));
    dpTotal =
        AddDockPanel(QStringLiteral("dpTotal"), QStringLiteral("Totals"), Qt::RightDockWidgetArea);
    // Each panel needs a layout now, because CreateFilterFrame and CreateOrderTotalFrame add their
    // frame only to a parent that has one.
    for (QDockWidget* panel : {dpOrders, dpEditor, dpFilter, dpTotal}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    dksMain()->splitDockWidget(dpFilter, dpOrders, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditor, dpTotal, Qt::Vertical);
    dksMain()->resizeDocks({dpOrders, dpEditor}, {700, 500}, Qt::Horizontal);
    dksMain()->resizeDocks({dpFilter, dpOrders}, {170, 600}, Qt::Vertical);
    dksMain()->resizeDocks({dpEditor, dpTotal}, {560, 200}, Qt::Vertical);
    // The default for a new order opens the point of sale; it is called through the hidden acPOS
    // action, which checks the right first.
    FOnNewOrder = [this] { TfmPointOfSale::CreateNewOrder(Ui()); };
}

void TfmOrders::SetOnGoToProduct(TFrameOrderEdit::TGoToProduct AAction)
{
    // Kept in the window too, because the action can arrive before the controller exists;
    // CreateControllers then passes it on.
    FOnGoToProduct = std::move(AAction);
    if (FController)
        FController->SetOnGoToProductAction(FOnGoToProduct);
}

void TfmOrders::CreateControllers()
{
    // The order of the steps matters: panel and actions, then the controller that uses them, then
    // footer and grid setup, and the filter frame late because it starts the first read. An
    // exception is logged and leaves FController possibly null, which is why the other methods
    // test it.
    try {
        FPanel = OwnController(std::make_unique<TOldEntityPanel>(dpOrders->widget(),
            QStringLiteral("Orders"), QStringLiteral("Add New Order"),
            QList<TOldGridColumn>{{QStringLiteral("order_id"), QStringLiteral("Order ID"), 70},
                {QStringLiteral("customer_id"), QStringLiteral("Customer ID"), 80},
                {QStringLiteral("firstname"), QStringLiteral("Customer First Name")},
                {QStringLiteral("lastname"), QStringLiteral("Customer Last Name")},
                {QStringLiteral("email"), QStringLiteral("E-Mail")},
                {QStringLiteral("total"), QStringLiteral("Total"), 110},
                {QStringLiteral("order_status_id"), QStringLiteral("Order Status"), 110},
                {QStringLiteral("telephone"), QStringLiteral("Telephone")},
                {QStringLiteral("invoice_no"), QStringLiteral("Invoice Number"), 90},
                {QStringLiteral("ip"), QStringLiteral("IP"), 110},
                {QStringLiteral("fax"), QStringLiteral("Fax")},
                {QStringLiteral("payment_method"), QStringLiteral("Payment  Method")},
                {QStringLiteral("shipping_method"), QStringLiteral("Shipping Method")},
                {QStringLiteral("store_id"), QStringLiteral("Store"), 110},
                {QStringLiteral("store_url"), QStringLiteral("Store URL")},
                {QStringLiteral("currency_code"), QStringLiteral("Currency Code"), 90},
                {QStringLiteral("currency_value"), QStringLiteral("Currency Value"), 90},
                {QStringLiteral("currency_id"), QStringLiteral("Currency"), 110},
                {QStringLiteral("language_id"), QStringLiteral("Language"), 110},
                {QStringLiteral("date_added"), QStringLiteral("Date Added"), 140},
                {QStringLiteral("date_modified"), QStringLiteral("Date Modified"), 140},
                {QStringLiteral("ShippingCostWithCurrency"), QStringLiteral("Shipping Cost"),
                    110}}));
        TOldEntityPanel& panel = *FPanel;
        brOrdersBar = panel.Bar;
        brOrdersBar->setObjectName(QStringLiteral("brOrdersBar"));
        acRefresh = panel.RefreshAction;
        acNewOrder = panel.AddAction;
        acEditOrder = panel.EditAction;
        acDeleteOrder = panel.DeleteAction;
        acNewOrder->setObjectName(QStringLiteral("acNewOrder"));
        acNewOrder->setToolTip(QStringLiteral("Add New Order  (CTRL+N)"));
        acEditOrder->setObjectName(QStringLiteral("acEditOrder"));
        acDeleteOrder->setObjectName(QStringLiteral("acDeleteOrder"));
        acRefresh->setObjectName(QStringLiteral("acRefresh"));
        const std::pair<QAction*, const char*> icons[] = {{acRefresh, "si_refresh_blue_16_png"},
            {acNewOrder, "si_plus_green_16_png"}, {acEditOrder, "si_edit_16_png"},
            {acDeleteOrder, "si_cross_red_16_png"}};
        for (const auto& [action, icon] : icons)
            action->setIcon(SharedIcon(QString::fromLatin1(icon)));
        QToolBar* bar = brOrdersBar;
        bar->insertSeparator(acNewOrder);
        bar->insertSeparator(acDeleteOrder);
        const auto add = [this, bar](const QString& AName, const QString& ACaption,
                             const char* AIcon, bool AOnBar = true) {
            // The bar owns the action whether or not it is shown there.
            auto* action = new QAction(SharedIcon(QString::fromLatin1(AIcon)), ACaption, bar);
            action->setObjectName(AName);
            if (AOnBar)
                bar->addAction(action);
            return action;
        };
        bar->addSeparator();
        acEditCustomer = add(QStringLiteral("acEditCustomer"), QStringLiteral("Edit Customer"),
            "si_customer_entity_16_png");
        AddonsToolBarBSI = panel.AddAddonsMenu();
        bar->addSeparator();
        acInvoice =
            add(QStringLiteral("acInvoice"), QStringLiteral("Invoice"), "si_invoice_16_png");
        acInvoice->setToolTip(QStringLiteral("Print invoice for selected orders"));
        bsiReports = panel.AddReportsMenu();
        bsiCustomSql = new QMenu(
            GetStringConstant(QStringLiteral("cvCustomSQLs"), QStringLiteral("Custom SQLs")), bar);
        bsiCustomSql->menuAction()->setObjectName(QStringLiteral("bsiCustomSql"));
        bsiCustomSql->menuAction()->setIcon(SharedIcon(QStringLiteral("si_report_16_png")));
        // Hidden at first; the controller receives this menu further down, and only if the SQL
        // service exists.
        bsiCustomSql->menuAction()->setVisible(false);
        bar->addAction(bsiCustomSql->menuAction());
        // Lets a click on the button open the menu directly, as the menu's action has no command
        // of its own.
        if (auto* button =
                qobject_cast<QToolButton*>(bar->widgetForAction(bsiCustomSql->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
        acReceipt = add(
            QStringLiteral("acReceipt"), QStringLiteral("Receipt"), "si_receipt_options_16_png");
        bar->addSeparator();
        acShowHideTotals = add(QStringLiteral("acShowHideTotals"), QStringLiteral("Show Totals"),
            "si_order_total_16_png");
        acShowHideFilter = add(QStringLiteral("acShowHideFilter"), QStringLiteral("Show Filter"),
            "si_filter_list_16_png");
        // Started through "Add New Order"; never shown.
        acPOS = add(QStringLiteral("acPOS"), QStringLiteral("Point of Sale"), "si_POS_16_png");
        acPOS->setVisible(false);

        FController = OwnController(std::make_unique<TControllerOrderEntity>(this));
        FController->CreateController(panel.Info(this, dpEditor->widget()));
        lblFooter = new QLabel(panel.Limit);
        lblFooter->setObjectName(QStringLiteral("lblFooter"));
        lblFooter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panel.Limit->layout()->addWidget(lblFooter);
        // Has to be set before the filter frame is created, so that the first AfterRefresh finds
        // the label and can write the sum.
        FController->SetFooter(lblFooter);
        FController->SetupGrid();
        if (FOnGoToProduct)
            FController->SetOnGoToProductAction(FOnGoToProduct);

        // The keys of the list; a double click edits.
        TTbGridDBTableView* view = panel.View;
        const auto key = [view](QAction* AAction, const QKeySequence& AKeys) {
            AAction->setShortcut(AKeys);
            // The keys work only while the focus is in the list or its children. With a wider
            // context, Delete pressed in a text field of the editor would start deleting orders.
            AAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            view->addAction(AAction);
        };
        key(acNewOrder, QKeySequence(Qt::CTRL | Qt::Key_N));
        key(acEditOrder, QKeySequence(Qt::CTRL | Qt::Key_E));
        key(acRefresh, QKeySequence(Qt::CTRL | Qt::Key_R));
        key(acDeleteOrder, QKeySequence(Qt::Key_Delete));
        // A guarded pointer for the callbacks, above all for the one given to the add-on service,
        // which may be asked after the controller is gone.
        QPointer<TControllerOrderEntity> controller = FController;
        connect(view, &QAbstractItemView::doubleClicked, FController, [controller] {
            if (controller)
                controller->Edit();
        });
        connect(acRefresh, &QAction::triggered, FController, [this] { RefreshList(); });
        // Passes through acPOS, so the toolbar, the shortcut and the pop-up menu share one check
        // of the right and one handler.
        connect(acNewOrder, &QAction::triggered, FController, [this] { acPOS->trigger(); });
        connect(acPOS, &QAction::triggered, FController, [this] {
            if (AccessGranted(kOrderRight) && FOnNewOrder)
                FOnNewOrder();
        });
        connect(acInvoice, &QAction::triggered, FController, [controller] {
            if (controller)
                controller->ShowInvoice();
        });
        connect(acReceipt, &QAction::triggered, FController, [controller] {
            if (controller)
                controller->PrintReceipt();
        });
        connect(acEditCustomer, &QAction::triggered, FController, [controller] {
            if (controller)
                controller->EditCustomers();
        });
        // The pairs live for the loop only, so the lambda copies the dock pointer instead of
        // referring to the pair.
        for (const auto& [action, dock] :
            {std::pair{acShowHideFilter, dpFilter}, std::pair{acShowHideTotals, dpTotal}})
            connect(action, &QAction::triggered, this, [dock = dock] {
                dock->show();
                dock->raise();
                dock->widget()->setFocus();
            });
        // Connected before the first read, so the commands follow the selection from the start.
        connect(view, &TTbGridDBTableView::rowSelectionChanged, this, [this] { UpdateActions(); });

        // The pop-up menu of the list.
        pmOrders = new QMenu(view);
        pmOrders->setObjectName(QStringLiteral("pmOrders"));
        pmOrders->addAction(acRefresh);
        pmOrders->addSeparator();
        pmOrders->addActions({acNewOrder, acEditOrder, acEditCustomer});
        pmOrders->addSeparator();
        pmOrders->addAction(acDeleteOrder);
        pmOrders->addSeparator();
        pmOrders->addActions({acShowHideTotals, acShowHideFilter});
        pmOrders->addSeparator();
        pmOrders->addActions(
            {acInvoice, bsiReports->menuAction(), AddonsToolBarBSI->menuAction(), acPOS});
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& APos) {
            // The position of a scroll area's context menu is relative to its viewport; mapping it
            // from the view would shift the menu by the header.
            if (pmOrders)
                pmOrders->popup(view->viewport()->mapToGlobal(APos));
        });

        // The filter applies "Last 7 days", which reads the list.
        FController->CreateFilterFrame(dpFilter->widget());
        FController->CreateOrderTotalFrame(dpTotal->widget());
        // Without a report service the menu stays as it was made; the macro is the one that
        // PrintReceipt and ShowInvoice fill in.
        if (ReportService())
            FController->ReFillReportList(bsiReports, kOrdersWindowIdListMacro, crrOrdersRelation);
        if (ICustomSqlToolbarService* service = CustomSqlToolbarService()) {
            FController->SetCustomSqlMenu(bsiCustomSql);
            service->RegisterCustomSqlToolbar(csrOrders, FController);
        }
        // The orders' add-on commands (window kind 2) on their selection.
        if (IPluginToolbarService* addons = PluginToolbarService())
            addons->RegisterPluginToolbar(
                2, bar,
                [controller] { return controller && !controller->GetSelectedIDList().isEmpty(); },
                AddonsToolBarBSI);
        // Sets the first state by hand, since an empty list may cause no selection change.
        UpdateActions();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmOrders.CreateController"));
    }
}

void TfmOrders::UpdateActions()
{
    // The selection can change while the window is still being built, so both the controller and
    // the actions are tested.
    if (!FController || !acNewOrder)
        return;
    const bool right = AccessGranted(kOrderRight);
    const bool selected = !FController->GetSelectedIDList().isEmpty();
    acNewOrder->setEnabled(right);
    acPOS->setEnabled(right);
    acEditCustomer->setEnabled(right);
    acInvoice->setEnabled(selected && right);
    acReceipt->setEnabled(selected);
    acEditOrder->setEnabled(selected && right);
}

void TfmOrders::RefreshList()
{
    // RefreshAsked can turn the refresh down; the focus and selection then stay where they are.
    if (!FController || !FController->RefreshAsked(false, false))
        return;
    if (TTbGridDBTableView* view = FController->Info().GridView) {
        if (view->gridModel().rowCount() > 0) {
            view->SetFocusedRow(0);
            // Drops the former selection first, so that exactly the first row is selected and the
            // next command does not reach orders selected before.
            view->clearSelection();
            view->SelectFocusedRow();
        }
        // Follows the refresh, as the widths are fitted to the rows now loaded; it runs for an
        // empty list too.
        view->ApplyBestFit();
    }
}

void TfmOrders::showEvent(QShowEvent* AEvent)
{
    TfmSharedChild::showEvent(AEvent);
    if (!FController)
        return;
    TTbGridDBTableView* view = FController->Info().GridView;
    // Moves the focus to the first row whenever the window is shown, but leaves the row alone if
    // it has the focus already, which avoids a needless record change.
    if (view && view->gridModel().rowCount() > 0 && view->FocusedRow() != 0)
        view->SetFocusedRow(0);
}

TfmOrders* ShowOrders(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmOrders>(AUi);
}

namespace {

// The ribbon's "Orders": the window with the operation that opens a product.
class TOrdersActionRun : public IEntityActionRun {
public:
    explicit TOrdersActionRun(TUiServices& AUi) : FUi(AUi) { }
    void Execute(const TEntityActionRequest& ARequest) override
    {
        // The product action is set at every run, so a window that is already open gets the one of
        // the latest request.
        if (TfmOrders* window = ShowOrders(FUi))
            window->SetOnGoToProduct(ARequest.GoToProduct);
    }

private:
    TUiServices& FUi;
};

}  // namespace

void RegisterOrdersWindow(TUiServices& AUi)
{
    // The registered run and the tour step both keep a reference to AUi, which therefore has to
    // outlive them.
    RegisterEntityActionRun(QStringLiteral("acOrder"), std::make_shared<TOrdersActionRun>(AUi));
    AddScreenshotCommandStep(
        QStringLiteral("orders"), QStringLiteral("acOrder"), [&AUi](TfmMain&) -> QWidget* {
            TfmOrders* window = AUi.OpenWindow<TfmOrders>();
            if (!window || !window->Controller())
                return nullptr;
            // Every order of the shop, the first one in the editor on its lines.
            if (TFrameOrderFilter* filter = window->Controller()->FilterFrame()) {
                // The change of index runs ChoosePeriod, which unticks both date bounds; it does
                // not filter by itself, hence the Apply after it.
                filter->cbPeriod->setCurrentIndex(static_cast<int>(TOrderPeriod::FullPeriod));
                filter->Apply();
            }
            TTbGridDBTableView* view = window->Controller()->Info().GridView;
            if (view && view->gridModel().rowCount() > 0) {
                view->SetFocusedRow(0);
                view->SelectFocusedRow();
                // Settles the move to the first row now, so that the editor has that order before
                // its tab is chosen and the picture is taken.
                window->Controller()->ControllerModel()->SettleRecordChange();
            }
            window->dpFilter->show();
            window->dpTotal->show();
            if (TFrameOrderEdit* editor = window->Editor())
                if (editor->ProductsTab())
                    editor->PageControl()->setCurrentWidget(editor->ProductsTab());
            return nullptr;
        });
}

}  // namespace tb
