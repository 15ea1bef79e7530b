/*
 * Builds the two linked halves of the attributes window: a grid, an editor and a controller for
 * the groups, and the same for their attributes. The grids and editors take table and field names
 * from the shop connection, and language-dependent columns also carry the current language id. The
 * group controller is made first and handed to the attribute controller as its master, which lets
 * the groups' selection steer the attribute side. Registration at the end ties the opening
 * command, the start page and the screenshot steps to this window.
 */
#include "catalog/Attributes.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "catalog/CatalogWindow.h"
#include "catalog/CatalogWindows.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "ui/EditorBinder.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The Content tab of a group or attribute editor: the name rows, then the
// sort order.
TFrameSharedEditorVerticalGridBrantle* AddContentTab(TEditorBrantle& AEditor,
    TSharedModelEditDataBase& AModel, const TOCConnectionInfo& AShop,
    const QString& ADescriptionTable, const QString& ANameField, const QString& AMainTable,
    const QString& ASortOrderField, TEditPropertiesClass ASortOrderProperties)
{
    TFrameSharedEditorVerticalGridBrantle* frame =
        AddNamesContentTab(AEditor, AModel, AShop, ADescriptionTable, ANameField);
    // The names sit in the description table but the sort order in the main table, so this row is
    // given its own table. It goes into the frame that already holds the names, and that same
    // frame is returned for the editor to keep.
    frame->CreateFieldRow(ASortOrderProperties, ASortOrderField, AMainTable);
    return frame;
}

}  // namespace

// --- Lists -------------------------------------------------------------------------------

TDisplayerFilterAttribute::TDisplayerFilterAttribute(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterAssignment(AOwner, ABar, ABarManager, TOwnAssignmentFilters{})
{
    // Added first, because the next line picks the filter by this name. Making it current here
    // means the list starts out limited to the selected groups instead of showing all attributes.
    AddFilter(AssignedFilterName(), QStringLiteral("Filter by selected group(s)"), ftPredefined);
    SetCurrentFilter(AssignedFilterName());
}

void TDisplayerAttributeGroup::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& c = ModelGetData().ci();
    // The key can be seen and searched but not edited: it has cfReadOnly where the other columns
    // have cfImmediatePost.
    AddColumn(c.fnAttributeGroup_AttributeGroupId(), nullptr,
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")),
        cfReadOnly | cfVisible | cfSearchable);
    AddCurrentLanguageColumn(nullptr, c.fnAttributeGroupDescription_Name(),
        c.tnAttributeGroupDescription(), cfImmediatePost | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        c.fnAttributeGroup_SortOrder(), c.tnAttributeGroup(),
        cfImmediatePost | cfVisible | cfSearchable);
}

void TDisplayerAttributeGroup::CreateFrame()
{
    // The base call has to come first, since the widths below are set on the grid view reached
    // through TbGrid().
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& c = ModelGetData().ci();
    // Widths are matched to columns by field name. The name column's field depends on the
    // language, so it is composed with the current language id; the bare description field would
    // not identify the column.
    WidenColumns(*TbGrid()->GridView(),
        {{c.fnAttributeGroup_AttributeGroupId(), 60},
            {AttributeNameField(c.fnAttributeGroupDescription_Name(), c.CurrentLanguageId(-1)),
                300}});
}

void TDisplayerAttribute::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& c = ModelGetData().ci();
    // The group column gets 160 against 60 for the id, because its lookup shows a group's name
    // although the field holds a group id.
    WidenColumns(*TbGrid()->GridView(),
        {{c.fnAttribute_AttributeId(), 60}, {c.fnAttribute_AttributeGroupId(), 160},
            {AttributeNameField(c.fnAttributeDescription_Name(), c.CurrentLanguageId(-1)), 300}});
}

TSharedDisplayerBaseGrid::TFilterFactory TDisplayerAttribute::DisplayerFilterClass() const
{
    // Returns a factory, not a filter: the caller supplies the owner, toolbar and bar manager when
    // it wants one made. The lambda captures nothing, so it does not depend on this displayer's
    // lifetime.
    return [](QObject* AOwner, QToolBar* ABar, TTbBarManager* AManager) -> TDisplayerFilterBase* {
        return new TDisplayerFilterAttribute(AOwner, ABar, AManager);
    };
}

void TDisplayerAttribute::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& c = ModelGetData().ci();
    const int editable = cfImmediatePost | cfVisible | cfSearchable;
    AddColumn(c.fnAttribute_AttributeId(), nullptr,
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")),
        cfReadOnly | cfVisible | cfSearchable);
    // Edited through the group lookup, which stores the group id and lists the groups by their
    // name in the current language.
    AddFieldColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesAttributeGroup>(),
        c.fnAttribute_AttributeGroupId(), c.tnAttribute(), editable);
    AddCurrentLanguageColumn(
        nullptr, c.fnAttributeDescription_Name(), c.tnAttributeDescription(), editable);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        c.fnAttribute_SortOrder(), c.tnAttribute(), editable);
}

void TDisplayerAttribute::ApplyColumnVisibility()
{
    const QString group = ModelGetData().ci().fnAttribute_AttributeGroupId();
    // Worked out before the base call and kept in a local, because the answer is needed again
    // afterwards. The skip is tied to the current filter and to FVirtualColumns.
    const bool assigned = SkipColumnWhileAssigned(Filter(), group, FVirtualColumns);
    TOCDisplayerBaseGrid::ApplyColumnVisibility();
    // Hiding comes last, so that the base class's own visibility pass cannot undo it.
    if (assigned)
        HideSkippedColumn(*TbGrid()->GridView(), group);
}

// --- Editors -----------------------------------------------------------------------------

void TEditorAttributeGroup::CreateTabs()
{
    // FContent is null until this runs, so ContentFrame() has nothing to return before the tabs
    // are created.
    FContent = AddContentTab(*this, Model(), ci(), ci().tnAttributeGroupDescription(),
        ci().fnAttributeGroupDescription_Name(), ci().tnAttributeGroup(),
        ci().fnAttributeGroup_SortOrder(), EditPropertiesClass<TTbSpinEditIntegerProperties>());
}

void TEditorAttribute::CreateTabs()
{
    FContent = AddContentTab(*this, Model(), ci(), ci().tnAttributeDescription(),
        ci().fnAttributeDescription_Name(), ci().tnAttribute(), ci().fnAttribute_SortOrder(),
        EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>());
}

// --- Controllers ---------------------------------------------------------------------------

TInscription TControllerAttributeGroup::GetEditInscription() const
{
    // The order is single caption, bulk caption, single hint, bulk hint. %d stands for the number
    // of selected entities, so three groups give "Edit (3)". The other inscriptions here keep the
    // same order.
    return {QStringLiteral("Edit"), QStringLiteral("Edit (%d)"),
        QStringLiteral("Edit selected attribute group"),
        QStringLiteral("Edit %d selected attribute groups in bulk")};
}

TInscription TControllerAttributeGroup::GetDeleteInscription() const
{
    return {QStringLiteral("Delete"), QStringLiteral("Delete (%d)"),
        QStringLiteral("Delete selected attribute group"),
        QStringLiteral("Delete %d selected attribute groups")};
}

void TControllerAttribute::LinkToController(TControllerBaseEntity* AMaster)
{
    // The base link is made first, then the edit model is given the address of the master editor's
    // id list. AMaster must therefore be set and have an editor whenever this controller has one.
    TControllerGridOf::LinkToController(AMaster);
    // New attributes join the first of the groups selected beside them.
    if (TEditorAttribute* editor = EditorAttribute())
        editor->Model().Link(&AMaster->Editor()->IdList());
}

TInscription TControllerAttribute::GetEditInscription() const
{
    return {QStringLiteral("Edit"), QStringLiteral("Edit (%d)"),
        QStringLiteral("Edit selected attribute"),
        QStringLiteral("Edit %d selected attributes in bulk")};
}

TInscription TControllerAttribute::GetDeleteInscription() const
{
    return {QStringLiteral("Delete"), QStringLiteral("Delete (%d)"),
        QStringLiteral("Delete selected attribute"),
        QStringLiteral("Delete %d selected attributes")};
}

// --- Window ------------------------------------------------------------------------------

TfmAttributes::TfmAttributes(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Attributes"))
{
    setObjectName(QStringLiteral("fmAttributes"));
    setWindowTitle(QStringLiteral("Attributes"));
    // Groups on the left, the selected groups' attributes on the right,
    // each list above its editor.
    dpAttributeGroup =
        AddDockPanel(QStringLiteral("dpAttributeGroup"), QStringLiteral("Attribute Groups"));
    dpAttributeGroupEdit = AddDockPanel(
        QStringLiteral("dpAttributeGroupEdit"), QStringLiteral("Edit Attribute Group"));
    dpAttribute = AddDockPanel(
        QStringLiteral("dpAttribute"), QStringLiteral("Attributes"), Qt::RightDockWidgetArea);
    dpAttributeEdit = AddDockPanel(QStringLiteral("dpAttributeEdit"),
        QStringLiteral("Edit Attribute"), Qt::RightDockWidgetArea);
    // Each panel's widget gets its layout here, before CreateControllers hands these widgets to
    // the controllers as the places for their lists and editors. Zero margins let the content
    // reach the panel's edges.
    for (QDockWidget* panel :
        {dpAttributeGroup, dpAttributeGroupEdit, dpAttribute, dpAttributeEdit}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Qt treats the sizes as relative weights when they do not fit the window: 440 to 560 gives
    // the groups 44 percent of the shared width.
    dksMain()->resizeDocks({dpAttributeGroup, dpAttribute}, {440, 560}, Qt::Horizontal);
    // With 420 to 200, a list gets about two thirds of the height and its editor the rest, on both
    // sides.
    dksMain()->resizeDocks({dpAttributeGroup, dpAttributeGroupEdit}, {420, 200}, Qt::Vertical);
    dksMain()->resizeDocks({dpAttribute, dpAttributeEdit}, {420, 200}, Qt::Vertical);
}

void TfmAttributes::CreateControllers()
{
    // No master is passed, as the groups lead. The editor's panel comes before the list's panel in
    // the arguments; swapping them would exchange the two places.
    FControllerAttributeGroup = OwnController(MakeController<TControllerAttributeGroup>(
        this, nullptr, dpAttributeGroupEdit->widget(), dpAttributeGroup->widget()));
    // Must follow the line above, which sets the master passed here. Both members are QPointers,
    // so they turn null if a controller is destroyed, and the accessors then return null.
    FControllerAttribute = OwnController(MakeController<TControllerAttribute>(
        this, FControllerAttributeGroup.data(), dpAttributeEdit->widget(), dpAttribute->widget()));
}

// --- Registration ---------------------------------------------------------------------------

TfmAttributes* ShowAttributes(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmAttributes>(AUi);
}

void RegisterAttributeWindows(TUiServices& AUi)
{
    // The lambda holds AUi by reference, so AUi has to outlive the registered command. The same
    // holds for the screenshot step below.
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acAttribute"), [&AUi] { ShowAttributes(AUi); });
    RegisterEntityStartPage<TfmAttributes>(QStringLiteral("acAttribute"));
    AddScreenshotCommandStep(QStringLiteral("attributes"), QStringLiteral("acAttribute"));
    // A group chosen, its attributes listed, one of them in the editor.
    AddScreenshotStep(QStringLiteral("attributes-editor"), [&AUi](TfmMain&) -> QWidget* {
        TfmAttributes* window = ShowAttributes(AUi);
        // A missing window yields null controllers, so the single check below covers both a window
        // that did not open and a controller that is not there.
        TControllerAttributeGroup* groups = window ? window->ControllerAttributeGroup() : nullptr;
        TControllerAttribute* attributes = window ? window->ControllerAttribute() : nullptr;
        if (groups == nullptr || attributes == nullptr)
            return nullptr;
        TTbGridDBTableView* view = groups->DisplayerAttributeGroup()->TbGrid()->GridView();
        // A shop without groups has nothing to select, and the step ends with the window merely
        // open.
        if (view->gridModel().rowCount() == 0)
            return nullptr;
        // Focus and selection are set separately, and both before the editor is loaded. The group
        // must be selected before the attribute rows are counted, since that list is filtered by
        // the selected groups.
        view->SetFocusedRow(0);
        view->SelectRow(0, true);
        groups->Binder()->LoadEditor(false);
        TTbGridDBTableView* list = attributes->DisplayerAttribute()->TbGrid()->GridView();
        // The first group may have no attributes; then only the group's editor is loaded.
        if (list->gridModel().rowCount() > 0) {
            list->SetFocusedRow(0);
            list->SelectRow(0, true);
            attributes->Binder()->LoadEditor(false);
        }
        return nullptr;
    });
}

}  // namespace tb
