/*
 * Sets up the window in which filter groups are listed, edited and deleted, and ties it to its
 * command and screenshot steps. The window's constructor makes the two dock panels, and
 * CreateControllers later places the editor and the list in them. Saved links and confirmed
 * deletes are published as entity changes, which is how other windows learn of them. The
 * screenshot steps open the same window and walk from its first group to that group's first value.
 */
#include "catalog/Filters.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "catalog/CatalogWindow.h"
#include "catalog/CatalogWindows.h"
#include "catalog/CategoryBrowseDialog.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "ui/EditorBinder.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

}  // namespace

// --- List ------------------------------------------------------------------------------

void TDisplayerFilterGroup::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& c = ModelGetData().ci();
    // The id is added as a column although ApplyColumnVisibility hides it from the user.
    AddColumn(c.fnFilterGroup_FilterGroupId(), nullptr,
        c.FieldCaption(c.fnFilterGroup_FilterGroupId(), c.tnFilterGroup()), cfVirtual);
    AddCurrentLanguageColumn(nullptr, c.fnFilterGroupDescription_Name(),
        c.tnFilterGroupDescription(), cfReadOnly | cfVisible);
    AddFieldColumn(nullptr, c.fnFilterGroup_SortOrder(), c.tnFilterGroup(), cfReadOnly | cfVisible);
}

void TDisplayerFilterGroup::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& c = ModelGetData().ci();
    const IStoreLanguages* languages = c.sl();
    TTbGridDBTableView* view = TbGrid()->GridView();
    // The name column's field name depends on the language, so it is composed here from the
    // current one. Without a language list, language 1 is taken.
    WidenColumns(*view,
        {{FilterNameField(c.fnFilterGroupDescription_Name(),
              languages ? languages->GetCurrentLanguage() : QVariant(1)),
            260}});
    const int sort = view->GetColumnIndexByDbFieldName(c.fnFilterGroup_SortOrder());
    // The list starts sorted by sort order, lowest first; if the grid has no such column, no order
    // is set here.
    if (sort >= 0)
        view->SetSortOrder(view->Column(sort), TGridSortOrder::Ascending);
}

void TDisplayerFilterGroup::ApplyColumnVisibility()
{
    // The base class goes first, so that whatever visibility it applies cannot bring the id column
    // back.
    TOCDisplayerBaseGrid::ApplyColumnVisibility();
    TTbGridDBTableView* view = TbGrid()->GridView();
    const int index =
        view->GetColumnIndexByDbFieldName(ModelGetData().ci().fnFilterGroup_FilterGroupId());
    if (index >= 0) {
        view->SetColumnVisible(view->Column(index), false);
        // Hiding alone would still let the user switch the column on in the grid's customization.
        view->Column(index)->setVisibleForCustomization(false);
    }
}

// --- Editor ------------------------------------------------------------------------------

void TEditorFilterGroup::CreateTabs()
{
    TEditorTabSheet* tab = AddEntityTab(
        QStringLiteral("Filter Group"), QStringLiteral("si_folderopened_yellow_16_png"));
    tab->setObjectName(QStringLiteral("FilterGroupEditor"));
    FFrame = new TFrameEditorFilterGroup(Model(), tab);
    // The frame saves its links through the editor, which brings the rights check, the error
    // message and the change notice with it. The callback holds this editor's pointer, so it must
    // not be called after the editor is gone.
    FFrame->OnPostLinks = [this] { return PostLinks(); };
    tab->AddFrame(FFrame);
}

bool TEditorFilterGroup::PostLinks()
{
    // The same right as every other post of the editor.
    if (!IsUserAccessGranted(false)) {
        ShowHintWarning(this, QString(), NoRightToPostText(), false, 5);
        return false;
    }
    // A standard exception ends here: it is logged and shown, and the caller gets false. The
    // notice below is then skipped.
    try {
        Model().PostLinks();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TEditorFilterGroup.PostLinks"));
        ShowSaveFailure(this, ExceptionText(e));
        return false;
    }
    // Sent after the save, so that a window refreshing on it reads the new links.
    PubSubEntityChange()->Publish({kEntityChangeFilterGroup});
    return true;
}

// --- Controller ----------------------------------------------------------------------------

void TControllerFilters::DeleteWithConfirmation()
{
    // Every window that follows the groups refreshes on this notice: it is
    // sent only for a delete the user confirmed, also when it failed part-way.
    TDeleteAnswer answer(EditorFilterGroup());
    // Both objects must exist before the base call, in which the question is asked. Locals are
    // destroyed in reverse order, so the notice goes out while answer can still be read.
    TScopeExit announce([&answer] {
        if (answer.Confirmed())
            PubSubEntityChange()->Publish({kEntityChangeFilterGroupsBulk});
    });
    TControllerGridOf::DeleteWithConfirmation();
}

TInscription TControllerFilters::GetEditInscription() const
{
    // Each pair has a text for one group and one with the count: three selected groups give "Edit
    // (3)".
    return {QStringLiteral("Edit"), QStringLiteral("Edit (%d)"),
        QStringLiteral("Edit selected filter group"),
        QStringLiteral("Edit %d selected filter groups in bulk")};
}

TInscription TControllerFilters::GetDeleteInscription() const
{
    return {QStringLiteral("Delete"), QStringLiteral("Delete (%d)"),
        QStringLiteral("Delete selected filter group"),
        QStringLiteral("Delete %d selected filter groups")};
}

// --- Window ------------------------------------------------------------------------------

TfmFilters::TfmFilters(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Filters"))
{
    setObjectName(QStringLiteral("fmFilters"));
    setWindowTitle(QStringLiteral("Filters"));
    dpDisplayer = AddDockPanel(QStringLiteral("dpDisplayer"), QStringLiteral("Filter Group"));
    dpEditor =
        AddDockPanel(QStringLiteral("dpEditor"), QStringLiteral("Editor"), Qt::RightDockWidgetArea);
    // The panels need their layouts before the controllers place anything in them. Without margins
    // the content reaches the panel's edges.
    for (QDockWidget* panel : {dpDisplayer, dpEditor}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The widths act as shares when the window has another size: the list gets 320 of 1100, about
    // 29 percent.
    dksMain()->resizeDocks({dpDisplayer, dpEditor}, {320, 780}, Qt::Horizontal);
}

void TfmFilters::CreateControllers()
{
    // The editor's panel comes before the list's; swapped, each would appear in the other's place.
    FFilters = OwnController(MakeController<TControllerFilters>(
        this, nullptr, dpEditor->widget(), dpDisplayer->widget()));
}

// --- Registration ---------------------------------------------------------------------------

TfmFilters* ShowFilters(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmFilters>(AUi);
}

namespace {

// The filters window with its first group in the editor and its first value focused.
TFrameEditorFilterGroup* ShowFirstGroup(TUiServices& AUi)
{
    TfmFilters* window = ShowFilters(AUi);
    TControllerFilters* controller = window ? window->Filters() : nullptr;
    // Gives null when the window, its controller or its list is missing, so callers have to test
    // the result.
    if (controller == nullptr || controller->DisplayerFilterGroup() == nullptr)
        return nullptr;
    // The row is selected before the editor and its frame are asked for, as the values used below
    // are those of the selected group.
    SelectFirstRow(*controller->DisplayerFilterGroup(), *controller);
    TEditorFilterGroup* editor = controller->EditorFilterGroup();
    TFrameEditorFilterGroup* frame = editor ? editor->Frame() : nullptr;
    if (frame == nullptr)
        return nullptr;
    TTbGridDBTableView* values = frame->FiltersGrid()->GridView();
    // A group without values is no failure: the focus is left alone and the frame is still
    // returned.
    if (values->gridModel().rowCount() > 0)
        values->SetFocusedRow(0);
    // Called after the focus is set, so that the links shown are those of the first value.
    frame->ShowLinksOfValue();
    return frame;
}

}  // namespace

void RegisterFilterWindows(TUiServices& AUi)
{
    // The command keeps a reference to AUi, as do the steps below, so AUi must outlive them.
    AUi.Commands().RegisterMainCommand(QStringLiteral("acFilters"), [&AUi] { ShowFilters(AUi); });
    RegisterEntityStartPage<TfmFilters>(QStringLiteral("acFilters"));
    AddScreenshotCommandStep(QStringLiteral("filters"), QStringLiteral("acFilters"));
    AddScreenshotStep(QStringLiteral("filters-editor"), [&AUi](TfmMain&) -> QWidget* {
        // The result is not needed here: the step only brings the window into the wanted state.
        ShowFirstGroup(AUi);
        return nullptr;
    });
    // The browse dialog of the first value, over the filters window.
    AddScreenshotStep(QStringLiteral("category-browse"), [&AUi](TfmMain& AMain) -> QWidget* {
        TFrameEditorFilterGroup* frame = ShowFirstGroup(AUi);
        if (frame == nullptr)
            return nullptr;
        auto* dialog = new TCategoryBrowseDialog(frame);
        // The dialog deletes itself when closed, so the returned pointer is good only until then.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Read once, so that the categories and the products belong to the same value.
        const int value = frame->FocusedValueId();
        // Both selections are filled before Reload at the end, so that it already finds the linked
        // ids.
        dialog->SelectedCategories() = frame->GroupModel().Categories()->LinkedIds(value);
        dialog->SelectedProducts() = frame->GroupModel().Products()->LinkedIds(value);
        dialog->show();
        dialog->resize(900, 560);
        // A dialog is a window of its own and is moved in screen coordinates, hence the
        // conversion: its corner lands 140 to the right of and 150 below the main window's.
        dialog->move(AMain.mapToGlobal(QPoint(140, 150)));
        dialog->Reload();
        return dialog;
    });
}

}  // namespace tb
