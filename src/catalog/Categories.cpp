/*
 * Shows the category tree beside an editor and an image panel, and carries out moves and deletes
 * of categories. The displayer builds the columns, adds product counts to the names and picks the
 * folder icons; the counts come from a second read model and sit in a map by category id that is
 * refilled with each refresh. The binder checks dropped nodes before it moves them. The controller
 * gathers the selected ids, asks how to delete, runs the database steps and publishes the changes.
 * The window docks the panels before it creates the controller, and registration ties it to a
 * command and the screenshot tour.
 */
#include "catalog/Categories.h"

#include "app/MainCommands.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "catalog/CatalogEditorParts.h"
#include "catalog/FrameEditorCategoryFilter.h"
#include "foundation/IdList.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "model/EntityChangeKinds.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/TbTreeList.h"
#include "ui/EditPropertyClasses.h"
#include "ui/ImageViewer.h"
#include "ui/TreeThumbPreview.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QIcon>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

const QString kThumbSuffix = QStringLiteral("_ForThumbPreview");
constexpr int kThumbHeight = 30;

}  // namespace

// --- Tree ------------------------------------------------------------------------------------

TDisplayerCategories::~TDisplayerCategories()
{
    // The subscription is made in InitializeColumns, so a displayer that never got that far has
    // nothing to undo. The handler points to this object and must not be called once it is gone.
    if (FSubscribed)
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TDisplayerCategories::OnProductLinksChanged),
            {kEntityChangeProductCategories});
    // The thumbnails unhook themselves from the tree, which the base frees.
    FThumbPreview.reset();
}

void TDisplayerCategories::CreateFrame()
{
    // The base makes the tree first; the source and the model used below belong to it.
    TOCDisplayerBaseTreeList::CreateFrame();
    TTbTreeList* tree = TbTreeList();
    // The names in the tree's order (the source sorts every level).
    if (TDataSetTreeSource* source = TreeSource()) {
        // The tree sorts by the current language's name column. Without a language list the source
        // gets an empty sort field.
        IStoreLanguages* sl = ci().sl();
        source->setSortField(sl
                ? sl->CreateFieldName(ci().fnCategoryDescription_Name(), sl->GetCurrentLanguage())
                : QString());
    }
    TTbTreeListModel& model = tree->TreeModel();
    // Only the displayed text passes through NodeText, so the stored name stays free of the count.
    model.setDisplayText(
        [this](const QModelIndex& ACell, const QString& AText) { return NodeText(ACell, AText); });
    // Orphans (their parent is no loaded row) would show at the top: they are hidden.
    QObject::connect(&model, &QAbstractItemModel::modelReset, this, [this] { HideOrphans(); });
    // HideOrphans looks at top-level rows only, so rows inserted below a parent need no new pass.
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& AParent) {
            if (!AParent.isValid())
                HideOrphans();
        });
}

// Adds the columns, notes the positions that other methods test later, then loads the counts and
// subscribes to changes of product links. A noted position below 0 means that the tree has no such
// column.
void TDisplayerCategories::InitializeColumns()
{
    const TOCConnectionInfo& shop = ci();
    TTbTreeList* tree = TbTreeList();
    TTbTreeListModel& model = tree->TreeModel();

    if (AddFieldColumn(nullptr, shop.fnCategory_Image(), shop.tnCategory(), cfReadOnly)) {
        TTbGridColumn* image = tree->CurrentColumn();
        image->setObjectName(image->objectName() + kThumbSuffix);
        // The preview exists only if the image column could be added, so DoRefreshData tests it
        // for null.
        FThumbPreview =
            std::make_unique<TSharedHelperTreeThumbPreview>(nullptr, kThumbHeight, image, tree);
    }
    AddCurrentLanguageColumn(nullptr, shop.fnCategoryDescription_Name(),
        shop.tnCategoryDescription(), cfImmediatePost | cfVisible | cfSearchable);
    AddColumn(shop.fnCategory_CategoryId(), nullptr,
        SharedCV(QStringLiteral("cvID"), QStringLiteral("ID")), cfReadOnly | cfSearchable);
    // CategoryIdOf answers 0 while this position is negative, and then neither counts nor a
    // deletion's next category can be found.
    FCatIdCol = model.columnOfField(shop.fnCategory_CategoryId());
    AddFieldColumn(nullptr, shop.fnCategory_ParentId(), shop.tnCategory(), cfReadOnly | cfVirtual);
    FCatParentIdCol = model.columnOfField(shop.fnCategory_ParentId());
    AddFieldColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(), shop.fnCategory_Top(),
        shop.tnCategory(), cfImmediatePost);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        shop.fnCategory_Column(), shop.tnCategory(), cfImmediatePost | cfSearchable);
    if (AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
            shop.fnCategory_SortOrder(), shop.tnCategory(),
            cfImmediatePost | cfVisible | cfSearchable))
        tree->SetColumnVisible(tree->CurrentColumn(), false);
    AddFieldColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(), shop.fnCategory_Status(),
        shop.tnCategory(), cfImmediatePost | cfSearchable);
    // Without a status column the icon choice skips the disabled folder and goes by the product
    // count alone.
    FStatusCol = model.columnOfField(shop.fnCategory_Status());
    AddColumn(TModelGetDataWithUrlAlias::KeywordField(), nullptr, KeywordCaption(shop),
        cfImmediatePost | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbDateEditProperties>(), shop.fnCategory_DateAdded(),
        shop.tnCategory(), cfReadOnly | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbDateEditProperties>(), shop.fnCategory_DateModified(),
        shop.tnCategory(), cfReadOnly | cfSearchable);

    // Every store language's name column shows the product count.
    FNameColumns.clear();
    if (IStoreLanguages* sl = shop.sl()) {
        sl->First();
        while (!sl->GetEof()) {
            const int column = model.columnOfField(
                sl->CreateFieldName(shop.fnCategoryDescription_Name(), sl->GetId()));
            // Languages the tree has no name column for are left out; NodeText tests a cell's
            // column against this set.
            if (column >= 0)
                FNameColumns.insert(column);
            sl->Next();
        }
    }
    // A model of its own with just the id and the count, so the counts can be read again apart
    // from the tree's rows. Both fields must be in place before LoadProductCounts runs its query.
    FCatProdCnt = std::make_unique<TModelGetDataCategory>(this);
    FCatProdCnt->DataFields().Add(shop.fnCategory_CategoryId());
    FCatProdCnt->DataFields().Add(shop.dfCategory_ProductsCount());
    FCatProdCnt->SetRowsPerPage(0);
    LoadProductCounts();
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TDisplayerCategories::OnProductLinksChanged),
        {kEntityChangeProductCategories});
    FSubscribed = true;
    ModelGetData().SetFilterByActiveStore(true);
    // Last: the column chooser's stored choice (on a first run, the columns
    // made hidden above stay hidden).
    TOCDisplayerBaseTreeList::InitializeColumns();
}

// Narrows the base's answer and never widens it: a column the base calls fixed stays fixed. The
// status is among the exceptions, and DoGetNodeImageIndex reads it for the folder icon.
bool TDisplayerCategories::IsOptionalColumn(const QString& AFieldName) const
{
    const TOCConnectionInfo& shop = ci();
    return TOCDisplayerBaseTreeList::IsOptionalColumn(AFieldName)
        && AFieldName != shop.fnCategory_Status() && AFieldName != shop.fnCategory_SortOrder()
        && AFieldName != shop.dfCategory_ProductsCount();
}

void TDisplayerCategories::LoadProductCounts()
{
    // Cleared before anything can return early, so a missing model or field leaves names without
    // counts rather than with outdated ones.
    FProductCounts.clear();
    if (!FCatProdCnt)
        return;
    FCatProdCnt->RefreshQuery();
    const TDataSet& data = FCatProdCnt->DataSet().Data();
    const TDataField* id = data.findField(ci().fnCategory_CategoryId());
    const TDataField* count = data.findField(ci().dfCategory_ProductsCount());
    if (!id || !count)
        return;
    // The cast is there for valueAt, which is called on a non-const data set; the loop itself only
    // reads.
    auto& rows = const_cast<TDataSet&>(data);
    for (qsizetype row = 0; row < data.recordCount(); ++row)
        FProductCounts.insert(
            rows.valueAt(row, id->index()).toInt(), rows.valueAt(row, count->index()).toInt());
}

void TDisplayerCategories::OnProductLinksChanged(TEntityChanges&)
{
    // Changed links between products and categories alter the counts in the names and the choice
    // between the full and the empty folder, so the tree is read again.
    RefreshData();
}

void TDisplayerCategories::DoRefreshData()
{
    // Counts and thumbnails are renewed before the base reloads the rows, because the rows are
    // drawn with them. The orphans are hidden again on the new rows, and the final repaint also
    // reaches names whose count changed while their row did not.
    LoadProductCounts();
    if (FThumbPreview)
        FThumbPreview->ClearCache();
    TOCDisplayerBaseTreeList::DoRefreshData();
    HideOrphans();
    TbTreeList()->TreeList()->viewport()->update();
}

int TDisplayerCategories::CategoryIdOf(const QModelIndex& ANode) const
{
    // 0 stands for "no category": an invalid node and a tree without the id column both give it,
    // and DeleteWithConfirmation then locates no tree node.
    if (FCatIdCol < 0 || !ANode.isValid())
        return 0;
    return TbTreeList()->TreeModel().value(ANode, ci().fnCategory_CategoryId()).toInt();
}

QString TDisplayerCategories::NodeText(const QModelIndex& ACell, const QString& AText) const
{
    if (!FNameColumns.contains(ACell.column()))
        return AText;
    // The id is looked up from column 0 of the cell's row, whichever name column is being drawn.
    // "Phones" with 12 products becomes "Phones (12)"; with 0 it stays "Phones".
    const int count = ProductCount(CategoryIdOf(ACell.sibling(ACell.row(), 0)));
    return count > 0 ? AText + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')')
                     : AText;
}

QIcon TDisplayerCategories::DoGetNodeImageIndex(const QModelIndex& ANode)
{
    const TTbTreeListModel& model = TbTreeList()->TreeModel();
    // The first match wins, so a category with status 0 and 12 products shows the disabled folder,
    // not the full one. A null status counts as enabled and leaves the decision to the product
    // count.
    if (FStatusCol >= 0) {
        const QVariant status = model.value(ANode, ci().fnCategory_Status());
        if (!status.isNull() && status.toInt() == 0)
            return SharedIcon(QStringLiteral("si_folderopened_yellow_disabled_16_png"));
    }
    if (ProductCount(CategoryIdOf(ANode)) <= 0)
        return SharedIcon(QStringLiteral("si_folderopened_yellow_empty_16_png"));
    return SharedIcon(QStringLiteral("si_folderopened_yellow_16_png"));
}

void TDisplayerCategories::HideOrphans()
{
    TTbTreeList* tree = TbTreeList();
    if (!tree)
        return;
    TTbTreeListModel& model = tree->TreeModel();
    const QString parentField = ParentFieldName();
    try {
        // The flag is set both ways, so a row hidden earlier comes back once it qualifies. A
        // top-level row with parent 0 or null is shown; one with parent 57 is at the top only
        // because 57 is not loaded, and is hidden.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QVariant parent = model.value(model.index(row, 0), parentField);
            tree->TreeList()->setRowHidden(
                row, QModelIndex(), !parent.isNull() && parent.toInt() != 0);
        }
    } catch (const std::exception&) {
        // A row that cannot be read stays as it is.
    }
}

// --- Binder ------------------------------------------------------------------------------

QString TEditorBinderCategories::MoveRefusal(const TIdList& AIds, int ANewParentId) const
{
    // An empty result means that the move is allowed. A negative target is no category at all,
    // while 0 is the top level and needs no path check.
    if (ANewParentId < 0)
        return QStringLiteral("Drop the categories onto the category they go under.");
    const auto& categories = static_cast<const TModelGetDataCategory&>(Displayer().ModelGetData());
    QList<int> path;
    if (ANewParentId > 0)
        categories.GetCategoryPathId(ANewParentId, path, false);
    // The path holds the categories above the target. If 9 lies under 7 and 7 under 5, dropping 5
    // onto 9 finds 5 in the path and is refused, since 5 would become its own descendant. One such
    // id refuses the whole drop.
    for (qint32 id : AIds.Ids()) {
        if (id == ANewParentId || path.contains(id))
            return QStringLiteral("A category cannot go under itself or under one of its own "
                                  "subcategories.");
    }
    return {};
}

void TEditorBinderCategories::TreeListNodesDropped(TIdList& AIds, int ANewParentId, bool& ARefresh)
{
    QWidget* tree = Displayer().TbTreeList();
    try {
        // The right is checked before the target, and both before anything is written; a refused
        // drop leaves ARefresh untouched.
        if (!FEditor.IsUserAccessGranted(false)) {
            ShowHintWarning(tree, QStringLiteral("Categories"),
                QStringLiteral("You have no right to change categories."));
            return;
        }
        const QString refusal = MoveRefusal(AIds, ANewParentId);
        if (!refusal.isEmpty()) {
            ShowHintWarning(tree, QStringLiteral("Categories"), refusal);
            return;
        }
        if (!MoveNodes(AIds, ANewParentId))
            return;
        // Set as soon as the nodes have moved and before the rebuild, so the tree is still read
        // again if Rebuild throws.
        ARefresh = true;
        auto& shop = static_cast<const TModelGetDataCategory&>(Displayer().ModelGetData()).ci();
        // Comes after MoveNodes, so the rebuild works from the new parents.
        shop.dbu()->GetCategories().Rebuild(AIds);
    } catch (const std::exception& e) {
        ShowMessageError(QString::fromUtf8(e.what()));
    }
}

// --- Controller ----------------------------------------------------------------------------

std::unique_ptr<TEditorBinderBase> TControllerCategory::CreateBinder()
{
    // The editor and the displayer are passed by reference, so both must exist before the binder
    // is made.
    return std::make_unique<TEditorBinderCategories>(
        *FEditor, [this](QObject* s) { OnBinderEdit(s); }, *FDisplayer);
}

TInscription TControllerCategory::GetEditInscription() const
{
    // The four lines are the single text, the multiple text and the hint of each. With three
    // categories selected, "Edit (%d)" reads "Edit (3)".
    return NamedInscription(QStringLiteral("cvEditCatActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected category\n"
                       "Edit %d selected categories in bulk"));
}

TInscription TControllerCategory::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDelCatActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected category\n"
                       "Delete %d selected categories"));
}

void TControllerCategory::CreateImageViewer(QWidget* AParent)
{
    // The buttons follow the editor's right, the category right.
    const TEntityImagePanel panel = CreateEntityImagePanel(
        this, AParent, [this]() -> TEditorBrantle* { return EditorCategory(); },
        ci().fnCategory_Image());
    // The viewer is owned by FImageViewer from here on.
    FImageViewer.reset(panel.viewer);
    FImageButtons = panel.buttons;
}

TIdList TControllerCategory::SelectedCategoryIds() const
{
    TIdList ids;
    TDisplayerCategories* displayer = DisplayerCategories();
    TTbTreeList* tree = displayer->TbTreeList();
    // Asking for column 0 gives one index per selected row, so a row with many columns adds its id
    // once.
    for (const QModelIndex& row : tree->TreeList()->selectionModel()->selectedRows(0))
        ids.Add(displayer->CategoryIdOf(row));
    return ids;
}

// Walks from the focused node to the nearest one that is not selected: up through the siblings,
// then to the parent. With siblings A, B and C, where B and C are selected and C has the focus, it
// ends at A; if A is selected too, it goes on to their parent. Past the top level the node is
// invalid and the result is 0. It has to run before the delete, while the selected nodes are still
// in the tree.
int TControllerCategory::NextCategoryAfterDelete() const
{
    TDisplayerCategories* displayer = DisplayerCategories();
    TTbTreeList* tree = displayer->TbTreeList();
    const QItemSelectionModel* selection = tree->TreeList()->selectionModel();
    QModelIndex node = tree->FocusedNode();
    while (node.isValid() && selection->isRowSelected(node.row(), node.parent()))
        node = node.row() > 0 ? node.sibling(node.row() - 1, 0) : node.parent();
    return displayer->CategoryIdOf(node);
}

void TControllerCategory::DeleteWithConfirmation()
{
    // The right and the selection are checked before the dialog opens, so a user without the
    // right, or with nothing selected, is asked nothing.
    if (!FEditor->IsUserAccessGranted(false))
        return;
    TDisplayerCategories* displayer = DisplayerCategories();
    TIdList ids = SelectedCategoryIds();
    if (ids.Count() == 0)
        return;
    TfmCategoryDeleteDialog dialog(FDisplayer->window());
    // RunDeleteDialog, when set, answers in place of the modal dialog.
    const bool confirmed = RunDeleteDialog ? RunDeleteDialog(dialog) : dialog.ExecuteMod();
    if (!confirmed || dialog.CategoryDeleteMethod() == cdNone)
        return;
    const TCategoryDeleteType method = dialog.CategoryDeleteMethod();
    const bool products = dialog.DeleteAssignedProducts();
    // A cancelled dialog, or an answer that deletes nothing, changed nothing:
    // no window is told to read again and the focus stays where it is.
    if (method == cdDoNotDelete && !products)
        return;
    TIdList work = ids;
    // Nested categories go into a copy, so the loop does not walk the list it adds to. If 5 is
    // selected and has 8 and 9 below it, work becomes 5, 8, 9; with the other methods it stays 5.
    if (method == cdSelectedAndNested) {
        for (qint32 id : ids.Ids()) {
            QList<int> nested;
            displayer->ModelGetData().GetChildCategories(id, &nested, true);
            for (int child : std::as_const(nested))
                work.Add(child);
        }
    }
    // Told and moved on also after a delete that failed part-way.
    const int next = NextCategoryAfterDelete();
    // Runs when the method is left, so the notices follow the database steps below. They go out
    // before the locating, which then works on the tree as they leave it. With a next id of 0 no
    // tree node is focused.
    TScopeExit after([displayer, next] {
        PubSubEntityChange()->PublishNow({kEntityChangeCategoriesBulk});
        PubSubEntityChange()->PublishNow({kEntityChangeProducts});
        displayer->ModelGetData().InstantLocateById(next, true);
        TTbTreeList* tree = displayer->TbTreeList();
        if (next > 0 && tree->LocateByKey(next))
            tree->MarkFocusedSelected();
    });
    // From here on the steps depend on their order: pending edits first, then products, then
    // parent links, then the categories themselves.
    IDBUtils* dbu = ci().dbu();
    // The editor's pending changes of the categories are dropped.
    FEditor->CancelChanges();
    // Done while the categories still exist, since the products are found through them. It also
    // applies when the categories themselves are to stay.
    if (products)
        dbu->GetProducts().DeleteAssigned(work);
    // Only the selected categories go, so their children are detached first; otherwise they would
    // name a deleted parent and HideOrphans would hide them. With the nested method the children
    // are in work themselves.
    if (method == cdSelected)
        dbu->GetCategories().RemoveParenthood(work);
    // cdDoNotDelete gets this far only together with the choice to delete products.
    if (method != cdDoNotDelete)
        dbu->GetCategories().Delete(work);
}

// --- Window ------------------------------------------------------------------------------

TfmCategories::TfmCategories(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Categories"))
{
    setObjectName(QStringLiteral("fmCategories"));
    setWindowTitle(QStringLiteral("Categories"));
    dpDisplayer = AddDockPanel(QStringLiteral("dpDisplayer"), QStringLiteral("Categories"));
    dpEditor = AddDockPanel(
        QStringLiteral("dpEditor"), QStringLiteral("Edit Category"), Qt::RightDockWidgetArea);
    dpImage =
        AddDockPanel(QStringLiteral("dpImage"), QStringLiteral("Image"), Qt::LeftDockWidgetArea);
    // The panels get their layouts here, before CreateControllers passes their widgets on as
    // parents; without margins the content reaches the panel's edges.
    for (QDockWidget* panel : {dpDisplayer, dpEditor, dpImage}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The numbers act as proportions: 360 to 640 gives the tree 36 percent of the width it shares
    // with the editor.
    dksMain()->resizeDocks({dpDisplayer, dpEditor}, {360, 640}, Qt::Horizontal);
    dksMain()->resizeDocks({dpDisplayer, dpImage}, {420, 200}, Qt::Vertical);
}

void TfmCategories::CreateControllers()
{
    FCategories = OwnController(MakeController<TControllerCategory>(
        this, nullptr, dpEditor->widget(), dpDisplayer->widget()));
    // Needs the controller just made, whose editor decides whether the image buttons may be used.
    FCategories->CreateImageViewer(dpImage->widget());
}

// --- Registration ---------------------------------------------------------------------------

TfmCategories* ShowCategories(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmCategories>(AUi);
}

namespace {

// Focuses the first top-level category and loads the editor with it.
void FocusFirstCategory(TControllerCategory& AController, bool AItsFirstSubCategory = false)
{
    TTbTreeList* tree = AController.DisplayerCategories()->TbTreeList();
    tree->FocusFirstNode();
    tree->MarkFocusedSelected();
    // Opened so that a subcategory focused next is visible in the tree.
    tree->TreeList()->expand(tree->FocusedNode());
    if (AItsFirstSubCategory) {
        const QModelIndex parent = tree->FocusedNode();
        // A category without children gives an invalid index, and the focus then stays on the
        // category itself.
        const QModelIndex child = parent.isValid() ? parent.model()->index(0, 0, parent) : parent;
        if (child.isValid())
            tree->TreeList()->selectionModel()->setCurrentIndex(
                child, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Loaded once, after the selection has settled on the category or its subcategory.
    AController.Binder()->LoadEditor(false);
}

// Brings forward every tab that AFrame lies on.
void ShowTabsOf(QWidget* AFrame)
{
    // A QTabWidget keeps its pages in an inner stack, so the tab widget is the grandparent of a
    // page; indexOf confirms that this widget really is one of its pages. The climb goes on to the
    // top, so tabs nested in other tabs all come forward.
    for (QWidget* page = AFrame; page && page->parentWidget(); page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
}

}  // namespace

void RegisterCategories(TUiServices& AUi)
{
    // The products window, once it exists, holds the tree and takes the command.
    if (!AUi.Commands().MainCommandAvailable(QStringLiteral("acProductSM"))) {
        // The command and the tour steps keep a reference to AUi, which must therefore outlive
        // them.
        AUi.Commands().RegisterMainCommand(
            QStringLiteral("acProductSM"), [&AUi] { ShowCategories(AUi); });
        RegisterEntityStartPage<TfmCategories>(QStringLiteral("acProductSM"));
    }
    AddScreenshotStep(QStringLiteral("categories"), [&AUi](TfmMain&) -> QWidget* {
        TfmCategories* window = ShowCategories(AUi);
        if (window && window->Categories())
            window->Categories()->DisplayerCategories()->TbTreeList()->FullExpand();
        return nullptr;
    });
    // A category of the second level in the editor (the step before shows the first).
    AddScreenshotStep(QStringLiteral("category-editor"), [&AUi](TfmMain&) -> QWidget* {
        TfmCategories* window = ShowCategories(AUi);
        if (window && window->Categories())
            FocusFirstCategory(*window->Categories(), true);
        return nullptr;
    });
    // The Filters tab with its quick-add list beside it.
    AddScreenshotStep(QStringLiteral("category-filters"), [&AUi](TfmMain&) -> QWidget* {
        TfmCategories* window = ShowCategories(AUi);
        TEditorCategory* editor =
            window && window->Categories() ? window->Categories()->EditorCategory() : nullptr;
        // The frame is tested because the window, its controller or the frame itself may be
        // absent. Its tabs come forward before the quick-add list opens.
        if (editor && editor->FiltersFrame()) {
            ShowTabsOf(editor->FiltersFrame());
            editor->FiltersFrame()->ShowQuickAdd(true);
        }
        return nullptr;
    });
}

}  // namespace tb
