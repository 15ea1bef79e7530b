/*
 * Builds the customers window: groups above customers on the left, their editors on the right, and
 * the commands that open it. Each list has a displayer, which sets up columns, widths and
 * captions, and a controller, which ties the list to its editor panel. The customer controller is
 * created with the group controller, and the customer list starts on the "Assigned" filter, which
 * follows the selected groups. While that filter is on, the group column is hidden. Registration
 * adds the main command, the start page and the screenshot steps that drive the same window.
 */
#include "catalog/CustomersTb.h"

#include "app/MainCommands.h"
#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "catalog/CatalogWindows.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/TextHelpers.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "ui/ColumnList.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorBinder.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The id column takes the list's caption; every other field its readable name.
QString SearchCaption(
    const QString& AIdField, const QString& AFieldName, const QString& AListCaption)
{
    // Callers fetch the list caption for the id field alone and pass an empty text for other
    // fields, which never read it.
    if (AFieldName == AIdField)
        return AListCaption;
    return HumanizeIdentifier(AFieldName);
}

}  // namespace

// --- Customer groups ---------------------------------------------------------------------

void TDisplayerCustomerGroup::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    // Kept as members because the cell style handler set in CreateFrame uses both each time it
    // styles a cell, long after this method has returned.
    FDefaultID = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
    FDefaultSufix =
        GetStringConstant(QStringLiteral("cvDefaultSufix"), QStringLiteral("(Default)"));
    const QString table = shop.tnCustomerGroup();
    AddColumn(shop.fnCustomerGroup_CustomerGroupId(), EditPropertiesClass<TTbIdEditProperties>(),
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")),
        cfReadOnly | cfVisible | cfSearchable);
    TTbGridDBTableView* view = TbGrid()->GridView();
    const int idIndex = view->GetColumnIndexByDbFieldName(shop.fnCustomerGroup_CustomerGroupId());
    // The column may be missing from the view, in which case the index is negative and FColumnID
    // stays null.
    FColumnID = idIndex >= 0 ? view->Column(idIndex) : nullptr;
    AddCurrentLanguageColumn(nullptr, shop.fnCustomerGroupDescription_Name(),
        shop.tnCustomerGroupDescription(), cfImmediatePost | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbRadioButtonPropertiesYesNo>(),
        shop.fnCustomerGroup_Approval(), table, cfImmediatePost | cfVisible);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        shop.fnCustomerGroup_SortOrder(), table, cfImmediatePost | cfVisible | cfSearchable);
    // Added without cfVisible, and ApplyColumnVisibility also puts it on the skipped list.
    AddFieldColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        shop.dfCustomerGroup_IsDefault(), table, cfReadOnly);
}

void TDisplayerCustomerGroup::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    // The default group's row: bold, its name followed by "(Default)".
    const QString nameField = shop.sl()
        ? shop.sl()->CreateFieldName(
            shop.fnCustomerGroupDescription_Name(), shop.sl()->GetCurrentLanguage())
        : shop.fnCustomerGroupDescription_Name();
    // The name field is captured by value because the handler outlives this method; the default id
    // is read through this at each call. With FDefaultID 1, the cells of the row with key 1 turn
    // bold, and its name cell also gets " (Default)" appended.
    TbGrid()->GridView()->gridModel().setOnCellStyle(
        [this, nameField](
            const QVariant& AKey, const TTbGridColumn& AColumn, TGridCellStyle& AStyle) {
            // An id of 0 or less means there is no default group to mark. The key is compared as
            // text, so it matches whether it is held as a number or a string.
            if (FDefaultID <= 0 || AKey.toString() != QString::number(FDefaultID))
                return;
            AStyle.Bold = true;
            if (AColumn.fieldName() == nameField)
                AStyle.Suffix = u' ' + FDefaultSufix;
        });
    WidenColumns(
        *TbGrid()->GridView(), {{shop.fnCustomerGroup_CustomerGroupId(), 60}, {nameField, 200}});
}

void TDisplayerCustomerGroup::ApplyColumnVisibility()
{
    // The flag is for the program, not for the list.
    const QString flag = ModelGetData().ci().dfCustomerGroup_IsDefault();
    // This method can run many times, so the flag is added once at most. It has to be in the list
    // before the base class applies the visibility.
    if (!ColumnList()->IsSkipped(flag))
        ColumnList()->SkippedColumns().append(flag);
    TOCDisplayerBaseGrid::ApplyColumnVisibility();
}

QString TDisplayerCustomerGroup::GetFieldCaptionForSearch(const QString& AFieldName) const
{
    const QString id = ModelGetData().ci().fnCustomerGroup_CustomerGroupId();
    // The base caption is asked for the id field alone; the other fields get theirs from the field
    // name in SearchCaption.
    return SearchCaption(id, AFieldName,
        AFieldName == id ? TOCDisplayerBaseGrid::GetFieldCaptionForSearch(AFieldName) : QString());
}

TInscription TControllerCustomerGroup::GetEditInscription() const
{
    // The default holds four parts split by line breaks: the short text for one and for several,
    // then the long text for one and for several. Those for several carry %d for the count.
    return NamedInscription(QStringLiteral("cvEditCustomerGroupActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected customer group\nEdit %d selected "
                       "customer groups in bulk"));
}

TInscription TControllerCustomerGroup::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDelCustomerGroupActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected customer group\nDelete %d "
                       "selected customer groups"));
}

// --- Customers --------------------------------------------------------------------------------

TDisplayerFilterCustomer::TDisplayerFilterCustomer(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterAssignment(AOwner, ABar, ABarManager, TOwnAssignmentFilters{})
{
    // The filter has to exist before it is made current by name, so these two calls keep this
    // order. The name is also what TDisplayerCustomer compares against when it decides on the
    // group column.
    AddAssignmentFilters();
    SetCurrentFilter(QStringLiteral("Assigned"));
}

void TDisplayerFilterCustomer::AddAssignmentFilters()
{
    AddFilter(
        QStringLiteral("Assigned"), QStringLiteral("Filter by selected group(s)"), ftPredefined);
}

TSharedDisplayerBaseGrid::TFilterFactory TDisplayerCustomer::DisplayerFilterClass() const
{
    // Hands back a factory rather than a filter: the caller supplies owner, tool bar and bar
    // manager when it wants one made, and the new filter is given that owner.
    return [](QObject* AOwner, QToolBar* ABar, TTbBarManager* AManager) -> TDisplayerFilterBase* {
        return new TDisplayerFilterCustomer(AOwner, ABar, AManager);
    };
}

void TDisplayerCustomer::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    const QString table = shop.tnCustomer();
    AddColumn(shop.fnCustomer_CustomerId(), EditPropertiesClass<TTbIdEditProperties>(),
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")),
        cfReadOnly | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesCustomerGroup>(),
        shop.fnCustomer_CustomerGroupId(), table,
        cfImmediatePost | cfVisible | cfSearchable | cfVirtual);
    for (const QString& field : {shop.fnCustomer_Firstname(), shop.fnCustomer_Lastname(),
             shop.fnCustomer_Email(), shop.fnCustomer_Telephone(), shop.fnCustomer_Fax()})
        AddFieldColumn(nullptr, field, table, cfImmediatePost | cfVisible | cfSearchable);
    // Shops before 2.0 name no `safe`: no column.
    for (const QString& field :
        {shop.fnCustomer_Newsletter(), shop.fnCustomer_Status(), shop.fnCustomer_Safe()}) {
        if (!field.isEmpty())
            AddFieldColumn(EditPropertiesClass<TTbRadioButtonPropertiesEnabledDisabled>(), field,
                table, cfImmediatePost | cfVisible);
    }
}

void TDisplayerCustomer::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    // Widths are set after the base class has created the frame, since they apply to the columns
    // of its grid view.
    WidenColumns(*TbGrid()->GridView(),
        {{shop.fnCustomer_CustomerId(), 50}, {shop.fnCustomer_CustomerGroupId(), 110},
            {shop.fnCustomer_Firstname(), 90}, {shop.fnCustomer_Lastname(), 100},
            {shop.fnCustomer_Email(), 200}, {shop.fnCustomer_Telephone(), 110}});
}

void TDisplayerCustomer::ApplyColumnVisibility()
{
    const QString group = ModelGetData().ci().fnCustomer_CustomerGroupId();
    QStringList& skipped = ColumnList()->SkippedColumns();
    // A displayer without a filter counts as not assigned, so the group column is then not hidden
    // by this method.
    const bool assigned =
        Filter() && Filter()->GetCurrentFilter().FilterName == QStringLiteral("Assigned");
    // FGroupHiddenByFilter records that the entry was added here. If the group column was already
    // skipped for another reason, the flag stays false and leaving the filter does not bring the
    // column back. Otherwise "Assigned" adds the entry and the next different filter removes it.
    if (assigned && !skipped.contains(group)) {
        skipped.append(group);
        FGroupHiddenByFilter = true;
    } else if (!assigned && FGroupHiddenByFilter) {
        skipped.removeAll(group);
        FGroupHiddenByFilter = false;
    }
    TOCDisplayerBaseGrid::ApplyColumnVisibility();
}

void TDisplayerCustomer::DoBeforeRefreshData()
{
    TOCDisplayerBaseGrid::DoBeforeRefreshData();
    // The current filter may have changed since the last read, so the group column is hidden or
    // shown again before the new rows arrive.
    ApplyColumnVisibility();
}

QString TDisplayerCustomer::GetFieldCaptionForSearch(const QString& AFieldName) const
{
    const QString id = ModelGetData().ci().fnCustomer_CustomerId();
    return SearchCaption(id, AFieldName,
        AFieldName == id ? TOCDisplayerBaseGrid::GetFieldCaptionForSearch(AFieldName) : QString());
}

TInscription TControllerCustomer::GetEditInscription() const
{
    return NamedInscription(QStringLiteral("cvEditCustomerActionText"),
        QStringLiteral(
            "Edit\nEdit (%d)\nEdit selected customer\nEdit %d selected customers in bulk"));
}

TInscription TControllerCustomer::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDelCustomerActionText"),
        QStringLiteral(
            "Delete\nDelete (%d)\nDelete selected customer\nDelete %d selected customers"));
}

// --- Window ---------------------------------------------------------------------------------

TfmCustomersTb::TfmCustomersTb(QWidget* AOwner)
    : TfmSharedChild(AOwner, QStringLiteral("Customers"))
{
    setObjectName(QStringLiteral("fmCustomersTb"));
    setWindowTitle(QStringLiteral("Customers"));
    dpCustomerGroups =
        AddDockPanel(QStringLiteral("dpCustomerGroups"), QStringLiteral("Customer Groups"));
    dpCustomers = AddDockPanel(QStringLiteral("dpCustomers"), QStringLiteral("Customers"));
    dpCustomerGroupEditor = AddDockPanel(QStringLiteral("dpCustomerGroupEditor"),
        QStringLiteral("Editor Customer Groups"), Qt::RightDockWidgetArea);
    dpCustomerEditor = AddDockPanel(QStringLiteral("dpCustomerEditor"),
        QStringLiteral("Editor Customers"), Qt::RightDockWidgetArea);
    for (QDockWidget* panel :
        {dpCustomerGroups, dpCustomers, dpCustomerGroupEditor, dpCustomerEditor}) {
        // Each panel needs a layout of its own before CreateControllers hands its widget over as
        // the place for a list or an editor. Zero margins let the content fill the panel.
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Splitting puts the second panel below the first, so both columns have groups on top and
    // customers underneath.
    dksMain()->splitDockWidget(dpCustomerGroups, dpCustomers, Qt::Vertical);
    dksMain()->splitDockWidget(dpCustomerGroupEditor, dpCustomerEditor, Qt::Vertical);
    dksMain()->resizeDocks({dpCustomerGroups, dpCustomerGroupEditor}, {700, 440}, Qt::Horizontal);
    // Qt treats these sizes as weights when they do not fit the space: 200 to 500 in a height of
    // 1050 gives about 300 for the groups and 750 for the customers.
    dksMain()->resizeDocks({dpCustomerGroups, dpCustomers}, {200, 500}, Qt::Vertical);
    dksMain()->resizeDocks({dpCustomerGroupEditor, dpCustomerEditor}, {200, 500}, Qt::Vertical);
}

void TfmCustomersTb::CreateControllers()
{
    // The group controller comes first because the customer controller takes it as an argument. It
    // has none above it itself, hence the null.
    FCustomerGroup = OwnController(MakeController<TControllerCustomerGroup>(
        this, nullptr, dpCustomerGroupEditor->widget(), dpCustomerGroups->widget()));
    FCustomer = OwnController(MakeController<TControllerCustomer>(
        this, FCustomerGroup.data(), dpCustomerEditor->widget(), dpCustomers->widget()));
}

// --- Registration -----------------------------------------------------------------------------

TfmCustomersTb* ShowCustomers(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmCustomersTb>(AUi);
}

void RegisterCustomerWindows(TUiServices& AUi)
{
    // The handler keeps a reference to AUi, as do the screenshot steps below, so the services must
    // outlive these registrations.
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acCustomerSM"), [&AUi] { ShowCustomers(AUi); });
    RegisterEntityStartPage<TfmCustomersTb>(QStringLiteral("acCustomerSM"));
    AddScreenshotCommandStep(QStringLiteral("customers"), QStringLiteral("acCustomerSM"));
    AddScreenshotStep(QStringLiteral("customer-editor"), [&AUi](TfmMain&) -> QWidget* {
        // The window or either controller may be missing, so each pointer is checked before use
        // and the step then does less instead of failing. The group row is selected before the
        // customer row because the customer list is filtered by the selected groups.
        TfmCustomersTb* window = ShowCustomers(AUi);
        TControllerCustomerGroup* groups = window ? window->CustomerGroups() : nullptr;
        TControllerCustomer* customers = window ? window->Customers() : nullptr;
        if (groups && groups->DisplayerCustomerGroup())
            SelectFirstRow(*groups->DisplayerCustomerGroup(), *groups);
        if (customers && customers->DisplayerCustomer())
            SelectFirstRow(*customers->DisplayerCustomer(), *customers);
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("customer-addresses"), [&AUi](TfmMain&) -> QWidget* {
        TfmCustomersTb* window = ShowCustomers(AUi);
        // The editor is reached through window and controller, and any of the three may be null;
        // the tab is then left as it is.
        TEditorCustomer* editor =
            window && window->Customers() ? window->Customers()->EditorCustomer() : nullptr;
        if (editor)
            editor->FocusTab(QStringLiteral("TabAddress"));
        return nullptr;
    });
    // The customer shown gets another telephone number and is saved, the
    // password row left empty: the shop's password stays.
    AddScreenshotStep(QStringLiteral("customer-saved"), [&AUi](TfmMain&) -> QWidget* {
        // Selects no row itself: it works on the customer the editor already shows. The change is
        // really saved, so running this step alters that customer's data.
        TfmCustomersTb* window = ShowCustomers(AUi);
        TEditorCustomer* editor =
            window && window->Customers() ? window->Customers()->EditorCustomer() : nullptr;
        TVerticalGridWithEmail* general = editor ? editor->GeneralFrame() : nullptr;
        TVGRow* telephone =
            general ? general->GetRowByFieldName(general->ci().fnCustomer_Telephone()) : nullptr;
        // Ends the step before any tab change when the editor, its general frame or the telephone
        // row is absent.
        if (telephone == nullptr)
            return nullptr;
        editor->FocusTab(QStringLiteral("tsGeneral"));
        // Saved only if the grid accepts the new value; a refused value leaves the customer
        // untouched by this step.
        if (general->VerticalGrid()->SetValue(*telephone, QStringLiteral("01632 960 999")))
            editor->ApplyChanges();
        return nullptr;
    });
}

}  // namespace tb
