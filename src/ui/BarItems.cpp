/*
 * Fills a tool bar with buttons that act on a grid: column fitting, view switches and an export
 * sub-menu. The constructor builds the chosen items one after another through place(), which
 * shares FPosition and FIsStart between them, so their order there decides the layout. It then
 * restores the saved view options and subscribes to the form's events; when the form closes, the
 * options are written back under the same keys. A click looks up the view to act on at that
 * moment. The functions at the end are shorthands for the constructor, some of which also lock the
 * bar.
 */
#include "ui/BarItems.h"

#include "app/ComponentUtils.h"
#include "foundation/LogFacade.h"
#include "platform/grid/TbGrid.h"
#include "ui/TbIniSettings.h"

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <exception>

namespace tb {

namespace {

// Separators are left out, so FPosition counts real items only: in a bar of A, separator, B,
// position 1 means B.
QList<QAction*> itemsOf(QToolBar* bar)
{
    QList<QAction*> items;
    for (QAction* action : bar->actions()) {
        if (!action->isSeparator())
            items.append(action);
    }
    return items;
}

// A theme without this icon gives a null icon, and the tool button then shows its caption instead.
QIcon themeIcon(const QString& name)
{
    return QIcon::fromTheme(name);
}

}  // namespace

// The grid becomes the parent and so deletes this object. Without AMasterView the grid's own
// GridView() is the master view; with neither it stays null, which the methods using it check for.
// An exception while building is logged and not passed on, leaving the object with the items made
// up to then.
TBarItems::TBarItems(TTbGrid* AGrid, QToolBar* ABar, TBarItemsList AItems, int APosition,
    TTbGridDBTableView* AMasterView, bool AManipulateChildViews)
    : QObject(AGrid), FGrid(AGrid),
      FGridMasterView(AMasterView ? AMasterView : (AGrid ? AGrid->GridView() : nullptr)),
      FBar(ABar), FPosition(APosition), FManipulateChildViews(AManipulateChildViews)
{
    try {
        // Zero asks for all items: the shift and the subtraction set each bit from 0 up to
        // biXLSXExport. A highest value of 3, for example, would give 16 - 1 = 15, binary 1111.
        if (AItems == 0)
            AItems = (1u << (biXLSXExport + 1)) - 1;
        // Captures AItems by value, so the zero case has to be resolved before this line.
        const auto has = [AItems](TBarItemType type) { return (AItems >> type) & 1u; };
        if (has(biBestFit)) {
            FBestFitButton = addButton(biBestFit, QStringLiteral("Adjust columns width"),
                QStringLiteral("BarButtonBestFit"), QStringLiteral("zoom-fit-best"), false);
            place(FBestFitButton, true);
            connect(FBestFitButton, &QAction::triggered, this, [this] {
                // Qt does not support exceptions that leave a slot, so they are caught and logged
                // here.
                try {
                    if (TTbGridDBTableView* view = actedView())
                        view->ApplyBestFit();
                } catch (const std::exception& e) {
                    LogException(e, QStringLiteral("TBarItems.BestFit"));
                }
            });
        }
        if (has(biAutoWidth)) {
            FAutoWidthButton = addButton(biAutoWidth, QStringLiteral("Auto Width"),
                QStringLiteral("BarButtonAutoWidth"), QStringLiteral("view-fullscreen"), true);
            place(FAutoWidthButton, false);
            connect(FAutoWidthButton, &QAction::toggled, this, [this](bool on) {
                try {
                    setAutoWidth(on);
                } catch (const std::exception& e) {
                    LogException(e, QStringLiteral("TBarItems.AutoWidth"));
                }
            });
        }
        if (has(biFilterRow))
            FFilterRowButton = addViewSwitch(biFilterRow, QStringLiteral("Filter Row"),
                QStringLiteral("BarButtonFilterRaw"), QStringLiteral("view-filter"), true);
        if (has(biGroupBox))
            FGroupBoxButton = addViewSwitch(biGroupBox, QStringLiteral("Group Box"),
                QStringLiteral("BarButtonGroupBox"), QStringLiteral("view-list-tree"), false);
        // The order of the rows is the order of the entries in the sub-menu.
        const struct {
            TBarItemType type;
            TGridExportFormat format;
            const char* caption;
            const char* suffix;
            const char* icon;
        } exports[] = {
            {biHTMLExport, TGridExportFormat::Html, "Export to .html file", "BarButtonExportHTML",
                "text-html"},
            {biXMLExport, TGridExportFormat::Xml, "Export to .xml file", "BarButtonExportXML",
                "text-xml"},
            {biTextExport, TGridExportFormat::Text, "Export to .txt file", "BarButtonExportText",
                "text-plain"},
            {biCsvExport, TGridExportFormat::Csv, "Export to .csv file", "BarButtonExportCsv",
                "text-csv"},
            {biXLSExport, TGridExportFormat::Xls, "Export to .xls file", "BarButtonExportXLS",
                "x-office-spreadsheet"},
            {biXLSXExport, TGridExportFormat::Xlsx, "Export to .xlsx file", "BarButtonExportXLSX",
                "x-office-spreadsheet"},
        };
        for (const auto& item : exports) {
            // The old binary format needs LibreOffice to convert the workbook.
            if (has(item.type) && (item.type != biXLSExport || XlsExportAvailable()))
                addExport(item.type, item.format, QString::fromLatin1(item.caption),
                    QString::fromLatin1(item.suffix), QString::fromLatin1(item.icon));
        }
        // Comes after the buttons are made, because it also sets their checked state.
        LoadViewOptions();
        FormObservable()->Subscribe(this, FBar ? FBar->window() : nullptr);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBarItems.Create"));
    }
}

TBarItems::~TBarItems()
{
    // Also runs when the constructor's try block ended before it reached Subscribe.
    FormObservable()->UnSubscribe(this);
}

QAction* TBarItems::addButton(TBarItemType, const QString& ACaption, const QString& ASuffix,
    const QString& AIcon, bool ACheckable)
{
    auto* action = new QAction(themeIcon(AIcon), ACaption, FBar);
    // The suffix keeps names apart within one bar, and the bar's name does so between bars:
    // "barOrders" gives "barOrdersBarButtonBestFit".
    action->setObjectName(FBar->objectName() + ASuffix);
    action->setToolTip(ACaption);
    action->setStatusTip(ACaption);
    action->setCheckable(ACheckable);
    return action;
}

// These switches act on the grid as a whole, not on the focused view. AFilterRow picks the filter
// row, otherwise the group box is switched.
QAction* TBarItems::addViewSwitch(TBarItemType AType, const QString& ACaption,
    const QString& ASuffix, const QString& AIcon, bool AFilterRow)
{
    QAction* button = addButton(AType, ACaption, ASuffix, AIcon, true);
    place(button, true);
    connect(button, &QAction::toggled, this, [this, AFilterRow](bool on) {
        if (!FGrid)
            return;
        if (AFilterRow)
            FGrid->SetFilterRowVisible(on);
        else
            FGrid->SetGroupBoxVisible(on);
    });
    return button;
}

// With AMove and a position of 0 or more, the action goes before the item at FPosition, which then
// advances so that the next one lands behind it. Otherwise it goes to the end and FPosition stays.
// Example: in A B C with position 1, the first button gives A, separator, X, B, C and FPosition
// becomes 2; the next finds B at index 2 and lands between X and B.
void TBarItems::place(QAction* AAction, bool AMove)
{
    const QList<QAction*> items = itemsOf(FBar);
    QAction* before = nullptr;
    if (AMove && FPosition >= 0) {
        if (FPosition < items.size())
            before = items.at(FPosition);
        ++FPosition;
    }
    if (FIsStart) {
        // The first item begins a group.
        FIsStart = false;
        // No separator is wanted where nothing would stand before it: in an empty bar, or when
        // inserting ahead of the first item.
        if (!items.isEmpty() && before != items.first())
            FBar->insertSeparator(before);
    }
    FBar->insertAction(before, AAction);
}

void TBarItems::addExport(TBarItemType AType, TGridExportFormat AFormat, const QString& ACaption,
    const QString& ASuffix, const QString& AIcon)
{
    // The sub-menu is created by the first export that is added, so a bar without exports gets
    // none.
    if (!FSubItem) {
        try {
            FSubItem = new QMenu(QStringLiteral("Export Grid"), FBar);
            QAction* menuAction = FSubItem->menuAction();
            menuAction->setObjectName(
                FBar->objectName() + QStringLiteral("BarSubMenuForDefaultExports"));
            menuAction->setIcon(themeIcon(QStringLiteral("document-export")));
            menuAction->setToolTip(QStringLiteral("Export Grid"));
            if (!FIsStart || !itemsOf(FBar).isEmpty()) {
                // The sub-menu begins a group of its own.
                const QList<QAction*> items = itemsOf(FBar);
                QAction* before =
                    FPosition >= 0 && FPosition < items.size() ? items.at(FPosition) : nullptr;
                FBar->insertSeparator(before);
                // Cleared so that place() does not add a second separator. Its FPosition lookup
                // still finds the same item, since separators are not counted.
                FIsStart = false;
            }
            place(menuAction, true);
            // The bar creates the tool button when the action is inserted, so this must follow
            // place(). InstantPopup opens the menu on a click anywhere on the button.
            if (auto* button = qobject_cast<QToolButton*>(FBar->widgetForAction(menuAction)))
                button->setPopupMode(QToolButton::InstantPopup);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TBarItems.SubItem"));
            // With the pointer null again, the next export tries to build the sub-menu anew; only
            // this one is skipped.
            FSubItem = nullptr;
            return;
        }
    }
    QAction* action = addButton(AType, ACaption, ASuffix, AIcon, false);
    FSubItem->addAction(action);
    exportButtons_.append({AType, action});
    connect(action, &QAction::triggered, this, [this, AFormat] { ExportClick(AFormat); });
}

// Null for a format that was not requested or, as with .xls, is not available.
QAction* TBarItems::ExportButton(TBarItemType AType) const
{
    for (const auto& entry : exportButtons_) {
        if (entry.first == AType)
            return entry.second;
    }
    return nullptr;
}

// A click on a tool button does not take the keyboard focus, so the view the user worked in can
// still be recognised by it. Without such a view, or when child views are not to be handled, the
// master view is the answer, which may be null.
TTbGridDBTableView* TBarItems::actedView() const
{
    if (FManipulateChildViews && FGrid) {
        for (TTbGridDBTableView* view : FGrid->Views()) {
            if (view->hasFocus() && view->isVisible())
                return view;
        }
    }
    return FGridMasterView;
}

void TBarItems::setAutoWidth(bool AOn)
{
    TTbGridDBTableView* view = actedView();
    if (!view)
        return;
    // Stretch shares the full width among the columns and stops the user from dragging them;
    // Interactive gives the dragging back.
    view->horizontalHeader()->setSectionResizeMode(
        AOn ? QHeaderView::Stretch : QHeaderView::Interactive);
}

bool TBarItems::autoWidth() const
{
    // Section 0 can speak for the whole header because setAutoWidth sets one mode for all
    // sections. The count is tested first, as an empty header has no section 0 to ask.
    return FGridMasterView && FGridMasterView->horizontalHeader()->count() > 0
        && FGridMasterView->horizontalHeader()->sectionResizeMode(0) == QHeaderView::Stretch;
}

// The master view's object name separates the settings of different grids, as in
// "OrdersViewTBarItemsGroupByBox". Views with equal names get equal keys, and renaming a view
// loses its saved options.
QString TBarItems::OptionName(const QString& AOption) const
{
    return (FGridMasterView ? FGridMasterView->objectName() : QString())
        + QStringLiteral("TBarItems") + AOption;
}

void TBarItems::LoadViewOptions()
{
    if (!FGridMasterView)
        return;
    TTbIniSettings& ini = TTbIniSettings::GetIniSettings();
    const TTbIniSettingsScope scope(ini);
    // The present state is passed as the default, so an option never saved leaves the grid as it
    // is.
    const bool width = ini.GetBoolean(OptionName(QStringLiteral("ColumnAutoWidth")), autoWidth());
    const bool filter = ini.GetBoolean(
        OptionName(QStringLiteral("FilterRowVisible")), FGrid && !FGrid->FilterRow()->isHidden());
    const bool group = ini.GetBoolean(
        OptionName(QStringLiteral("GroupByBox")), FGrid && !FGrid->GroupBox()->isHidden());
    // Applied directly as well as through the buttons: a new button is already unchecked, so
    // setChecked(false) emits no toggled signal and an option saved as off would not reach the
    // grid.
    setAutoWidth(width);
    if (FGrid) {
        FGrid->SetFilterRowVisible(filter);
        FGrid->SetGroupBoxVisible(group);
    }
    if (FAutoWidthButton)
        FAutoWidthButton->setChecked(width);
    if (FFilterRowButton)
        FFilterRowButton->setChecked(filter);
    if (FGroupBoxButton)
        FGroupBoxButton->setChecked(group);
}

void TBarItems::SaveViewOptions() const
{
    if (!FGridMasterView || !FGrid)
        return;
    TTbIniSettings& ini = TTbIniSettings::GetIniSettings();
    const TTbIniSettingsScope scope(ini);
    ini.SetBoolean(OptionName(QStringLiteral("ColumnAutoWidth")), autoWidth());
    // isHidden() tells whether the row itself was hidden. isVisible() would also be false whenever
    // the window around it is not shown.
    ini.SetBoolean(OptionName(QStringLiteral("FilterRowVisible")), !FGrid->FilterRow()->isHidden());
    ini.SetBoolean(OptionName(QStringLiteral("GroupByBox")), !FGrid->GroupBox()->isHidden());
}

void TBarItems::OnFormClose(QWidget*, TCloseAction&)
{
    // A failure to save is only logged, so it does not disturb the closing of the form.
    try {
        SaveViewOptions();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBarItems.OnFormClose"));
    }
}

// Gives the name without extension, which ExportClick appends. A name set in FExportFileName wins,
// then the window title, then a fixed name.
QString TBarItems::DefaultExportName() const
{
    if (!FExportFileName.isEmpty())
        return FExportFileName;
    QWidget* form = FBar ? FBar->window() : nullptr;
    if (form && !form->windowTitle().trimmed().isEmpty())
        return UniqueComponentName(form, form->windowTitle());
    return QStringLiteral("VantropeTillbayExportFile");
}

void TBarItems::ExportClick(TGridExportFormat AFormat)
{
    // Chosen before the dialog opens, because the dialog takes the focus that actedView() goes by.
    TTbGridDBTableView* view = actedView();
    if (!view)
        return;
    const QString proposed = DefaultExportName() + QLatin1Char('.') + GridExportExtension(AFormat);
    QString fileName;
    // A set FAskFileName replaces the dialog. Its answer is used as it is, whereas the dialog adds
    // the default suffix to a name typed without one.
    if (FAskFileName) {
        fileName = FAskFileName(GridExportQtFilter(AFormat), proposed);
    } else {
        QFileDialog dialog(FBar ? FBar->window() : nullptr);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(GridExportQtFilter(AFormat));
        dialog.selectFile(proposed);
        dialog.setDefaultSuffix(GridExportExtension(AFormat));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            fileName = dialog.selectedFiles().first();
    }
    // An empty name means the user cancelled, and nothing is exported.
    if (fileName.isEmpty())
        return;
    ExportGridView(*view, fileName, AFormat);
}

TBarItems* CreateGridBarItems(QToolBar* ABar, TTbGrid* AGrid, int APosition,
    bool AManipulateChildViews, TTbGridDBTableView* AView, TBarItemsList AItems)
{
    return new TBarItems(AGrid, ABar, AItems, APosition, AView, AManipulateChildViews);
}

TBarItems* AddGridBarItemsForView(
    QToolBar* ABar, TTbGrid* AGrid, TTbGridDBTableView* AView, int APosition, TBarItemsList AItems)
{
    return CreateGridBarItems(ABar, AGrid, APosition, true, AView, AItems);
}

TBarItems* AddGridBarItemsLocked(QToolBar* ABar, TTbGrid* AGrid, TTbGridDBTableView* AView)
{
    // Position -1 appends the items at the end of the bar, and 0 asks for all of them.
    TBarItems* items = AddGridBarItemsForView(ABar, AGrid, AView, -1, 0);
    LockGridBar(ABar);
    return items;
}

TBarItems* AddGridBarItemsForGrid(QToolBar* ABar, TTbGrid* AGrid)
{
    // The null view makes the constructor take the grid's own master view.
    TBarItems* items = CreateGridBarItems(ABar, AGrid, -1, true, nullptr, 0);
    LockGridBar(ABar);
    return items;
}

void LockGridBar(QToolBar* ABar)
{
    if (!ABar)
        return;
    ABar->setMovable(false);
    ABar->setFloatable(false);
    ABar->setAllowedAreas(Qt::NoToolBarArea);
    // Greys out the bar's entry in the main window's context menu, through which the user could
    // otherwise hide it.
    ABar->toggleViewAction()->setEnabled(false);
}

}  // namespace tb
