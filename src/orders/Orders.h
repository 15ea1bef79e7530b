#pragma once
// The orders window of the older generation: the shop's orders (those with
// a status) in a paged list with the amounts in each order's currency and
// the sum of the listed totals, the order editor beside it, a filter by
// period and status, the current order's total rows, and the commands of
// the list: a new order through the point of sale, deletion with or
// without giving the lines' stock back, the receipt and the invoice of the
// selected orders and the shop's order reports, a recalculation of every
// order of a bulk edit, and the stored SQLs and add-ons of the orders.
// The ribbon's "Orders" opens it (RegisterOrdersWindow).
// Thread: main thread.

#include "catalog/OldEntityPanel.h"
#include "orders/OrderEdit.h"
#include "shopmodel/OrderEditModel.h"
#include "shopmodel/OrderModel.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/ControllerServices.h"
#include "ui/SharedChild.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDockWidget;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace tb {

class TDataSetRowSource;
class TFormatLabel;
class TTbEditProperties;
class TTbGridDBTableView;

// The periods of the filter, in the order its list shows them.
enum class TOrderPeriod {
    FullPeriod,
    Today,
    Yesterday,
    ThisWeek,
    PreviousWeek,
    ThisMonth,
    PreviousMonth,
    Last3Months,
    Last6Months,
    Last30Days,
    Last7Days,
    ThisYear,
    PreviousYear,
    Custom
};
QStringList OrderPeriodNames();
// The first and last day of a period on the day AToday, both included
// (weeks start on Monday); none for "Full period" and "Custom", which
// leave the dates as they are. As the shop's owners know them, "This
// month" runs to tomorrow and the "Last n days" periods include day T - n.
std::optional<std::pair<QDate, QDate>> OrderPeriodDates(TOrderPeriod APeriod, const QDate& AToday);

// The "Filter" dock: period, dates, status, "Apply" and "Reset".
class TFrameOrderFilter : public QWidget {
public:
    // Applies "Last 7 days" at once (the list reloads).
    TFrameOrderFilter(QWidget* AParent, TModelOrderEntity& AModel);
    // The day the periods count from (today by default).
    void SetToday(std::function<QDate()> AToday) { FToday = std::move(AToday); }
    // Sets the dates (and their checks) of the period; nothing is applied.
    void ChoosePeriod(TOrderPeriod APeriod);
    void Apply();
    void Reset();
    // What Apply hands the model.
    TFilterData FilterData() const;

    QTabWidget* Tabs = nullptr;
    QComboBox* cbPeriod = nullptr;
    QCheckBox* cbStart = nullptr;
    QDateEdit* deStart = nullptr;
    QCheckBox* cbFinish = nullptr;
    QDateEdit* deFinish = nullptr;
    QComboBox* lcbStatus = nullptr;
    QCheckBox* cbIgnoreStatus = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnReset = nullptr;

private:
    void FillStatuses();

    TModelOrderEntity& FModel;
    std::function<QDate()> FToday;
};

// The "Totals" dock: the current order's total rows and "Recalculate".
class TFrameOrderTotal : public QWidget {
public:
    TFrameOrderTotal(QWidget* AParent, TModelOrderEntity& AModel);
    ~TFrameOrderTotal() override;
    TTbGridDBTableView* View() const { return FView; }
    QAction* acRecalculate() const { return FRecalculate; }

private:
    TModelOrderEntity& FModel;
    std::unique_ptr<TDataSetRowSource> FRows;
    TTbGridDBTableView* FView = nullptr;
    QAction* FRecalculate = nullptr;
};

// The paging bar with "Total Sales : " of the listed orders in the
// currency chosen beside it.
class TFrameLimitQueryOrders : public TFrameLimitQueryOC {
public:
    TFrameLimitQueryOrders(QWidget* AParent, std::function<void()> AOnChange);
    // The sum in the store's default currency.
    void SetTotalSales(double ATotalSales);
    double TotalSales() const { return FTotalSales; }
    QComboBox* CurrencyBox() const { return FCurrency; }
    QString TotalSalesText() const;

private:
    void Redraw();

    QComboBox* FCurrency = nullptr;
    QLabel* FLabel = nullptr;
    QString FTotalSalesCaption = QStringLiteral("Total Sales : ");
    double FTotalSales = 0;
    double FCurrencyValue = 1;
};

class TControllerOrderEntity
    : public TOldEntityController<TModelOrderEntity, TModelEditOrder, TFrameOrderEdit>,
      public ICustomSqlToolbar {
public:
    using TOldEntityController::TOldEntityController;
    ~TControllerOrderEntity() override;

    // The lookups and the currency texts of the list's columns; after
    // CreateController.
    void SetupGrid();
    TFrameOrderFilter* CreateFilterFrame(QWidget* AParent);
    TFrameOrderTotal* CreateOrderTotalFrame(QWidget* AParent);
    TFrameOrderFilter* FilterFrame() const { return FFilterFrame; }
    TFrameOrderTotal* OrderTotalFrame() const { return FOrderTotalFrame; }
    TFrameOrderEdit* GetEditor() const { return Frame(); }
    TFrameLimitQueryOrders* LimitQueryOrders() const
    {
        return static_cast<TFrameLimitQueryOrders*>(LimitQuery());
    }
    // The sum of the listed orders' totals, and the footer's text of it.
    double ListedTotal() const { return FListedTotal; }
    QString FooterText() const;
    void SetFooter(QLabel* AFooter) { FFooter = AFooter; }

    // The receipt of the selected orders ("Receipt_80" when the setting
    // "Receipt_Format" is 1, else "Receipt_58"); nothing without a selection.
    void PrintReceipt();
    // The "Invoice" of the selected orders, of every order without one.
    void ShowInvoice();
    void EditCustomers();
    void SetAdditionalInfo(double ATotalSales);
    void SetOnGoToProductAction(TFrameOrderEdit::TGoToProduct AAction);
    // The order's amount texts, as the list shows them.
    static QString TotalText(
        const QVariant& AValue, const QVariant& ACurrencyValue, const QString& ACurrencyCode);
    static QString ShippingText(const QVariant& AValue, const QString& ACurrencyCode);
    // How many orders the last bulk recalculation went through.
    int LastBulkRecalculated() const { return FLastBulkRecalculated; }

    void Delete() override;

    // ICustomSqlToolbar
    TTbBarManager* GetBar() const override { return nullptr; }
    QMenu* GetSubItem() const override { return FCustomSqlMenu; }
    void SetCustomSqlMenu(QMenu* AMenu) { FCustomSqlMenu = AMenu; }
    bool HasSelection() const override { return !GetSelectedIDList().isEmpty(); }
    void OnCustomSqlExecuted(const QString& ACustomSql, TCustomSqlExecuteResult AResult) override;
    bool GetCustomSqlParamValue(const QString& AParamName, QString& AValue) override;

protected:
    std::unique_ptr<TBaseModel> GetModelClass() override;
    std::unique_ptr<TFrameLimitQueryOC> CreateLimitQueryFrame(
        QWidget* AParent, std::function<void()> AOnChange) override;
    void AfterRefresh() override;
    void BeforeApplyChanges() override;
    void AfterApplyChanges() override;
    void EntityChanged(TEntityChanges& AEntityChanges) override;
    TEntityChanges GetEntityChanges() const override;
    QString GetDeleteConfirmationText() const override;
    QString GetItemCaption() const override;
    QString GetEditActionText() const override;
    QString GetDeleteActionText() const override;

private:
    struct TRowCurrency {
        QString Code;
        QVariant Value;
    };
    void RecalculateSelected(const QList<int>& AIds, double AShippingCost);
    const TTbEditProperties* AmountProperties(const QVariant& AKey, const QString& AField);

    bool FPostMode = false;
    bool FBulkPosted = false;
    double FBulkShipping = 0;
    int FLastBulkRecalculated = 0;
    double FListedTotal = 0;
    QPointer<TFrameOrderFilter> FFilterFrame;
    QPointer<TFrameOrderTotal> FOrderTotalFrame;
    QPointer<QLabel> FFooter;
    QPointer<QMenu> FCustomSqlMenu;
    // The currency of each listed order, by id, and the texts per currency.
    QHash<qint64, TRowCurrency> FRowCurrencies;
    std::map<QString, std::unique_ptr<TTbEditProperties>> FAmountProperties;
};

class TfmOrders : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmOrders(QWidget* AOwner = nullptr);

    TControllerOrderEntity* Controller() const { return FController; }
    TFrameOrderEdit* Editor() const { return FController ? FController->GetEditor() : nullptr; }
    void SetOnGoToProduct(TFrameOrderEdit::TGoToProduct AAction);
    // What "Add New Order" and "Point of Sale" run (the point of sale, modal,
    // by default).
    void SetOnNewOrder(std::function<void()> AOnNewOrder) { FOnNewOrder = std::move(AOnNewOrder); }

    QDockWidget* dpOrders = nullptr;
    QDockWidget* dpEditor = nullptr;
    QDockWidget* dpFilter = nullptr;
    QDockWidget* dpTotal = nullptr;
    QPointer<QToolBar> brOrdersBar;
    QPointer<QMenu> pmOrders;
    QPointer<QMenu> bsiReports;
    QPointer<QMenu> bsiCustomSql;
    QPointer<QMenu> AddonsToolBarBSI;
    QPointer<QLabel> lblFooter;
    QAction* acEditOrder = nullptr;
    QAction* acDeleteOrder = nullptr;
    QAction* acNewOrder = nullptr;
    QAction* acPOS = nullptr;
    QAction* acInvoice = nullptr;
    QAction* acReceipt = nullptr;
    QAction* acEditCustomer = nullptr;
    QAction* acRefresh = nullptr;
    QAction* acShowHideFilter = nullptr;
    QAction* acShowHideTotals = nullptr;

protected:
    void CreateControllers() override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void UpdateActions();
    void RefreshList();

    QPointer<TOldEntityPanel> FPanel;
    QPointer<TControllerOrderEntity> FController;
    TFrameOrderEdit::TGoToProduct FOnGoToProduct;
    std::function<void()> FOnNewOrder;
};

TfmOrders* ShowOrders(TUiServices& AUi);
// The ribbon's "Orders" (with the go-to-product operation it hands the
// window) and the window's screenshot-tour step.
void RegisterOrdersWindow(TUiServices& AUi);

}  // namespace tb
