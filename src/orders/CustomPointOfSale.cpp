/*
 * Drives the window in which a cashier puts an order together and creates it. Actions, keys and
 * scanned barcodes end in the same few methods: searches fill a popup, the choice goes to
 * AddProduct or LoadCustomer, line edits go through LineCellEdited and ReCalcOrderPrices, and
 * TryCreateOrder checks customer, addresses and lines before it calls CreateOrder. The handlers of
 * the pickers and the grid return early while Updating() holds, so code can fill controls without
 * setting off edits. FormCreate must run after construction because it reads settings into the
 * finished controls.
 */
#include "orders/CustomPointOfSale.h"

#include "app/ConnectionSplash.h"
#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "app/UserActionLog.h"
#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "orders/CashChange.h"
#include "platform/widgets/KqWizardHeader.h"
#include "settings/IniFile.h"
#include "settings/ManagerSettings.h"
#include "ui/BarcodeScanner.h"
#include "ui/ControllerServices.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kPosSettingsFile = QStringLiteral("pos_settings.ini");
// Holds the checked search fields as the text shown in FFieldsLabel; closeEvent writes it.
const QString kPosFieldsListSetting = QStringLiteral("POS_SearchFieldsList");

QString PosText(const char* AName, const char* ADefault)
{
    return GetStringConstant(QString::fromLatin1(AName), QString::fromLatin1(ADefault));
}

QString RequiredDataText()
{
    return GetStringConstant(QStringLiteral("cvRequiredData"), QStringLiteral("Required data"));
}

QString PleaseEnterRequiredValueText()
{
    return SharedCV(QStringLiteral("cvPleaseEnterRequiredValue"),
        QStringLiteral("Please enter required value"));
}

// "%.2n": two decimals with thousands separators.
QString PosMoney(double AValue)
{
    return QLocale().toString(AValue, 'f', 2).trimmed();
}

bool IsEnterKey(int AKey)
{
    return AKey == Qt::Key_Return || AKey == Qt::Key_Enter;
}

}  // namespace

// The line grid. Enter on a row (no cell open) opens the quantity; a cell
// committed with Enter tells the window, which opens the next price.
class TPosLineGrid : public QTableWidget {
public:
    explicit TPosLineGrid(TfmCustomPointOfSale& AForm, QWidget* AParent)
        : QTableWidget(AParent), FForm(AForm)
    {
    }
    // The cell whose editor was closed with Enter (-1: none pending).
    int CommittedRow = -1;
    int CommittedColumn = -1;
    // HandleGridKey asks this to leave the keys alone while a cell editor is open; state() is
    // protected in the view, hence this access.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void closeEditor(QWidget* AEditor, QAbstractItemDelegate::EndEditHint AHint) override
    {
        // Taken before the base call, which may move the current cell for some hints.
        const QModelIndex index = currentIndex();
        QTableWidget::closeEditor(AEditor, AHint);
        // Qt's delegates send this hint for Enter. Tab, Esc and a lost focus come with other hints
        // and do not continue the chain of cells.
        if (AHint == QAbstractItemDelegate::SubmitModelCache && index.isValid()) {
            CommittedRow = index.row();
            CommittedColumn = index.column();
            // After the grid's own key handling: the committed value is in
            // the line by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The pair is copied and emptied before the call, because CellCommitted opens
                    // the next editor, whose own closing fills it again. A second queued call that
                    // finds -1 does nothing.
                    const int row = CommittedRow;
                    const int column = CommittedColumn;
                    CommittedRow = CommittedColumn = -1;
                    if (row >= 0)
                        FForm.CellCommitted(row, column);
                },
                Qt::QueuedConnection);
        }
    }

private:
    TfmCustomPointOfSale& FForm;
};

// Builds the controls only. Settings, customer and order number come later, in FormCreate and at
// the first show.
TfmCustomPointOfSale::TfmCustomPointOfSale(TUiServices& AUi, QWidget* AOwner)
    : TfmBaseWizard(AOwner), FUi(AUi), Fci(GetConnectionInfo(AOwner))
{
    setObjectName(QStringLiteral("fmCustomPointOfSale"));
    setWindowTitle(QStringLiteral("Point of Sale"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1180, 760);
    // The user works with the toolbar and the keys.
    for (QPushButton* button : {bbNext(), bbBack(), bbCancel(), bbHelp()})
        button->hide();
    if (QWidget* bottom = findChild<QWidget*>(QStringLiteral("pnlBottom")))
        bottom->hide();
    // The actions come first: the sale page puts several of them on its buttons and on the grid.
    // Their handlers reach controls built later, which works because they run only when triggered.
    BuildActions();
    BuildSalePage();
    BuildFinishPage();
    // Two pages are no steps to show.
    for (QLabel* point : ProgressPoints())
        point->hide();
    // PageChanged can run twice for one switch; it only sets visibility and shortcuts from the
    // current page, so a repeat changes nothing.
    OnPageChanged = [this](QWidget*) { PageChanged(); };
    connect(pcWizardMain(), &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    // The hint panel follows the focus, including moves made by code.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateHintPanel(); });
}

// The shop variant saves the settings file in its destructor, where its
// own keys are still there.
TfmCustomPointOfSale::~TfmCustomPointOfSale()
{
    // The focus moves while the widgets go.
    disconnect(qApp, nullptr, this, nullptr);
}

QString TfmCustomPointOfSale::StartingText()
{
    return SharedCV(QStringLiteral("cvPOS_Create"), QStringLiteral("Creating Point of Sale..."));
}

QTableWidget* TfmCustomPointOfSale::LineGrid() const
{
    return FLines;
}

// --- building ----------------------------------------------------------------------------

void TfmCustomPointOfSale::BuildActions()
{
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("tbPointOfSale"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Position 1 places the toolbar right below the first item of the wizard's layout.
    if (auto* root = qobject_cast<QVBoxLayout*>(layout()))
        root->insertWidget(1, FToolBar);
    // The action is added to the form as well as to the toolbar, so its shortcut also works when
    // it has no button.
    const auto make = [this](const QString& AName, const QString& ACaption, bool AOnBar = true) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(AName);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        if (AOnBar)
            FToolBar->addAction(action);
        return action;
    };
    // A doubled ampersand shows as one; a single one marks the access key.
    FAcCashChange = make(QStringLiteral("acCashChange"), QStringLiteral("Cash && Change (F9)"));
    connect(FAcCashChange, &QAction::triggered, this,
        [this] { TfmCashChange::ShowCashAndChange(FOrderTotalValue, this); });
    FAcSearchProduct =
        make(QStringLiteral("acSearchProduct"), QStringLiteral("&Search Product (F10)"));
    connect(FAcSearchProduct, &QAction::triggered, this, [this] {
        // Disabled until AddProduct returns, so F10 cannot start a second one from within it; the
        // scope guard restores it on an exception too.
        FAcSearchProduct->setEnabled(false);
        const TScopeExit enable([this] { FAcSearchProduct->setEnabled(true); });
        AddProduct(false);
    });
    FToolBar->addSeparator();
    FAcCreateStay = make(QStringLiteral("acCreateStay"), QStringLiteral("Create && Stay (F7)"));
    connect(FAcCreateStay, &QAction::triggered, this, [this] { CreateAndStay(); });
    FAcCreateExit = make(QStringLiteral("acCreateExit"), QStringLiteral("Create && Exit (F11)"));
    connect(FAcCreateExit, &QAction::triggered, this, [this] { CreateAndExit(); });
    FAcCreatePrint =
        make(QStringLiteral("acCreatePrint"), QStringLiteral("Create && &Print (F12)"));
    connect(FAcCreatePrint, &QAction::triggered, this, [this] { CreateAndPrint(); });
    FToolBar->addSeparator();
    FAcSavePdf = make(QStringLiteral("acSavePDF"), QStringLiteral("&Save as PDF (F5)"));
    connect(FAcSavePdf, &QAction::triggered, this, [this] { SavePdf(); });
    FAcPrint = make(QStringLiteral("acPrint"), QStringLiteral("&Print (F6)"));
    connect(FAcPrint, &QAction::triggered, this, [this] { PrintInvoice(); });
    FAcCreateNew =
        make(QStringLiteral("acCreateNewOrder"), QStringLiteral("Create &New Order (F7)"));
    connect(FAcCreateNew, &QAction::triggered, this, [this] { CreateNewOrder(); });
    FToolBar->addSeparator();
    FAcRightPane = make(QStringLiteral("acRightPane"), QStringLiteral("Right Pane"));
    FAcRightPane->setCheckable(true);
    // Checked before the signal is connected: ShowRightPane would otherwise use FRightPane before
    // BuildRightPane has created it.
    FAcRightPane->setChecked(true);
    FAcRightPane->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    connect(FAcRightPane, &QAction::toggled, this, [this](bool AOn) { ShowRightPane(AOn); });
    FAcScannerSettings =
        make(QStringLiteral("acScannerSettings"), QStringLiteral("Scanner Settings"));
    FAcScannerSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(FAcScannerSettings, &QAction::triggered, this, [] {
        if (const auto services = CommonUtilsMethods())
            services->ShowScannerSettingsTab();
    });
    FAcReceiptOptions =
        make(QStringLiteral("acReceiptOptions"), QStringLiteral("Receipt Options"), false);
    connect(FAcReceiptOptions, &QAction::triggered, this, [] {
        if (const auto services = CommonUtilsMethods())
            services->ShowPreferencesTab(12);
    });
    FToolBar->addSeparator();
    FAcExit = make(QStringLiteral("acExit"), QStringLiteral("Exit (Esc)"));
    connect(FAcExit, &QAction::triggered, this, [this] { reject(); });

    FAcNewCustomer =
        make(QStringLiteral("acNewCustomer"), QStringLiteral("New Customer (Ctrl+F3)"), false);
    FAcNewCustomer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    connect(FAcNewCustomer, &QAction::triggered, this, [this] {
        // Exceptions must not pass through Qt's event loop, so they end here in the log.
        try {
            CreateNewCustomer();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmPointOfSale.CreateNewCustomer"));
        }
    });
    // F7 reaches it from the customer pane (see the file comment).
    FAcAddAddress = make(QStringLiteral("acAddAddress"), QStringLiteral("Add address"), false);
    FAcAddAddress->setToolTip(QStringLiteral("Add address (F7)"));
    // Enabled by UpdateCustomerInfo and ReadSettingsFromIni once a customer is loaded. trigger()
    // on a disabled action does nothing, which also covers F7.
    FAcAddAddress->setEnabled(false);
    connect(FAcAddAddress, &QAction::triggered, this, [this] {
        if (FUserID > 0)
            AddCustomerAddress();
    });
    FAcRemove = make(QStringLiteral("acRemove"), QStringLiteral("Remove"), false);
    // Bound to the focused widget, so Delete still erases characters in text fields and in an open
    // cell editor. The key itself is set in BuildSalePage, where the action is added to the grid.
    FAcRemove->setShortcutContext(Qt::WidgetShortcut);
    connect(FAcRemove, &QAction::triggered, this, [this] { RemoveSelectedLines(); });
    FAcIncQuantity = make(QStringLiteral("acIncQuantity"), QStringLiteral("+"), false);
    connect(FAcIncQuantity, &QAction::triggered, this, [this] { ChangeQuantity(true); });
    FAcDecQuantity = make(QStringLiteral("acDecQuantity"), QStringLiteral("-"), false);
    connect(FAcDecQuantity, &QAction::triggered, this, [this] { ChangeQuantity(false); });
    FAcShowDisabled = make(
        QStringLiteral("aSearchProdShowDisabled"), QStringLiteral("Show disabled products"), false);
    FAcShowDisabled->setCheckable(true);
    // Set before connecting, since the handler reads FSearch, which does not exist yet.
    FAcShowDisabled->setChecked(true);
    // A change repeats the current search at once. With an empty search box nothing runs, which
    // also keeps the loading of the settings from opening the popup.
    connect(FAcShowDisabled, &QAction::toggled, this, [this] {
        if (!FSearch->text().trimmed().isEmpty())
            RunProductSearch();
    });
    // The scanner button drops down the receipt options where that page exists.
    if (const auto services = CommonUtilsMethods()) {
        if (services->IsPreferencesTabExist(12)) {
            auto* menu = new QMenu(this);
            menu->addAction(FAcReceiptOptions);
            FAcScannerSettings->setMenu(menu);
            // With this mode the arrow opens the menu and the button itself still triggers the
            // scanner settings.
            if (auto* button =
                    qobject_cast<QToolButton*>(FToolBar->widgetForAction(FAcScannerSettings)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

// Reuses the wizard's first page as the sale page. It relies on the actions from BuildActions and
// builds the right pane last, into the same splitter.
void TfmCustomPointOfSale::BuildSalePage()
{
    QWidget* page = tsWelcome();
    QLayout* pageLayout = page->layout();
    // Deleting a layout item does not delete its widget. The old widgets are only hidden and stay
    // children of the page, so pointers to them remain valid.
    while (QLayoutItem* item = pageLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->hide();
        delete item;
    }
    pageLayout->setContentsMargins(4, 4, 4, 4);
    auto* splitter = new QSplitter(Qt::Horizontal, page);
    splitter->setObjectName(QStringLiteral("splSale"));
    pageLayout->addWidget(splitter);

    auto* left = new QWidget(splitter);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);

    // The search row.
    auto* searchRow = new QHBoxLayout;
    FSearch = new QLineEdit(left);
    FSearch->setObjectName(QStringLiteral("SearchPE"));
    FSearch->setPlaceholderText(QStringLiteral("Search product"));
    FSearch->setToolTip(QStringLiteral("Type product details and press Enter or scan barcode.\r\n"
                                       "Press Ctrl+Enter combination to select ordered product."));
    QFont big = FSearch->font();
    big.setPointSize(big.pointSize() + 4);
    FSearch->setFont(big);
    // The filter lets eventFilter see Enter, the arrows and the function keys before the box does.
    FSearch->installEventFilter(this);
    searchRow->addWidget(FSearch, 1);
    FFieldsButton = new QToolButton(left);
    FFieldsButton->setObjectName(QStringLiteral("btnFieldsList"));
    FFieldsButton->setCheckable(true);
    FFieldsButton->setText(QStringLiteral("Fields (F2)"));
    // List and label take turns: the open list shows the check boxes, the closed one leaves the
    // names of the checked fields.
    connect(FFieldsButton, &QToolButton::toggled, this, [this](bool AOn) {
        FFieldsList->setVisible(AOn);
        FFieldsLabel->setVisible(!AOn);
    });
    searchRow->addWidget(FFieldsButton);
    auto* showDisabled = new QToolButton(left);
    showDisabled->setObjectName(QStringLiteral("btnSearchProdShowDisabled"));
    showDisabled->setDefaultAction(FAcShowDisabled);
    searchRow->addWidget(showDisabled);
    FFieldsLabel = new QLabel(left);
    FFieldsLabel->setObjectName(QStringLiteral("lblFieldsList"));
    searchRow->addWidget(FFieldsLabel);
    column->addLayout(searchRow);
    FFieldsList = new QListWidget(left);
    FFieldsList->setObjectName(QStringLiteral("FieldsListCCB"));
    FFieldsList->setFlow(QListView::LeftToRight);
    FFieldsList->setMaximumHeight(34);
    FFieldsList->installEventFilter(this);
    FFieldsList->hide();
    // Rebuilds the label from all items, so with fields A and C checked it reads A, C. closeEvent
    // stores this text as the setting.
    connect(FFieldsList, &QListWidget::itemChanged, this, [this] {
        QStringList checked;
        for (int i = 0; i < FFieldsList->count(); ++i)
            if (FFieldsList->item(i)->checkState() == Qt::Checked)
                checked << FFieldsList->item(i)->text();
        FFieldsLabel->setText(checked.join(QStringLiteral(", ")));
    });
    column->addWidget(FFieldsList);

    // The results popup of the search box.
    FSearchResults = new QTableWidget(this);
    FSearchResults->setObjectName(QStringLiteral("qSearch"));
    // A popup window closes on a click outside it and receives the keys itself, which is why it
    // needs its own event filter.
    FSearchResults->setWindowFlags(Qt::Popup);
    FSearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    FSearchResults->setSelectionMode(QAbstractItemView::SingleSelection);
    FSearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSearchResults->verticalHeader()->hide();
    FSearchResults->installEventFilter(this);
    // Leads to the same method as Enter in HandlePopupKey.
    connect(FSearchResults, &QTableWidget::cellDoubleClicked, this,
        [this] { AddFocusedSearchResult(); });

    // The lines.
    FLines = new TPosLineGrid(*this, left);
    FLines->setObjectName(QStringLiteral("gtvOrderedProducts"));
    FLines->setColumnCount(lcColumnCount);
    FLines->setHorizontalHeaderLabels({QStringLiteral("Image"), QStringLiteral("Product Info"),
        QStringLiteral("Quantity"), QStringLiteral("Price (Tax Excl.)"),
        QStringLiteral("Price (Tax Incl.)"), QStringLiteral("Total")});
    FLines->horizontalHeader()->setSectionResizeMode(lcProductInfo, QHeaderView::Stretch);
    // The lines show no pictures: the column keeps its place only.
    FLines->setColumnHidden(lcImage, true);
    for (int c : {lcQuantity, lcPrice, lcPriceInclTax, lcTotal})
        FLines->setColumnWidth(c, 120);
    FLines->verticalHeader()->hide();
    FLines->verticalHeader()->setDefaultSectionSize(44);
    FLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Enter is not among the triggers; HandleGridKey opens the editor itself so that it can pick
    // the quantity cell.
    FLines->setEditTriggers(QAbstractItemView::DoubleClicked);
    FLines->setWordWrap(true);
    FLines->setToolTip(QStringLiteral("Use + and - keys to change quantity. \r\n"
                                      "Press Enter key to edit quantity manually. \r\n"
                                      "Press Enter key again to edit price manually."));
    FLines->installEventFilter(this);
    FLines->addAction(FAcRemove);
    FAcRemove->setShortcut(QKeySequence(Qt::Key_Delete));
    // The signal also fires when code writes a cell. Updating() tells those writes from the user's
    // edits; without the test, filling the grid would come back as edits.
    connect(FLines, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* AItem) {
        if (Updating() || !AItem)
            return;
        try {
            LineCellEdited(AItem->row(), AItem->column(), AItem->text());
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmCustomPointOfSale.LineCellEdited"));
        }
    });
    // Moves within the same row are ignored; only a change of row calls FocusedLineChanged.
    connect(
        FLines, &QTableWidget::currentCellChanged, this, [this](int ARow, int, int APrevRow, int) {
            if (ARow != APrevRow && !Updating())
                FocusedLineChanged(ARow);
        });
    // A child of the grid, laid over its rows; SetTotals shows and hides it. Mouse events pass
    // through it to the grid.
    FEmptyLines = new QLabel(QStringLiteral("<There are no products in this order>"), FLines);
    FEmptyLines->setObjectName(QStringLiteral("lblEmptyLines"));
    FEmptyLines->setAlignment(Qt::AlignCenter);
    FEmptyLines->setAttribute(Qt::WA_TransparentForMouseEvents);
    FEmptyLines->setGeometry(0, 40, 600, 40);
    column->addWidget(FLines, 1);

    FOptionsGroup = new QGroupBox(QStringLiteral("Choose Option(s)"), left);
    FOptionsGroup->setObjectName(QStringLiteral("gbOptions"));
    FOptionsLayout = new QVBoxLayout(FOptionsGroup);
    FOptionsGroup->hide();
    column->addWidget(FOptionsGroup);

    // The totals.
    auto* totals = new QGridLayout;
    // Makes one row of the totals and returns the value label, which SetTotals later fills.
    const auto total = [&](int ARow, const QString& ACaption, const QString& AName, bool ABig) {
        auto* caption = new QLabel(ACaption, left);
        auto* value = new QLabel(PosMoney(0), left);
        value->setObjectName(AName);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (ABig) {
            QFont f = value->font();
            f.setPointSize(f.pointSize() + 6);
            f.setBold(true);
            value->setFont(f);
            caption->setFont(f);
        }
        totals->addWidget(caption, ARow, 0);
        totals->addWidget(value, ARow, 1);
        return value;
    };
    FProdTotal =
        total(0, QStringLiteral("Products (Tax Excl.):"), QStringLiteral("lblProdTotal"), false);
    FProdTotalWithTax = total(
        1, QStringLiteral("Products (Tax Incl.):"), QStringLiteral("lblProdTotalWithTax"), false);
    FShippingWithTax =
        total(2, QStringLiteral("Shipping:"), QStringLiteral("lblShippingWithTax"), false);
    FOrderTotal = total(3, QStringLiteral("Total:"), QStringLiteral("lblOrderTotal"), true);
    totals->setColumnStretch(0, 1);
    FHintPanel = new QLabel(left);
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    FHintPanel->setWordWrap(true);
    FHintPanel->setTextFormat(Qt::RichText);
    // A label paints its own background colour only with this set; without it the palette below
    // would have no visible effect.
    FHintPanel->setAutoFillBackground(true);
    QPalette pale = FHintPanel->palette();
    pale.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    FHintPanel->setPalette(pale);
    FHintPanel->setMargin(6);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FHintPanel, 1);
    bottom->addLayout(totals, 1);
    column->addLayout(bottom);

    BuildRightPane(splitter);
    // Extra width is shared three to one between the lines and the right pane.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
}

// Builds the customer, address, delivery and comment controls. The handlers of the pickers, the
// shipping cost and the comment test Updating() first, so code can set these controls quietly
// under an update guard.
void TfmCustomPointOfSale::BuildRightPane(QWidget* AParent)
{
    FRightPane = new QWidget(AParent);
    FRightPane->setObjectName(QStringLiteral("pnlRight"));
    FRightPane->setMinimumWidth(300);
    auto* column = new QVBoxLayout(FRightPane);
    column->setContentsMargins(4, 0, 0, 0);

    column->addWidget(new QLabel(QStringLiteral("Customer :"), FRightPane));
    auto* customerRow = new QHBoxLayout;
    FCustomer = new QLineEdit(FRightPane);
    FCustomer->setObjectName(QStringLiteral("CustomerPE"));
    FCustomer->setPlaceholderText(QStringLiteral("Search customer"));
    FCustomer->setToolTip(QStringLiteral("Type customer name and press Enter. \r\n"
                                         "Press F3 twice to select address. \r\n"
                                         "Press F7 to add address."));
    FCustomer->installEventFilter(this);
    customerRow->addWidget(FCustomer, 1);
    auto* newCustomer = new QToolButton(FRightPane);
    newCustomer->setDefaultAction(FAcNewCustomer);
    newCustomer->setText(QStringLiteral("New"));
    customerRow->addWidget(newCustomer);
    auto* addAddress = new QToolButton(FRightPane);
    addAddress->setObjectName(QStringLiteral("btnAddAddress"));
    addAddress->setDefaultAction(FAcAddAddress);
    customerRow->addWidget(addAddress);
    column->addLayout(customerRow);
    FCustomerResults = new QListWidget(this);
    FCustomerResults->setObjectName(QStringLiteral("qCustSearch"));
    FCustomerResults->setWindowFlags(Qt::Popup);
    FCustomerResults->installEventFilter(this);
    connect(FCustomerResults, &QListWidget::itemDoubleClicked, this,
        [this] { ChooseFocusedCustomer(); });

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(QStringLiteral("Customer Group :"), FRightPane));
    FCustGroupLabel = new QLabel(QStringLiteral("None"), FRightPane);
    FCustGroupLabel->setObjectName(QStringLiteral("lblCustGroup"));
    groupRow->addWidget(FCustGroupLabel, 1);
    column->addLayout(groupRow);

    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(QStringLiteral("Address :"), FRightPane));
    FAddressButton = new QToolButton(FRightPane);
    FAddressButton->setObjectName(QStringLiteral("btnAddress"));
    FAddressButton->setCheckable(true);
    FAddressButton->setText(QStringLiteral("Change (F3)"));
    addressRow->addStretch(1);
    addressRow->addWidget(FAddressButton);
    column->addLayout(addressRow);
    FShippingAddressLabel = new QLabel(FRightPane);
    FShippingAddressLabel->setObjectName(QStringLiteral("lblShippingAddress"));
    FShippingAddressLabel->setWordWrap(true);
    column->addWidget(FShippingAddressLabel);
    FAddressPickers = new QWidget(FRightPane);
    auto* pickers = new QFormLayout(FAddressPickers);
    pickers->setContentsMargins(0, 0, 0, 0);
    FShipAddress = new QComboBox(FAddressPickers);
    FShipAddress->setObjectName(QStringLiteral("ShipAddressExtLCB"));
    FBillAddress = new QComboBox(FAddressPickers);
    FBillAddress->setObjectName(QStringLiteral("BillAddressExtLCB"));
    pickers->addRow(QStringLiteral("Shipping address *"), FShipAddress);
    pickers->addRow(QStringLiteral("Billing address *"), FBillAddress);
    FAddressPickers->hide();
    column->addWidget(FAddressPickers);
    // The button is the switch for the address pickers: code that wants them open or closed sets
    // its checked state.
    connect(FAddressButton, &QToolButton::toggled, FAddressPickers, &QWidget::setVisible);
    connect(FShipAddress, &QComboBox::currentIndexChanged, this, [this] {
        if (Updating())
            return;
        // The label is read after the handler, so it shows the text for the new address.
        ShippingAddressChanged();
        FShippingAddressLabel->setText(GetShippingAddressText());
    });
    connect(FBillAddress, &QComboBox::currentIndexChanged, this, [this] {
        if (!Updating())
            BillingAddressChanged();
    });

    auto* deliveryRow = new QHBoxLayout;
    deliveryRow->addWidget(new QLabel(QStringLiteral("Delivery and payment :"), FRightPane));
    FDeliveryButton = new QToolButton(FRightPane);
    FDeliveryButton->setObjectName(QStringLiteral("btnDeliveryPayment"));
    FDeliveryButton->setCheckable(true);
    FDeliveryButton->setText(QStringLiteral("Change (F4)"));
    deliveryRow->addStretch(1);
    deliveryRow->addWidget(FDeliveryButton);
    column->addLayout(deliveryRow);
    auto* methods = new QFormLayout;
    FShippingMethod = new QComboBox(FRightPane);
    FShippingMethod->setObjectName(QStringLiteral("ShippingMethodLCB"));
    FPaymentMethod = new QComboBox(FRightPane);
    FPaymentMethod->setObjectName(QStringLiteral("PaymentMethodLCB"));
    FOrderStatus = new QComboBox(FRightPane);
    FOrderStatus->setObjectName(QStringLiteral("OrderStatusLCB"));
    FDeliveryLabel = new QLabel(FRightPane);
    FDeliveryLabel->setObjectName(QStringLiteral("lblDeliveryMethod"));
    FPaymentLabel = new QLabel(FRightPane);
    FPaymentLabel->setObjectName(QStringLiteral("lblPaymentMethod"));
    FStatusLabel = new QLabel(FRightPane);
    FStatusLabel->setObjectName(QStringLiteral("lblOrderStatus"));
    // Puts picker and label into the same cell; SetDeliveryPaymentEditMode shows one of the two,
    // so the row keeps its place.
    const auto pickerRow = [&](const QString& ACaption, QComboBox* APicker, QLabel* ALabel) {
        auto* cell = new QWidget(FRightPane);
        auto* box = new QHBoxLayout(cell);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(APicker, 1);
        box->addWidget(ALabel, 1);
        methods->addRow(ACaption, cell);
    };
    pickerRow(QStringLiteral("Delivery :"), FShippingMethod, FDeliveryLabel);
    pickerRow(QStringLiteral("Payment :"), FPaymentMethod, FPaymentLabel);
    pickerRow(QStringLiteral("Status :"), FOrderStatus, FStatusLabel);
    FShippingCost = new QDoubleSpinBox(FRightPane);
    FShippingCost->setObjectName(QStringLiteral("ShippingCostCE"));
    // The range lets negative input in; the handler below turns it into 0.
    FShippingCost->setRange(-1e9, 1e9);
    FShippingCost->setDecimals(2);
    FShippingCost->setToolTip(QStringLiteral("You may set shipping cost manually"));
    auto* costCell = new QWidget(FRightPane);
    auto* costBox = new QHBoxLayout(costCell);
    costBox->setContentsMargins(0, 0, 0, 0);
    costBox->addWidget(FShippingCost, 1);
    auto* reset = new QToolButton(costCell);
    reset->setObjectName(QStringLiteral("btnResetShippingCost"));
    reset->setText(QStringLiteral("Reset"));
    reset->setToolTip(QStringLiteral("Reset shipping cost"));
    costBox->addWidget(reset);
    methods->addRow(QStringLiteral("Shipping cost :"), costCell);
    column->addLayout(methods);
    connect(FDeliveryButton, &QToolButton::toggled, this,
        [this](bool AOn) { SetDeliveryPaymentEditMode(AOn); });
    connect(FShippingMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (Updating())
            return;
        ShippingMethodChanged();
        RefreshPickerLabels();
    });
    connect(FPaymentMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (Updating())
            return;
        PaymentMethodChanged();
        RefreshPickerLabels();
    });
    connect(FOrderStatus, &QComboBox::currentIndexChanged, this, [this] {
        if (Updating())
            return;
        OrderStatusChanged();
        RefreshPickerLabels();
    });
    connect(FShippingCost, &QDoubleSpinBox::valueChanged, this, [this](double AValue) {
        if (Updating())
            return;
        // Setting 0 fires the signal again, so for an entry of -5 this call ends without effect
        // and a nested one reports 0 to ShippingCostEdited.
        if (AValue < 0) {
            FShippingCost->setValue(0);
            return;
        }
        ShippingCostEdited(AValue);
    });
    connect(reset, &QToolButton::clicked, this, [this] {
        // Repeats what a change of the shipping method does and then recalculates the prices.
        ShippingMethodChanged();
        ReCalcOrderPrices();
    });
    // These controls need the filter for the form's function keys and for Enter, which steps to
    // the next picker.
    for (QWidget* picker : {static_cast<QWidget*>(FShipAddress),
             static_cast<QWidget*>(FBillAddress), static_cast<QWidget*>(FShippingMethod),
             static_cast<QWidget*>(FPaymentMethod), static_cast<QWidget*>(FOrderStatus)})
        picker->installEventFilter(this);

    column->addWidget(new QLabel(QStringLiteral("Comment :"), FRightPane));
    FComments = new QPlainTextEdit(FRightPane);
    FComments->setObjectName(QStringLiteral("CommentsMemo"));
    FComments->setToolTip(QStringLiteral("Leave comment"));
    FComments->setMaximumHeight(120);
    // ClearOrder empties the comment under an update guard, so that is not taken for an edit.
    connect(FComments, &QPlainTextEdit::textChanged, this, [this] {
        if (!Updating())
            CommentChanged();
    });
    column->addWidget(FComments);
    column->addStretch(1);
    // Starts with labels instead of pickers; called last because it touches all three pairs and
    // the button.
    SetDeliveryPaymentEditMode(false);
}

// Turns the wizard's finish page into the place for the order's preview. The page must have a
// vertical layout, since the cast at the end relies on it.
void TfmCustomPointOfSale::BuildFinishPage()
{
    QWidget* page = tsFinish();
    QLayout* pageLayout = page->layout();
    // May stay null when the page has no such label; ShowOrderNumber tests for that.
    FFinishCaption = page->findChild<QLabel*>(QStringLiteral("tsFinishCaption"));
    // The base page ends in a stretch: the preview takes that room.
    if (pageLayout->count() > 1)
        delete pageLayout->takeAt(pageLayout->count() - 1);
    FPreviewHost = new QWidget(page);
    FPreviewHost->setObjectName(QStringLiteral("frxNewOrderPreview"));
    FPreviewLayout = new QVBoxLayout(FPreviewHost);
    FPreviewLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(FPreviewHost);
    static_cast<QVBoxLayout*>(pageLayout)->setStretchFactor(FPreviewHost, 1);
}

// Second stage of the set-up, after construction. InitAfterCreate comes before the settings: what
// it has already put into the customer and the pickers is kept, because LoadFormSettings gets
// true.
void TfmCustomPointOfSale::FormCreate()
{
    InitDBNames();
    // -1 stands for no customer; the rest of the code tests for values above 0.
    FUserID = -1;
    FCanCreateReport = true;
    FShowPrintPage = false;
    FNeedCheckClose = false;
    FIsSearching = false;
    FShippingAddressLabel->clear();
    InitAfterCreate();
    LoadFormSettings(true);
    // The page may not have changed since construction, so the signal cannot be relied on to set
    // the actions up.
    PageChanged();
}

void TfmCustomPointOfSale::InitDBNames()
{
    FDBNames = {QStringLiteral("orders"), QStringLiteral("id_order"), QStringLiteral("id_customer"),
        QStringLiteral("product_quantity")};
}

// Nothing to do at this level; FormCreate calls it between the database names and the saved
// settings.
void TfmCustomPointOfSale::InitAfterCreate() { }

// --- pages, actions, keys ----------------------------------------------------------------

void TfmCustomPointOfSale::PageChanged()
{
    // Splits the actions between the two pages. The exit action is in neither list and stays
    // visible on both.
    const bool sale = IsSalePage();
    for (QAction* action : {FAcCashChange, FAcSearchProduct, FAcCreateStay, FAcCreateExit,
             FAcCreatePrint, FAcRightPane, FAcScannerSettings})
        action->setVisible(sale);
    for (QAction* action : {FAcSavePdf, FAcPrint, FAcCreateNew})
        action->setVisible(!sale);
    // Has to follow the visibility changes, since it reads isVisible().
    AssignShortcuts();
}

void TfmCustomPointOfSale::AssignShortcuts()
{
    // F7 is Create & Stay on the sale page and Create New Order on the
    // finish page: only visible actions keep their keys.
    const struct {
        QAction* Action;
        Qt::Key Key;
    } keys[] = {{FAcCashChange, Qt::Key_F9}, {FAcSearchProduct, Qt::Key_F10},
        {FAcCreateStay, Qt::Key_F7}, {FAcCreateExit, Qt::Key_F11}, {FAcCreatePrint, Qt::Key_F12},
        {FAcSavePdf, Qt::Key_F5}, {FAcPrint, Qt::Key_F6}, {FAcCreateNew, Qt::Key_F7}};
    // Two active actions with the same key make a shortcut ambiguous in Qt, and neither is
    // triggered. Clearing all keys first means the outgoing page's F7 is gone before the other
    // action takes it.
    for (const auto& key : keys)
        key.Action->setShortcut({});
    for (const auto& key : keys)
        if (key.Action->isVisible())
            key.Action->setShortcut(QKeySequence(key.Key));
}

void TfmCustomPointOfSale::showEvent(QShowEvent* AEvent)
{
    TfmBaseWizard::showEvent(AEvent);
    // A window can be shown again after being hidden; FCreated limits this set-up to the first
    // time.
    if (FCreated)
        return;
    FCreated = true;
    try {
        ShowHeader();
        CollapseFieldsList();
        SetDeliveryPaymentEditMode(false);
        FLines->horizontalHeader()->setVisible(true);
        FSearch->setFocus();
        UpdateHintPanel();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.FormShow"));
    }
}

void TfmCustomPointOfSale::ShowHeader()
{
    ShowOrderNumber(NextOrderNumberHint());
}

// Writes the same text, such as Order # 57, to both page tabs, the header and the finish caption.
// The detail beside it is the header text and today's date, or the date alone when that text is
// empty.
void TfmCustomPointOfSale::ShowOrderNumber(int AOrderId)
{
    const QString text =
        QStringLiteral("%1 # %2")
            .arg(GetStringConstant(QStringLiteral("cvOrder"), QStringLiteral("Order")))
            .arg(AOrderId);
    pcWizardMain()->setTabText(pcWizardMain()->indexOf(tsWelcome()), text);
    pcWizardMain()->setTabText(pcWizardMain()->indexOf(tsFinish()), text);
    WizardHeader()->SetText(text);
    const QString currency = GetHeaderText();
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    WizardHeader()->SetDetail(currency.isEmpty() ? date : currency + QStringLiteral("    ") + date);
    if (FFinishCaption)
        FFinishCaption->setText(text);
}

// Reached when no child consumed Esc. The flag tells ConfirmClose where the request came from.
void TfmCustomPointOfSale::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        FNeedCheckClose = true;
        reject();
        AEvent->accept();
        return;
    }
    TfmBaseWizard::keyPressEvent(AEvent);
}

// Decides whether the window may close. Esc pressed away from the search box only moves the focus
// there and refuses; a second Esc then asks the user. After a created order FClosingWithOk skips
// the question.
bool TfmCustomPointOfSale::ConfirmClose(const QString&)
{
    // Read and cleared at once, so a later close by other means is not mistaken for Esc.
    const bool fromEsc = FNeedCheckClose;
    FNeedCheckClose = false;
    if (FClosingWithOk)
        return true;
    if (fromEsc && focusWidget() != FSearch) {
        // Esc first returns to the search box.
        FSearch->setFocus();
        return false;
    }
    return FUi.Questions().ConfirmExitPointOfSale();
}

void TfmCustomPointOfSale::closeEvent(QCloseEvent* AEvent)
{
    TfmBaseWizard::closeEvent(AEvent);
    // A refused close saves nothing.
    if (AEvent->isAccepted()) {
        ManagerSettings().SetSettings(kPosFieldsListSetting, FFieldsLabel->text());
    }
}

bool TfmCustomPointOfSale::event(QEvent* AEvent)
{
    // The event type identifies the class, which makes the cast valid. An event without a barcode
    // falls back on the scanner's current one.
    if (AEvent->type() == TBarcodeScannedEvent::EventType()) {
        QString barcode = static_cast<TBarcodeScannedEvent*>(AEvent)->Barcode();
        if (barcode.isEmpty())
            if (IBarcodeScanner* scanner = BarcodeScanner())
                barcode = scanner->CurrentBarcode();
        HandleBarcode(barcode);
        return true;
    }
    // Form-level keys that the children would otherwise take.
    if (AEvent->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver Esc as a normal key press instead of looking for
        // a shortcut.
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Escape) {
            AEvent->accept();
            return true;
        }
    }
    return TfmBaseWizard::event(AEvent);
}

// Looks the code up and adds the product without opening the popup. On a miss the code lands in
// the search box, where the cashier can correct it.
void TfmCustomPointOfSale::HandleBarcode(const QString& ABarcode)
{
    IBarcodeScanner* scanner = BarcodeScanner();
    // The scanner is switched off while one code is being handled, so a second scan does not come
    // in between.
    if (scanner)
        scanner->DeactivateScanner();
    // Declared outside the try block, so it also runs after the early return and after an
    // exception. It asks for BarcodeScanner() again because the scanner may have been replaced
    // meanwhile, and the old pointer must not be used then.
    const TScopeExit resume([scanner] {
        if (scanner && scanner == BarcodeScanner())
            scanner->ActivateScanner();
    });
    try {
        if (ABarcode.trimmed().isEmpty() || !IsSalePage())
            return;
        TfmConnectionSplash::ShowSplash(
            PosText("cvSearchingProduct", "Searching for product. Please wait..."));
        const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
        if (SearchProduct(ABarcode, false)) {
            AddProduct(true);
        } else {
            FSearch->setText(ABarcode);
            ShowWarning(FSearch,
                PosText("cvProductNotFound", "Product \"%s\" was not found     ")
                    .replace(QStringLiteral("%s"), ABarcode));
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.WMBarcode"));
    }
}

// The controls in which F7 means Add address instead of Create & Stay.
bool TfmCustomPointOfSale::InCustomerPane(const QWidget* AWidget) const
{
    return AWidget == FCustomer || AWidget == FShipAddress || AWidget == FBillAddress;
}

// First stop for the keys of the watched controls. Form-wide keys are dealt with in the switch;
// what is left goes to the handler of the control concerned. True ends the key here, false passes
// it on to the control.
bool TfmCustomPointOfSale::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return TfmBaseWizard::eventFilter(AWatched, AEvent);
    auto* key = static_cast<QKeyEvent*>(AEvent);
    auto* widget = qobject_cast<QWidget*>(AWatched);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // The keys the form takes before its controls (and before the shortcuts).
    if (type == QEvent::ShortcutOverride) {
        // F7 is also the shortcut of Create & Stay. Accepting the override here holds the shortcut
        // back, and the same key then returns as a key press and triggers Add address below.
        if (key->key() == Qt::Key_F7 && InCustomerPane(widget)) {
            AEvent->accept();
            return true;
        }
        return false;
    }
    try {
        switch (key->key()) {
        case Qt::Key_F7:
            if (InCustomerPane(widget)) {
                FAcAddAddress->trigger();
                return true;
            }
            break;
        case Qt::Key_Insert:
            FSearch->setFocus();
            return true;
        case Qt::Key_F1:
            OpenHelpTopic(HelpTopic());
            return true;
        case Qt::Key_F2:
            ToggleFieldsList();
            return true;
        case Qt::Key_F3:
            ToggleAddressPickers();
            return true;
        case Qt::Key_F4:
            if (widget == FShipAddress || widget == FBillAddress || widget == FShippingMethod
                || widget == FPaymentMethod || widget == FOrderStatus || widget == FFieldsList
                || widget == FSearch || widget == FCustomer)
                return true;  // swallowed: the pickers drop down through the form's keys
            ToggleDeliveryPickers();
            return true;
        case Qt::Key_Escape:
            // The popups close themselves on Esc in HandlePopupKey, so the window's own closing
            // must not start.
            if (widget == FSearchResults || widget == FCustomerResults)
                break;
            FNeedCheckClose = true;
            reject();
            return true;
        default:
            break;
        }
        // Each popup is paired with the box it belongs to, which gets the focus back.
        if (widget == FSearchResults)
            return HandlePopupKey(FSearchResults, FSearch, key);
        if (widget == FCustomerResults)
            return HandlePopupKey(FCustomerResults, FCustomer, key);
        if (widget == FSearch)
            return HandleSearchKey(key);
        if (widget == FCustomer && IsEnterKey(key->key())) {
            RunCustomerSearch();
            return true;
        }
        if (widget == FLines)
            return HandleGridKey(key);
        if (IsEnterKey(key->key()) && !ctrl
            && (widget == FFieldsList || widget == FShipAddress || widget == FBillAddress
                || widget == FShippingMethod || widget == FPaymentMethod
                || widget == FOrderStatus)) {
            // After the picker took its own Enter.
            QMetaObject::invokeMethod(
                this, [this, widget] { FocusNextControl(widget); }, Qt::QueuedConnection);
            return true;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.FormKeyDown"));
        // The key counts as handled after an error, so the control does not act on it as well.
        return true;
    }
    return false;
}

// Lets the cashier stay in the search box: Enter searches, Ctrl+Enter moves to the lines, the
// arrow and page keys work on the grid from here, and Ctrl with the keypad's plus or minus changes
// the quantity.
bool TfmCustomPointOfSale::HandleSearchKey(QKeyEvent* AKey)
{
    const bool ctrl = AKey->modifiers() & Qt::ControlModifier;
    switch (AKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl) {
            FLines->setFocus();
            // Gives the grid a current row, which Enter and the quantity keys need.
            if (FLines->currentRow() < 0 && FLines->rowCount() > 0)
                FLines->selectRow(0);
        } else {
            RunProductSearch();
        }
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The user moves between lines while typing.
        QKeyEvent copy(QEvent::KeyPress, AKey->key(), Qt::NoModifier);
        QCoreApplication::sendEvent(FLines, &copy);
        return true;
    }
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Ctrl is required here because a bare plus or minus is text for the search.
        if (ctrl && (AKey->modifiers() & Qt::KeypadModifier)) {
            ChangeQuantity(AKey->key() == Qt::Key_Plus);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Handles the grid's own keys: Enter starts the chain of cell edits, and plus and minus on the
// keypad change the quantity. The plus and minus of the main block are left to the table.
bool TfmCustomPointOfSale::HandleGridKey(QKeyEvent* AKey)
{
    const bool ctrl = AKey->modifiers() & Qt::ControlModifier;
    // While a cell is open, Enter belongs to its editor; starting another edit here would break
    // the chain.
    if (FLines->Editing())
        return false;
    switch (AKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (ctrl)
            return true;
        const int row = FLines->currentRow();
        if (row >= 0) {
            // Editing works cell by cell, so the selection changes from rows to items;
            // EndCellEditing changes it back.
            FLines->setSelectionBehavior(QAbstractItemView::SelectItems);
            FLines->setCurrentCell(row, lcQuantity);
            FLines->editItem(FLines->item(row, lcQuantity));
        }
        return true;
    }
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (AKey->modifiers() & Qt::KeypadModifier) {
            ChangeQuantity(AKey->key() == Qt::Key_Plus);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Continues the chain that Enter started: quantity leads to price, price to price with tax, and
// any other column ends it. Enter pressed four times on a line thus opens three cells and closes
// the last.
void TfmCustomPointOfSale::CellCommitted(int ARow, int AColumn)
{
    // The call was queued, and the row may have been removed in between.
    if (ARow < 0 || ARow >= FLines->rowCount())
        return;
    // What the posted messages of the cell editing did, as queued calls.
    if (AColumn == lcQuantity || AColumn == lcPrice) {
        const int next = AColumn == lcQuantity ? lcPrice : lcPriceInclTax;
        FLines->setCurrentCell(ARow, next);
        FLines->editItem(FLines->item(ARow, next));
        return;
    }
    EndCellEditing();
}

// Closes the chain with a recalculation of the order. Selecting the row anew replaces the single
// selected cell by the whole line, which is what RemoveSelectedLines looks for first.
void TfmCustomPointOfSale::EndCellEditing()
{
    ReCalcOrderPrices();
    FLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int row = FLines->currentRow();
    if (row >= 0)
        FLines->selectRow(row);
}

// Keys for both result popups; ABox is the box the popup hangs under. Keys not listed go to the
// list, so the arrows move in it.
bool TfmCustomPointOfSale::HandlePopupKey(QWidget* APopup, QLineEdit* ABox, QKeyEvent* AKey)
{
    switch (AKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (APopup == FSearchResults)
            AddFocusedSearchResult();
        else
            ChooseFocusedCustomer();
        return true;
    case Qt::Key_Backspace:
        // Backspace goes on editing the search text: with abc typed, the popup closes and ab is
        // left with the cursor at the end. The qMin keeps chopped() within its limits when the box
        // is empty.
        APopup->hide();
        ABox->setFocus();
        ABox->setText(ABox->text().chopped(qMin<qsizetype>(1, ABox->text().size())));
        ABox->setCursorPosition(int(ABox->text().size()));
        return true;
    case Qt::Key_Escape:
        APopup->hide();
        ABox->setFocus();
        // With the text selected, the next character typed starts a new search text.
        ABox->selectAll();
        return true;
    default:
        return false;
    }
}

// F2 from the search box opens or closes the list. From elsewhere, with the list closed, it only
// goes to the search box, and a second F2 opens the list.
void TfmCustomPointOfSale::ToggleFieldsList()
{
    if (focusWidget() == FSearch || FFieldsButton->isChecked()) {
        FFieldsButton->setChecked(!FFieldsButton->isChecked());
        if (FFieldsButton->isChecked()) {
            FocusAndDropDown(FFieldsList);
            return;
        }
    }
    CollapseFieldsList();
    FSearch->setFocus();
}

void TfmCustomPointOfSale::CollapseFieldsList()
{
    // A button that is already up sends no toggled signal, so the two lines after this one set the
    // visibility in any case.
    FFieldsButton->setChecked(false);
    FFieldsList->hide();
    FFieldsLabel->show();
}

// F3 works in steps. From any other control it goes to the customer box, a second press opens the
// address pickers, and a third, from a picker, closes them and returns to the search box.
void TfmCustomPointOfSale::ToggleAddressPickers()
{
    QWidget* focus = focusWidget();
    if (focus == FCustomer) {
        FAddressButton->setChecked(!FAddressButton->isChecked());
        if (FAddressButton->isChecked()) {
            FocusAndDropDown(FShipAddress);
            return;
        }
    }
    if (focus == FShipAddress || focus == FBillAddress) {
        FAddressButton->setChecked(false);
        FSearch->setFocus();
        return;
    }
    // A hidden pane could not take the focus, so it is shown first. A press that has just closed
    // the pickers from the customer box ends here too.
    ShowRightPane(true);
    FCustomer->setFocus();
}

void TfmCustomPointOfSale::ToggleDeliveryPickers()
{
    // The button's toggled signal runs SetDeliveryPaymentEditMode, so the shipping picker is no
    // longer hidden by the edit mode when the focus goes to it.
    FDeliveryButton->setChecked(!FDeliveryButton->isChecked());
    if (FDeliveryButton->isChecked()) {
        ShowRightPane(true);
        FocusAndDropDown(FShippingMethod);
    } else {
        FSearch->setFocus();
    }
}

// A null or disabled control is skipped without moving the focus. Combo boxes also open their
// list; the fields list just gets the focus.
void TfmCustomPointOfSale::FocusAndDropDown(QWidget* AControl)
{
    if (!AControl || !AControl->isEnabled())
        return;
    AControl->setFocus();
    if (auto* combo = qobject_cast<QComboBox*>(AControl))
        combo->showPopup();
}

// Fixes the order in which Enter walks through the pickers: shipping to billing address, and
// delivery to payment to status. The last one of each group calls the group's toggle method, which
// closes the group and returns to the search box.
void TfmCustomPointOfSale::FocusNextControl(QWidget* AControl)
{
    if (AControl == FFieldsList) {
        ToggleFieldsList();
    } else if (AControl == FShipAddress) {
        FocusAndDropDown(FBillAddress);
    } else if (AControl == FBillAddress) {
        ToggleAddressPickers();
    } else if (AControl == FShippingMethod) {
        FocusAndDropDown(FPaymentMethod);
    } else if (AControl == FPaymentMethod) {
        FocusAndDropDown(FOrderStatus);
    } else if (AControl == FOrderStatus) {
        ToggleDeliveryPickers();
    }
}

// Called by the action and by code that needs the pane open. The action's state is brought in line
// with its signals blocked, because toggled would call this method again.
void TfmCustomPointOfSale::ShowRightPane(bool AShow)
{
    FRightPane->setVisible(AShow);
    if (FAcRightPane->isChecked() != AShow) {
        const QSignalBlocker block(FAcRightPane);
        FAcRightPane->setChecked(AShow);
    }
}

// Shows either the three pickers or the labels with their texts, and keeps the button's state
// equal to that. The blocker stops the button from calling back into this method.
void TfmCustomPointOfSale::SetDeliveryPaymentEditMode(bool AEdit)
{
    for (QWidget* picker : {static_cast<QWidget*>(FShippingMethod),
             static_cast<QWidget*>(FPaymentMethod), static_cast<QWidget*>(FOrderStatus)})
        picker->setVisible(AEdit);
    for (QLabel* label : {FDeliveryLabel, FPaymentLabel, FStatusLabel})
        label->setVisible(!AEdit);
    if (FDeliveryButton->isChecked() != AEdit) {
        const QSignalBlocker block(FDeliveryButton);
        FDeliveryButton->setChecked(AEdit);
    }
}

QString TfmCustomPointOfSale::GetShippingMethodText()
{
    return FShippingMethod->currentText();
}

QString TfmCustomPointOfSale::GetPaymentMethodText()
{
    return FPaymentMethod->currentText();
}

// Copies the current choices into the labels shown outside edit mode. The pickers' handlers skip
// this while Updating() holds, so code that sets pickers under a guard has to call it.
void TfmCustomPointOfSale::RefreshPickerLabels()
{
    FDeliveryLabel->setText(GetShippingMethodText());
    FPaymentLabel->setText(GetPaymentMethodText());
    FStatusLabel->setText(FOrderStatus->currentText());
}

// Selects the entry whose data equals the value; a null value or one without an entry clears the
// selection. Outside an update guard a changed selection runs the picker's handler.
void TfmCustomPointOfSale::SetPickerValue(QComboBox* APicker, const QVariant& AValue)
{
    int index = -1;
    if (AValue.isValid() && !AValue.isNull()) {
        index = APicker->findData(AValue);
        if (index < 0) {
            bool ok = false;
            // QVariants holding a string and a number do not compare equal. A value that comes as
            // the text 7 therefore gets a second try as the number 7.
            const int number = AValue.toString().toInt(&ok);
            if (ok)
                index = APicker->findData(number);
        }
    }
    APicker->setCurrentIndex(index);
}

// An invalid QVariant means that nothing is chosen; it turns into empty text when the settings are
// written.
QVariant TfmCustomPointOfSale::PickerValue(const QComboBox* APicker)
{
    return APicker->currentIndex() < 0 ? QVariant() : APicker->currentData();
}

// An entry with blank text counts as no choice, like a cleared picker; TryCreateOrder asks for an
// address in both cases.
bool TfmCustomPointOfSale::PickerBlank(const QComboBox* APicker)
{
    return APicker->currentIndex() < 0 || APicker->currentText().trimmed().isEmpty();
}

void TfmCustomPointOfSale::ShowWarning(QWidget* AControl, const QString& AText)
{
    ShowHintWarning(AControl, QString(), AText, false, 5);
}

// Without a text of its own the balloon asks in general terms for the missing value.
void TfmCustomPointOfSale::ShowRequiredBalloon(QWidget* AControl, const QString& AText)
{
    ShowHintWarning(AControl, RequiredDataText(),
        AText.isEmpty() ? PleaseEnterRequiredValueText() : AText, false, 5);
}

// Takes over finished figures and does no arithmetic. The full values are kept beside the labels,
// since the labels round to two decimals and F9 needs the order total. It also reads LineCount(),
// so the lines must be up to date before the call.
void TfmCustomPointOfSale::SetTotals(
    double AProducts, double AProductsWithTax, double AShipping, double ATotal)
{
    FProdTotalValue = AProducts;
    FProdTotalWTValue = AProductsWithTax;
    FShippingWTValue = AShipping;
    FOrderTotalValue = ATotal;
    FProdTotal->setText(PosMoney(AProducts));
    FProdTotalWithTax->setText(PosMoney(AProductsWithTax));
    FShippingWithTax->setText(PosMoney(AShipping));
    FOrderTotal->setText(PosMoney(ATotal));
    FEmptyLines->setVisible(LineCount() == 0);
    const bool lines = LineCount() > 0;
    FAcIncQuantity->setEnabled(lines);
    FAcDecQuantity->setEnabled(lines);
}

// --- hints -------------------------------------------------------------------------------

void TfmCustomPointOfSale::UpdateHintPanel()
{
    if (!FHintPanel)
        return;
    QString hint;
    // The tool tip of the focused control doubles as its hint. A control without one gets the
    // search box's tip, so the panel is not left blank.
    QWidget* focus = focusWidget();
    if (focus && isAncestorOf(focus))
        hint = focus->toolTip();
    if (hint.trimmed().isEmpty())
        hint = FSearch->toolTip();
    // The tips carry plain-text line breaks; the panel shows rich text, where those would collapse
    // into spaces.
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    if (hint.trimmed().isEmpty())
        hint = PosText("cvPOS_DefaultHint", "Move cursor over item for detailed info");
    FHintPanel->setText(hint);
}

// --- search and customers ----------------------------------------------------------------

void TfmCustomPointOfSale::AddProduct(bool AFromSearchResult)
{
    // No product is added at this level. A call that does not come from a search result just takes
    // the cashier to the search box.
    if (!AFromSearchResult)
        FSearch->setFocus();
}

void TfmCustomPointOfSale::RunProductSearch()
{
    // Shared with RunCustomerSearch, so neither search can start inside the other or inside
    // itself.
    if (FIsSearching)
        return;
    FIsSearching = true;
    const TScopeExit done([this] { FIsSearching = false; });
    // The result is not tested: the popup opens without hits too, and an empty list shows that
    // nothing was found.
    SearchProduct(FSearch->text(), true);
    ShowSearchPopup();
}

void TfmCustomPointOfSale::ShowSearchPopup()
{
    FSearchResults->resizeColumnsToContents();
    // At least as wide as the search box, wider when the columns need it: with a box of 400 and
    // columns of 500 pixels the popup gets 504.
    const int width = qMax(FSearch->width(), FSearchResults->horizontalHeader()->length() + 4);
    FSearchResults->resize(width, 260);
    FSearchResults->move(FSearch->mapToGlobal(QPoint(0, FSearch->height())));
    FSearchResults->show();
    FSearchResults->setFocus();
    // A selected first row lets the cashier take it with Enter alone.
    if (FSearchResults->rowCount() > 0)
        FSearchResults->selectRow(0);
}

void TfmCustomPointOfSale::AddFocusedSearchResult()
{
    // With no results the popup stays open and the search text is kept.
    if (FSearchResults->rowCount() == 0)
        return;
    FSearch->clear();
    // Hiding leaves the rows and the current row in the table, so the chosen product can still be
    // read from it during AddProduct.
    FSearchResults->hide();
    AddProduct(true);
    FSearch->setFocus();
}

void TfmCustomPointOfSale::RunCustomerSearch()
{
    if (FIsSearching)
        return;
    FIsSearching = true;
    const TScopeExit done([this] { FIsSearching = false; });
    const QString text = FCustomer->text().trimmed();
    try {
        // Percent signs are put on both sides, so abc is passed on as %abc%. A lone asterisk goes
        // through as typed.
        SearchCustomers(text == QLatin1String("*") ? text : QStringLiteral("%%1%").arg(text));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.CustomerPEKeyDown"));
    }
    // After a logged error the popup opens all the same.
    ShowCustomerPopup();
}

void TfmCustomPointOfSale::ShowCustomerPopup()
{
    FCustomerResults->resize(qMax(FCustomer->width(), 320), 240);
    FCustomerResults->move(FCustomer->mapToGlobal(QPoint(0, FCustomer->height())));
    FCustomerResults->show();
    FCustomerResults->setFocus();
    // A row that is already current is kept; otherwise the first one is taken, so Enter has a
    // choice to act on.
    if (FCustomerResults->count() > 0 && FCustomerResults->currentRow() < 0)
        FCustomerResults->setCurrentRow(0);
}

void TfmCustomPointOfSale::ChooseFocusedCustomer()
{
    try {
        const int row = FCustomerResults->currentRow();
        // A hidden popup means the choice has been made already, so a second activation is
        // ignored.
        if (FCustomerResults->isHidden() || row < 0)
            return;
        const int id = CustomerOfListRow(row);
        FCustomerResults->hide();
        // The customer already chosen is not loaded again, which leaves the selected addresses as
        // they are.
        if (id == FUserID || id < 1)
            return;
        FUserID = id;
        FCustomer->clear();
        // LoadCustomer has the last word: its result replaces the id, and a value below 1 leaves
        // the order without a customer.
        FUserID = LoadCustomer(FUserID);
        UpdateCustomerInfo();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.UpdateCustomerInfo"));
    }
}

// Sets the customer from code. Unlike the popup it loads the customer even if the id is the same,
// and an id of 0 or less removes it.
void TfmCustomPointOfSale::ChooseCustomer(int ACustomerId)
{
    FUserID = ACustomerId > 0 ? LoadCustomer(ACustomerId) : -1;
    UpdateCustomerInfo();
}

// Brings the window in line with a new FUserID. The addresses are loaded first, because the label
// text and the prices may depend on them.
void TfmCustomPointOfSale::UpdateCustomerInfo()
{
    if (FUserID > 0) {
        LoadCustomerAddresses(-1);
        AfterCustomerAddressesLoaded();
    }
    FShippingAddressLabel->setText(GetShippingAddressText());
    FAcAddAddress->setEnabled(FUserID > 0);
    ReCalcOrderPrices();
}

// --- lines -------------------------------------------------------------------------------

void TfmCustomPointOfSale::RemoveSelectedLines()
{
    // Products are collected before anything is removed, because a removal shifts the row numbers.
    // Two selected lines of one product give a single entry.
    QList<int> products;
    for (const QModelIndex& index : FLines->selectionModel()->selectedRows()) {
        const int product = ProductOfRow(index.row());
        if (product >= 0 && !products.contains(product))
            products << product;
    }
    // selectedRows() reports only fully selected rows, so it can be empty during cell selection,
    // and the current row then stands in.
    if (products.isEmpty() && FLines->currentRow() >= 0)
        products << ProductOfRow(FLines->currentRow());
    if (products.isEmpty())
        return;
    RemoveProducts(products);
}

void TfmCustomPointOfSale::ChangeQuantity(bool AIncrement)
{
    const int row = FLines->currentRow();
    // Without a current line the row is -1. The upper bound is the number of order lines, not the
    // row count of the table.
    if (row < 0 || row >= LineCount())
        return;
    FIsQuantityChange = true;
    // The amount is relative: with a step of 1 it is +1 or -1.
    ChangeLineQuantity(row, AIncrement ? GetQuantityStep() : -GetQuantityStep());
    FIsQuantityChange = false;
}

// --- creating ----------------------------------------------------------------------------

bool TfmCustomPointOfSale::CheckOrderDetails()
{
    // The pane and the pickers are shown before the balloon, which needs a visible control to
    // point at.
    if (FOrderStatus->currentText().trimmed().isEmpty()) {
        ShowRightPane(true);
        SetDeliveryPaymentEditMode(true);
        FOrderStatus->setFocus();
        ShowRequiredBalloon(FOrderStatus);
        return false;
    }
    return true;
}

// Checks, writes and then closes, stays or shows the finish page. The result is true only when the
// order was created; after a failed check a balloon points at the control concerned and the window
// stays open.
bool TfmCustomPointOfSale::TryCreateOrder(bool AStay)
{
    // False while another call is still writing, so a second key press cannot create the order
    // twice.
    if (!FCanCreateReport)
        return false;
    try {
        if (FUserID < 1) {
            ShowRightPane(true);
            FCustomer->setFocus();
            ShowRequiredBalloon(FCustomer);
            return false;
        }
        for (QComboBox* picker : {FShipAddress, FBillAddress}) {
            if (PickerBlank(picker)) {
                // Checking the button opens the pickers, which must be visible to take the focus.
                FAddressButton->setChecked(true);
                ShowRightPane(true);
                picker->setFocus();
                ShowRequiredBalloon(picker);
                return false;
            }
        }
        // The customer may have changed or gone since it was chosen, so it is loaded once more
        // before the order is written. If that fails, the window is updated to show that there is
        // no customer.
        FUserID = LoadCustomer(FUserID);
        if (FUserID < 1) {
            UpdateCustomerInfo();
            ShowRequiredBalloon(FCustomer);
            return false;
        }
        if (LineCount() == 0) {
            ShowRequiredBalloon(
                FLines, PosText("cvPOS_AddProductToOrder", "Add some products to order"));
            return false;
        }
        if (!CheckOrderDetails())
            return false;
        bool created = false;
        {
            // The end of the block releases the two guards in reverse order, splash first and then
            // the flag, also when CreateOrder throws. Receipt and page change come after it,
            // without the splash.
            FCanCreateReport = false;
            const TScopeExit allow([this] { FCanCreateReport = true; });
            TfmConnectionSplash::ShowSplash(PosText("cvPleaseWait", "Please, wait ..."));
            const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
            // The splash paints before the write blocks; a key pressed
            // meanwhile meets the guard above.
            QCoreApplication::processEvents();
            created = CreateOrder();
        }
        if (!created)
            return false;
        // The order exists from here on. A printing error is reported inside the method and does
        // not change the result.
        PrintNewOrderReceipt();
        if (FShowPrintPage) {
            SetCurrPage(tsFinish());
            PageChanged();
        } else if (!AStay) {
            // ConfirmClose sees this flag and lets the window go without a question.
            FClosingWithOk = true;
            const TScopeExit reset([this] { FClosingWithOk = false; });
            accept();
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e,
            QStringLiteral("TfmCustomPointOfSale.acNextExecute: %1")
                .arg(pcWizardMain()->currentIndex()));
        return false;
    }
}

void TfmCustomPointOfSale::CreateAndStay()
{
    // The flag keeps its value from the last call, so it is reset here; after a Create & Print the
    // window would otherwise end on the finish page.
    FShowPrintPage = false;
    // Only a created order clears the form; after a failure the cashier can correct the input.
    if (TryCreateOrder(true))
        CreateNewOrder();
}

void TfmCustomPointOfSale::CreateAndExit()
{
    FShowPrintPage = false;
    TryCreateOrder(false);
}

void TfmCustomPointOfSale::CreateAndPrint()
{
    // Tested before the flag is set: a creation in progress reads FShowPrintPage after writing,
    // and F12 pressed meanwhile must not change where it ends.
    if (!FCanCreateReport)
        return;
    FShowPrintPage = true;
    TryCreateOrder(false);
}

// Starts the next order, from the finish page or after Create & Stay. Clearing comes first, so the
// prices are calculated from the cleared state; then the header gets the next number.
void TfmCustomPointOfSale::CreateNewOrder()
{
    ClearOrder();
    ReCalcOrderPrices();
    ShowHeader();
}

// Resets the guard flag, the comment, the page and the preview. This method leaves the customer
// and the pickers as they are.
void TfmCustomPointOfSale::ClearOrder()
{
    FCanCreateReport = true;
    {
        const TUpdateGuard guard(*this);
        FComments->clear();
    }
    if (!IsSalePage()) {
        SetCurrPage(tsWelcome());
        PageChanged();
    }
    // Null removes the preview of the finished order.
    ShowFinishPreview(nullptr);
    // Comes last, because the search box must be on the visible page to receive the focus.
    FSearch->setFocus();
}

// Shows one preview at a time. The old one is deleted, so the caller must not go on using it or
// pass it in again; the new one becomes a child of the preview's host through the layout. Null
// just clears the place.
void TfmCustomPointOfSale::ShowFinishPreview(QWidget* APreview)
{
    delete FPreview.data();
    FPreview = APreview;
    if (APreview)
        FPreviewLayout->addWidget(APreview);
}

// The receipt is optional: both the setting and a printer name are required, and a missing report
// is passed over. An error is logged and shown but not thrown on, because the order has already
// been created.
void TfmCustomPointOfSale::PrintNewOrderReceipt()
{
    TCustomManagerSettings& settings = ManagerSettings();
    const QString printer = settings.GetSettings(QStringLiteral("Receipt_Printer"));
    if (!settings.GetBooleanSettings(QStringLiteral("Print_Receipt"))
        || printer.trimmed().isEmpty())
        return;
    try {
        if (ICustomReport* receipt = GetReceiptReport())
            receipt->Print(printer);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.PrintNewOrderReceipt"));
        ShowMessageError(ExceptionText(e));
    }
}

void TfmCustomPointOfSale::SavePdf()
{
    try {
        ICustomReport* invoice = GetInvoiceReport();
        // Without an invoice report there is nothing to save, and the user is not asked for a
        // file.
        if (!invoice)
            return;
        const QString file = FUi.Questions().PickSaveFile(this, QStringLiteral("Save as PDF"),
            InvoiceFileName(), QStringLiteral("PDF file (*.pdf)"));
        // No file name means that the user chose none, so nothing is written and no error appears.
        if (file.isEmpty())
            return;
        invoice->ExportPDF(file);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.acSavePDFExecute"));
        ShowMessageError(ExceptionText(e));
    }
}

// Prints the same report that SavePdf exports. Errors are shown as well as logged, since the user
// is waiting for the result.
void TfmCustomPointOfSale::PrintInvoice()
{
    try {
        if (ICustomReport* invoice = GetInvoiceReport())
            invoice->Print(QString());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.acPrintExecute"));
        ShowMessageError(ExceptionText(e));
    }
}

// --- settings ----------------------------------------------------------------------------

QString TfmCustomPointOfSale::SettingsFileName()
{
    return QDir(GetUserDataDir(true)).filePath(kPosSettingsFile);
}

// The section is the object name, so windows with different names keep separate settings in the
// same file. AKeepCurrent protects a customer and pickers that already have a value; without it
// the saved values replace them.
void TfmCustomPointOfSale::LoadFormSettings(bool AKeepCurrent)
{
    try {
        TTbIniFile ini(SettingsFileName());
        ReadSettingsFromIni(ini, objectName(), AKeepCurrent);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.LoadFormSettings"));
    }
}

// Errors end in the log, which matters for a call from a destructor, where an exception must not
// escape.
void TfmCustomPointOfSale::SaveFormSettings()
{
    try {
        TTbIniFile ini(SettingsFileName());
        WriteSettingsToIni(ini, objectName());
        ini.SaveToFile(SettingsFileName(), TIniEncoding::Utf8Bom, TIniLayout::MemIni);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomPointOfSale.SaveFormSettings"));
    }
}

// The keys carry the names of controls and must match those in ReadSettingsFromIni. Pickers are
// stored by the data of their entry, not by position, so a changed order of entries does no harm.
void TfmCustomPointOfSale::WriteSettingsToIni(TTbIniFile& AIni, const QString& ASection)
{
    const auto boolText = [](bool AValue) {
        return AValue ? QStringLiteral("1") : QStringLiteral("0");
    };
    AIni.WriteString(ASection, QStringLiteral("aSearchProdShowDisabled"),
        boolText(FAcShowDisabled->isChecked()));
    // -1 is written when there is no customer, and reading it back gives none again.
    AIni.WriteString(ASection, QStringLiteral("CustomerPE"), QString::number(FUserID));
    AIni.WriteString(
        ASection, QStringLiteral("ShippingMethodLCB"), PickerValue(FShippingMethod).toString());
    AIni.WriteString(
        ASection, QStringLiteral("PaymentMethodLCB"), PickerValue(FPaymentMethod).toString());
    AIni.WriteString(
        ASection, QStringLiteral("OrderStatusLCB"), PickerValue(FOrderStatus).toString());
    AIni.WriteString(ASection, QStringLiteral("btnRightPane"), boolText(FAcRightPane->isChecked()));
}

// Restores the flags, the customer and then the pickers. For a picker the saved value is tried
// first, and a default fills what is still blank.
void TfmCustomPointOfSale::ReadSettingsFromIni(
    TTbIniFile& AIni, const QString& ASection, bool AKeepCurrent)
{
    const auto readBool = [&](const QString& AKey, bool ADefault) {
        const QString text =
            AIni.ReadString(ASection, AKey, ADefault ? QStringLiteral("1") : QStringLiteral("0"));
        // The texts 1 and true, in any letter case, mean on; all other text means off.
        return text == QLatin1String("1")
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    FAcShowDisabled->setChecked(
        readBool(QStringLiteral("aSearchProdShowDisabled"), FAcShowDisabled->isChecked()));
    // A saved id counts only if LoadCustomer accepts it; anything that is no positive number leads
    // to -1. The addresses are loaded before the label text is asked for.
    if (!(AKeepCurrent && FUserID > 0)) {
        bool ok = false;
        int id = AIni.ReadString(ASection, QStringLiteral("CustomerPE"), QStringLiteral("-1"))
                     .toInt(&ok);
        if (!ok)
            id = -1;
        FUserID = id > 0 ? LoadCustomer(id) : -1;
        if (FUserID > 0) {
            LoadCustomerAddresses(-1);
            AfterCustomerAddressesLoaded();
        }
        FShippingAddressLabel->setText(GetShippingAddressText());
        FAcAddAddress->setEnabled(FUserID > 0);
    }
    const struct {
        QComboBox* Picker;
        QString Key;
        // Called through a member pointer, and only if the picker is still blank, so a default is
        // not worked out without need.
        QVariant (TfmCustomPointOfSale::*Default)();
    } pickers[] = {{FShippingMethod, QStringLiteral("ShippingMethodLCB"),
                       &TfmCustomPointOfSale::GetDefaultShippingMethod},
        {FPaymentMethod, QStringLiteral("PaymentMethodLCB"),
            &TfmCustomPointOfSale::GetDefaultPaymentMethod},
        {FOrderStatus, QStringLiteral("OrderStatusLCB"),
            &TfmCustomPointOfSale::GetDefaultOrderStatus}};
    for (const auto& picker : pickers) {
        if (!(AKeepCurrent && !PickerBlank(picker.Picker))) {
            const QString text = AIni.ReadString(ASection, picker.Key, QString());
            bool ok = false;
            const int number = text.toInt(&ok);
            // Suppose 7 was saved but no entry carries it any more: SetPickerValue then clears the
            // selection, the picker counts as blank and the step below gives it its default.
            SetPickerValue(picker.Picker, ok ? QVariant(number) : QVariant(text));
        }
        if (PickerBlank(picker.Picker))
            SetPickerValue(picker.Picker, (this->*picker.Default)());
    }
    // The pane is shown unless the file says otherwise.
    ShowRightPane(readBool(QStringLiteral("btnRightPane"), true));
    // Needed at the end: a picker whose selection did not change sends no signal, and its label
    // would keep the old text.
    RefreshPickerLabels();
}

}  // namespace tb
