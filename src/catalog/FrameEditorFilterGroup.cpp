/*
 * Edits one filter group: its names and sort order, its filter values in a grid, and the
 * categories and products linked to the focused value. Input goes straight into the group's model
 * and its three detail models (values, category links, product links); the widgets keep no second
 * copy to write back. The focused grid row steers the right side: when it changes, both link lists
 * are refilled from the link rows of that value, and then the buttons are set. Adding or removing
 * links changes the model rows first and refills the lists afterwards. DoEdit has to open the
 * detail models before the widgets read them.
 */
#include "catalog/FrameEditorFilterGroup.h"

#include "app/SharedIcons.h"
#include "app/UiServices.h"
#include "catalog/CategoryBrowseDialog.h"
#include "catalog/FastLocate.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/ModelInterfaces.h"
#include "model/ShopText.h"
#include "platform/dataset/DataField.h"
#include "platform/grid/FilteredRowSource.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "ui/ConnectionInfoTbGrid.h"
#include "ui/GridThumbPreview.h"
#include "ui/SharedEditorBase.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

using ModelEditDataFilterGroup::TModelEditDataFilter;
using ModelEditDataFilterGroup::TModelEditDataFilterGroupLinkBase;

namespace {

// The id of the linked category or product on a list item, not the id of a filter value; Unlink
// reads it back to find the link row.
constexpr int kGroupValueIdRole = Qt::UserRole + 1;
// The bare name, kept apart from the item text because the list form appends the category path to
// that text.
constexpr int kNameRole = Qt::UserRole + 2;
// Set on product items only: the image name by which the thumbnail callback asks for the picture
// again.
constexpr int kGroupValueImageRole = Qt::UserRole + 3;

// One store language copied out of the cursor, so that callers can loop over languages without
// moving it.
struct TLanguage {
    int Id = 0;
    QString Name;
    QString Image;
};

// Copies the store's languages in cursor order, which becomes the order of the name edits and grid
// columns. A null source gives an empty list. The walk moves the cursor of the object passed in,
// so don't call this from inside another loop over the same object.
QList<TLanguage> StoreLanguages(IStoreLanguages* ALanguages)
{
    QList<TLanguage> list;
    if (ALanguages == nullptr)
        return list;
    for (ALanguages->First(); !ALanguages->GetEof(); ALanguages->Next()) {
        bool ok = false;
        const int id = ALanguages->GetId().toInt(&ok);
        // Id 0 is a valid language; a negative id or one that is not a number is skipped.
        if (ok && id >= 0)
            list.append({id, ALanguages->GetLanguageName(), ALanguages->GetLanguageImageName()});
    }
    // The cursor ends on the first language, wherever it stood before the call.
    ALanguages->First();
    return list;
}

// The editor the frame is part of (its access right governs the buttons).
TSharedEditorBase* EditorOf(QWidget* AWidget)
{
    // The search starts at the widget itself and climbs the parents. Null means the frame stands
    // outside an editor, which the callers take as access granted.
    for (QObject* o = AWidget; o != nullptr; o = o->parent())
        if (auto* editor = qobject_cast<TSharedEditorBase*>(o))
            return editor;
    return nullptr;
}

// The tool bar owns the action. An empty hint falls back to the caption, as for the Remove buttons
// of the link lists.
QAction* AddButton(QToolBar* ABar, const QString& AIcon, const QString& ACaption,
    const QString& AHint, const QString& AName)
{
    QAction* action = ABar->addAction(SharedIcon(AIcon), ACaption);
    action->setObjectName(AName);
    action->setToolTip(AHint.isEmpty() ? ACaption : AHint);
    return action;
}

}  // namespace

TFrameEditorFilterGroup::TFrameEditorFilterGroup(
    TModelEditDataFilterGroup& AModel, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorFilterGroup"));
    // The category paths shown beside the linked categories.
    FAvailCatDS = std::make_unique<TModelGetDataCategory>(this);
    const TOCConnectionInfo& c = ci();
    // The name and the parent id are what a path is put together from; GetCategoryPath is asked
    // for it in FillLinkView.
    for (const QString& field : {c.fnCategory_CategoryId(), c.fnCategory_ParentId(),
             c.fnCategory_SortOrder(), c.fnCategoryDescription_Name()})
        FAvailCatDS->DataFields().Add(field);
    FAvailCatDS->SubscribeForChanges({kEntityChangeCategory, kEntityChangeCategoriesBulk});
    try {
        // A failed load is logged and the frame is still built, because this data set serves the
        // category paths here and not the links themselves.
        FAvailCatDS->RefreshQuery();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameEditorFilterGroup.Create"));
    }
    // Downloaded pictures replace the "loading" ones; the selection stays.
    FGridCardThumbPreview = new TShopThumbPreview(this, 40, [this] {
        // The preview object is made before the layout, so the product list can still be null when
        // this runs. Items are matched by their stored image name, and an item without a picture
        // yet keeps its icon.
        for (int row = 0; FProductsView && row < FProductsView->count(); ++row) {
            QListWidgetItem* item = FProductsView->item(row);
            const QImage picture =
                FGridCardThumbPreview->PreviewImage(item->data(kGroupValueImageRole).toString());
            if (!picture.isNull())
                item->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
    });
    // UpdateLinkViews reads the focused grid row and the buttons, so the layout has to exist
    // first. With nothing loaded yet it leaves the buttons that need a value or a link disabled.
    CreateLayout();
    UpdateLinkViews();
}

TFrameEditorFilterGroup::~TFrameEditorFilterGroup()
{
    // The grid reads the rows: it goes first.
    FFiltersGrid.reset();
}

TModelEditDataFilterGroup& TFrameEditorFilterGroup::GroupModel() const
{
    // The cast is unchecked; it holds because the constructor takes a TModelEditDataFilterGroup
    // and hands that same object to the base class.
    return static_cast<TModelEditDataFilterGroup&>(Model());
}

void TFrameEditorFilterGroup::CreateLayout()
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("FiltersSplitter"));
    root->addWidget(splitter);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(CreateGroupBlock(left));
    // The values block comes before the link blocks on the right, so its grid exists before the
    // lists that depend on its focused row.
    leftLayout->addWidget(CreateValuesBlock(left), 1);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(CreateLinkBlock(right, true), 1);
    rightLayout->addWidget(CreateLinkBlock(right, false), 1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
}

// Builds a name edit per store language and the sort order box. The edits and their field names go
// into two lists in step: LoadGroupFields pairs them by index, so an entry added to one needs its
// partner in the other.
QWidget* TFrameEditorFilterGroup::CreateGroupBlock(QWidget* AParent)
{
    const TOCConnectionInfo& c = ci();
    auto* box = new QGroupBox(QStringLiteral("Filter Group"), AParent);
    box->setObjectName(QStringLiteral("FilterGroupBox"));
    auto* form = new QFormLayout(box);
    const QList<TLanguage> languages = StoreLanguages(c.sl());
    for (const TLanguage& language : languages) {
        auto* row = new QWidget(box);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(row);
        const QString field = FilterNameField(c.fnFilterGroupDescription_Name(), language.Id);
        edit->setObjectName(QStringLiteral("FilterGroupName_%1").arg(language.Id));
        // A shop with one language gets a plain "Name" row; the flag and the language name appear
        // from two languages on.
        if (languages.size() > 1) {
            auto* flag = new QLabel(row);
            const int side = edit->sizeHint().height();
            flag->setFixedSize(side, side);
            flag->setAlignment(Qt::AlignCenter);
            flag->setPixmap(SharedIcon(GetCountryFlagIconName(language.Image)).pixmap(16, 16));
            flag->setToolTip(language.Name);
            rowLayout->addWidget(flag);
        }
        rowLayout->addWidget(edit, 1);
        form->addRow(languages.size() > 1 ? language.Name : QStringLiteral("Name"), row);
        // Every key goes into the group's row at once, as a record edit.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& AText) {
            if (!FLoading)
                GroupModel().SetFieldValue(field, AText);
        });
        FFilterGroupLngNameEdtControls.append(edit);
        FNameFields.append(field);
    }
    FSortOrder = new QSpinBox(box);
    FSortOrder->setObjectName(QStringLiteral("FilterGroupSortOrder"));
    // A stored value outside this range is shown clamped: 120000 appears as 99999. As FLoading is
    // set during the load, the model still holds 120000 until the user changes the box.
    FSortOrder->setRange(-99999, 99999);
    FSortOrder->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Sort Order"), FSortOrder);
    // Unlike textEdited, valueChanged also fires when the code calls setValue, so without the
    // FLoading check loading a group would count as an edit of it.
    connect(FSortOrder, &QSpinBox::valueChanged, this, [this](int AValue) {
        if (!FLoading)
            GroupModel().SetFieldValue(ci().fnFilterGroup_SortOrder(), AValue);
    });
    return box;
}

// Binds the grid to the rows of the value model through FFilterRows, with one name column per
// language, the sort order and a hidden id. The row source must outlive the grid, which the
// destructor sees to.
QWidget* TFrameEditorFilterGroup::CreateValuesBlock(QWidget* AParent)
{
    const TOCConnectionInfo& c = ci();
    TModelEditDataFilter& values = *GroupModel().Filters();
    auto* box = new QGroupBox(QStringLiteral("Filter Values"), AParent);
    box->setObjectName(QStringLiteral("FilterValuesBox"));
    auto* layout = new QVBoxLayout(box);
    auto* bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("FiltersBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FFilterAddBtn = AddButton(bar, QStringLiteral("si_add_16_png"), QStringLiteral("Add Value"),
        QStringLiteral("Add value"), QStringLiteral("FilterAddBtn"));
    FFilterRemoveBtn = AddButton(bar, QStringLiteral("si_delete_16_png"), QStringLiteral("Remove"),
        QStringLiteral("Remove selected"), QStringLiteral("FilterRemoveBtn"));
    FFilterLinkBtn =
        AddButton(bar, QStringLiteral("si_related_products_16_png"), QStringLiteral("Link"),
            QStringLiteral("Link Products or Categories"), QStringLiteral("FilterLinkBtn"));
    connect(FFilterAddBtn, &QAction::triggered, this, [this] { AddValue(); });
    connect(FFilterRemoveBtn, &QAction::triggered, this, [this] { RemoveSelectedValues(); });
    connect(FFilterLinkBtn, &QAction::triggered, this, [this] { LinkValue(); });
    const QList<TLanguage> languages = StoreLanguages(c.sl());
    // Room for up to five name columns: 2 languages give 150 * 2 + 50 = 350 pixels, 8 count as 5
    // and give 800. A wider tool bar wins over both.
    bar->setMinimumWidth(std::max(
        bar->sizeHint().width(), 150 * int(std::min<qsizetype>(languages.size(), 5)) + 50));
    layout->addWidget(bar);

    FFilterRows = std::make_unique<TFilteredDataSetRowSource>(&values.DataSet().Data());
    FFiltersGrid.reset(
        new TConnectionInfoTbGrid(this, box, FFilterRows.get(), QStringLiteral("FiltersGrid")));
    TTbGridDBTableView* view = FFiltersGrid->GridView();
    view->gridModel().setKeyFieldName(c.fnFilter_FilterId());
    // With all triggers on, a cell opens for editing as soon as it becomes current. DoEdit
    // switches them off for a moment for this reason, and AddValue makes use of it.
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    const int current = c.CurrentLanguageId();
    for (const TLanguage& language : languages) {
        TTbGridColumn* column = FFiltersGrid->CreateColumn(
            {}, FilterNameField(c.fnFilterDescription_Name(), language.Id), false, language.Name);
        if (column)
            view->SetColumnWidth(column, 100);
        // Remembered so that AddValue can open a new value on the name in the user's own language.
        if (language.Id == current)
            FFilterNameActiveLangCol = column;
    }
    // The current language leads the grid, whatever its place in the store's list.
    if (FFilterNameActiveLangCol)
        view->MoveColumn(view->GetColIdx(FFilterNameActiveLangCol->fieldName()), 0);
    if (TTbGridColumn* sort =
            FFiltersGrid->CreateColumn({}, c.fnFilter_SortOrder(), c.tnFilter(), false))
        view->SetColumnWidth(sort, 50);
    // Hidden from the user, but the id is what ties a grid row to its links, to deletion and to
    // finding a new row again.
    if (TTbGridColumn* id =
            FFiltersGrid->CreateColumn({}, c.fnFilter_FilterId(), c.tnFilter(), true))
        view->SetColumnVisible(id, false);
    FFiltersGrid->FinalizeCreation(false);
    layout->addWidget(FFiltersGrid.get(), 1);
    // The handler fills both link lists without checking them for null, and they are created after
    // this block. No row may take the focus until the layout is complete.
    connect(view, &TTbGridDBTableView::focusedRowChanged, this, [this] { ShowLinksOfValue(); });
    connect(view, &TTbGridDBTableView::rowSelectionChanged, this, [this] {
        const int count = int(FFiltersGrid->GridView()->SelectedRows().size());
        FFilterRemoveBtn->setText(CaptionWithCount(QStringLiteral("Remove"), count));
    });
    return box;
}

// Builds either link block. ACategories picks the captions, the object names and the members that
// receive the widgets: true gives "CategoriesBox" and "CatRemoveBtn", false gives "ProductsBox"
// and "ProdRemoveBtn". UpdateLinkViews and FillLinkView later work on those members.
QWidget* TFrameEditorFilterGroup::CreateLinkBlock(QWidget* AParent, bool ACategories)
{
    const QString what = ACategories ? QStringLiteral("Categories") : QStringLiteral("Products");
    auto* box = new QGroupBox(what, AParent);
    box->setObjectName(what + QStringLiteral("Box"));
    auto* layout = new QVBoxLayout(box);
    auto* bars = new QHBoxLayout;
    auto* bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("Linked") + what);
    bar->setWindowTitle(QStringLiteral("Linked ") + what);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* remove =
        AddButton(bar, QStringLiteral("si_delete_16_png"), QStringLiteral("Remove"), {},
            (ACategories ? QStringLiteral("Cat") : QStringLiteral("Prod"))
                + QStringLiteral("RemoveBtn"));
    QAction* removeAll =
        AddButton(bar, QStringLiteral("si_delete_16_png"), QStringLiteral("Remove All"), {},
            (ACategories ? QStringLiteral("Cat") : QStringLiteral("Prod"))
                + QStringLiteral("RemoveAllBtn"));
    auto* viewBar = new QToolBar(box);
    viewBar->setObjectName(QStringLiteral("Linked") + what + QStringLiteral("View"));
    viewBar->setWindowTitle(QStringLiteral("Linked ") + what + QStringLiteral(" View"));
    QAction* grid = AddButton(viewBar, QStringLiteral("si_grid_view_16_png"),
        QStringLiteral("Grid View"), {}, QStringLiteral("GridView"));
    QAction* lines = AddButton(viewBar, QStringLiteral("si_list_view_16_png"),
        QStringLiteral("List View"), {}, QStringLiteral("ListView"));
    auto* pair = new QActionGroup(viewBar);
    pair->setExclusive(true);
    for (QAction* button : {grid, lines}) {
        button->setCheckable(true);
        pair->addAction(button);
        // triggered comes from the user's click, not from setChecked, so the default set below
        // does not run UpdateLinkViews on a half-built block.
        connect(button, &QAction::triggered, this, [this] { UpdateLinkViews(); });
    }
    grid->setChecked(true);
    bars->addWidget(bar, 1);
    bars->addWidget(viewBar);
    layout->addLayout(bars);
    auto* view = new QListWidget(box);
    view->setObjectName(what + QStringLiteral("View"));
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(view, 1);
    // The caption shows how many items would go; UpdateLinkViews then enables or disables the
    // button for the new selection.
    connect(view, &QListWidget::itemSelectionChanged, this, [this, view, remove] {
        remove->setText(
            CaptionWithCount(QStringLiteral("Remove"), int(view->selectedItems().size())));
        UpdateLinkViews();
    });
    if (ACategories) {
        FCategoriesView = view;
        FCatRemoveBtn = remove;
        FCatRemoveAllBtn = removeAll;
        FCatViewGridBtn = grid;
        FCatViewLinesBtn = lines;
        connect(remove, &QAction::triggered, this, [this] { UnlinkSelectedCategories(); });
        connect(removeAll, &QAction::triggered, this, [this] { UnlinkAllCategories(); });
    } else {
        FProductsView = view;
        FProdRemoveBtn = remove;
        FProdRemoveAllBtn = removeAll;
        FProdViewGridBtn = grid;
        FProdViewLinesBtn = lines;
        connect(remove, &QAction::triggered, this, [this] { UnlinkSelectedProducts(); });
        connect(removeAll, &QAction::triggered, this, [this] { UnlinkAllProducts(); });
    }
    return box;
}

// --- Loading -------------------------------------------------------------------------------

void TFrameEditorFilterGroup::DoEdit(const QList<int>& AIdList)
{
    // The order matters: the detail models start editing first, then the grid and the fields read
    // them, and the links come last because they depend on the focused value.
    TOCFrameEditor::DoEdit(AIdList);
    TModelEditDataFilterGroup& group = GroupModel();
    group.Filters()->StartEditing(false);
    group.Categories()->StartEditing(false);
    group.Products()->StartEditing(false);
    // The row source got its data set when the layout was built; it is pointed at the value rows
    // again now that editing has started.
    FFilterRows->SetDataSet(&group.Filters()->DataSet().Data());
    LoadGroupFields();
    // The links shown are those of the first value until another is chosen.
    TTbGridDBTableView* values = FFiltersGrid->GridView();
    // A row that already has the focus keeps it. An empty grid is left alone, and the link lists
    // then come out empty.
    if (!values->HasFocusedRow() && values->gridModel().rowCount() > 0) {
        // Only the focus: no in-place editor opens on it.
        const auto triggers = values->editTriggers();
        values->setEditTriggers(QAbstractItemView::NoEditTriggers);
        values->SetFocusedRow(0);
        values->SelectRow(0, true);
        values->setEditTriggers(triggers);
    }
    // Called in any case, since focusedRowChanged does not fire when the focus stays where it was
    // or there is no row to focus, while the links behind it may be new.
    ShowLinksOfValue();
}

void TFrameEditorFilterGroup::LoadGroupFields()
{
    FLoading = true;
    // The guard clears the flag even if reading a field throws; a flag left set would silently
    // drop all later input in the name and sort order fields.
    const TScopeExit loaded([this] { FLoading = false; });
    TModelEditDataFilterGroup& group = GroupModel();
    for (qsizetype i = 0; i < FFilterGroupLngNameEdtControls.size(); ++i)
        FFilterGroupLngNameEdtControls.at(i)->setText(group.FieldValueAsString(FNameFields.at(i)));
    FSortOrder->setValue(group.GetFieldValue(ci().fnFilterGroup_SortOrder()).toInt());
}

// Gives -1 when no row has the focus or its id is not a number. For showing and removing links,
// any other id will do; linking asks for an id above 0.
int TFrameEditorFilterGroup::FocusedValueId() const
{
    TTbGridDBTableView* view = FFiltersGrid->GridView();
    if (!view->HasFocusedRow())
        return -1;
    bool ok = false;
    const int id = view->gridModel().value(view->FocusedRow(), ci().fnFilter_FilterId()).toInt(&ok);
    return ok ? id : -1;
}

QString TFrameEditorFilterGroup::GroupNameInCurrentLanguage() const
{
    const int language = ci().CurrentLanguageId();
    return GroupModel().FieldValueAsString(
        FilterNameField(ci().fnFilterGroupDescription_Name(), language));
}

// Read from the grid row, so a name changed there but not posted yet can already show. Empty
// without a focused row.
QString TFrameEditorFilterGroup::ValueNameInCurrentLanguage() const
{
    TTbGridDBTableView* view = FFiltersGrid->GridView();
    if (!view->HasFocusedRow())
        return {};
    const int language = ci().CurrentLanguageId();
    return view->gridModel()
        .value(view->FocusedRow(), FilterNameField(ci().fnFilterDescription_Name(), language))
        .toString();
}

// The common last step after the focused value or its links have changed. FillLinkView can return
// early with an empty list, so the buttons are set here, after both fills.
void TFrameEditorFilterGroup::ShowLinksOfValue()
{
    FillLinkView(true);
    FillLinkView(false);
    UpdateLinkViews();
}

// Rebuilds one list by going through all link rows of the group and keeping those of the focused
// value. The list is cleared before the checks, so a missing value or a closed data set shows as
// an empty list and not as the links of the value before.
void TFrameEditorFilterGroup::FillLinkView(bool ACategories)
{
    const TOCConnectionInfo& c = ci();
    TModelEditDataFilterGroupLinkBase& links = ACategories
        ? static_cast<TModelEditDataFilterGroupLinkBase&>(*GroupModel().Categories())
        : static_cast<TModelEditDataFilterGroupLinkBase&>(*GroupModel().Products());
    QListWidget* view = ACategories ? FCategoriesView : FProductsView;
    view->clear();
    const int value = FocusedValueId();
    TDataSet& data = links.DataSet().Data();
    if (value == -1 || !data.isOpen() || data.isEmpty())
        return;
    const QString idField =
        ACategories ? c.fnCategoryFilter_CategoryId() : c.fnProductFilter_ProductId();
    const QString nameField =
        ACategories ? c.fnCategoryDescription_Name() : c.fnProductDescription_Name();
    // Record numbers start at 1. The walk moves the data set's current record, so the old position
    // is kept here and set again at the end.
    const qsizetype position = data.recNo();
    for (qsizetype recNo = 1; recNo <= data.recordCount(); ++recNo) {
        data.setRecNo(recNo);
        // The field name of the category links is used for product links too; this relies on both
        // link tables naming their filter column alike.
        if (links.GetFieldValue(c.fnCategoryFilter_FilterId()).toInt() != value)
            continue;
        const int id = links.GetFieldValue(idField).toInt();
        // A joined name, in the shop's stored form.
        const QString text = DecodeShopText(links.FieldValueAsString(nameField));
        auto* item = new QListWidgetItem(text, view);
        item->setData(kGroupValueIdRole, id);
        item->setData(kNameRole, text);
        QIcon icon = SharedIcon(ACategories ? QStringLiteral("si_folderopened_yellow_32_png")
                                            : QStringLiteral("si_product_entity_16_png"));
        if (!ACategories) {
            const QString image = links.FieldValueAsString(c.fnProduct_Image());
            item->setData(kGroupValueImageRole, image);
            // No picture yet leaves the general product icon in place; the callback given to the
            // preview sets the real one later.
            const QImage picture = FGridCardThumbPreview->PreviewImage(image);
            if (!picture.isNull())
                icon = QIcon(QPixmap::fromImage(picture));
        }
        item->setIcon(icon);
        // More than a hint: UpdateLinkViews takes the path for the list form from this tooltip.
        if (ACategories)
            item->setToolTip(FAvailCatDS->GetCategoryPath(id));
    }
    data.setRecNo(position);
}

// Brings the form, the item texts and the buttons of both lists in line with the current state
// without touching any link, so it can be called as often as needed. It runs after a refill, a
// change of selection and a switch between the grid and list forms.
void TFrameEditorFilterGroup::UpdateLinkViews()
{
    TSharedEditorBase* editor = EditorOf(this);
    const bool granted = editor == nullptr || editor->IsUserAccessGranted(false);
    const struct {
        QListWidget* View;
        QAction* Grid;
        QAction* Remove;
        QAction* RemoveAll;
        bool Categories;
    } blocks[] = {{FCategoriesView, FCatViewGridBtn, FCatRemoveBtn, FCatRemoveAllBtn, true},
        {FProductsView, FProdViewGridBtn, FProdRemoveBtn, FProdRemoveAllBtn, false}};
    for (const auto& block : blocks) {
        // Null while the layout is still being built.
        if (block.View == nullptr)
            continue;
        const bool cards = block.Grid->isChecked();
        block.View->setViewMode(cards ? QListView::IconMode : QListView::ListMode);
        block.View->setIconSize(cards ? QSize(32, 32) : QSize(16, 16));
        // An invalid QSize turns the fixed grid off, so that rows in the list form take their
        // natural size.
        block.View->setGridSize(cards ? QSize(100, 80) : QSize());
        block.View->setWordWrap(cards);
        block.View->setResizeMode(QListView::Adjust);
        block.View->setMovement(QListView::Static);
        // Category paths show in the list form, where there is room for them.
        for (int row = 0; row < block.View->count(); ++row) {
            QListWidgetItem* item = block.View->item(row);
            if (!block.Categories)
                continue;
            const QString name = item->data(kNameRole).toString();
            const QString path = item->toolTip();
            // The text is rebuilt from the stored name, so switching back and forth does not pile
            // up paths. Name "Phones" with path "Shop/Phones" reads "Phones   (Shop/Phones)" in
            // the list form and "Phones" as a card; a path equal to the name is not repeated.
            item->setText(cards || path.isEmpty() || path == name
                    ? name
                    : name + QStringLiteral("   (") + path + u')');
        }
        block.Remove->setEnabled(granted && !block.View->selectedItems().isEmpty());
        block.RemoveAll->setEnabled(granted && block.View->count() > 0);
        // Changing the form or the item size moves the items about, so the current one is brought
        // back into sight.
        if (block.View->currentItem())
            block.View->scrollToItem(block.View->currentItem());
    }
    UpdateValueButtons();
}

void TFrameEditorFilterGroup::UpdateValueButtons()
{
    TSharedEditorBase* editor = EditorOf(this);
    const bool granted = editor == nullptr || editor->IsUserAccessGranted(false);
    const int value = FocusedValueId();
    FFilterAddBtn->setEnabled(granted);
    // A focused row is enough, without a selection, because RemoveSelectedValues falls back to it.
    FFilterRemoveBtn->setEnabled(granted && value != -1);
    // A link needs a value the shop has: a new one is linked once it is posted.
    FFilterLinkBtn->setEnabled(granted && value > 0);
}

// --- Values --------------------------------------------------------------------------------

void TFrameEditorFilterGroup::AddValue()
{
    try {
        // InsertRecord leaves the new row as the model's current record, so its id is read before
        // anything else can move that record. The grid row is then looked up by id, as its place
        // in the grid need not match the record's.
        TModelEditDataFilter& values = *GroupModel().Filters();
        values.InsertRecord();
        TTbGridDBTableView* view = FFiltersGrid->GridView();
        const int id = values.GetFieldValue(ci().fnFilter_FilterId()).toInt();
        view->selectionModel()->clearSelection();
        for (int row = 0; row < view->gridModel().rowCount(); ++row) {
            if (view->gridModel().value(row, ci().fnFilter_FilterId()).toInt() == id) {
                // Straight to the name cell: the grid opens the cell it moves to.
                const int column = FFilterNameActiveLangCol
                    ? view->GetColIdx(FFilterNameActiveLangCol->fieldName())
                    : -1;
                // NoUpdate moves the current cell without selecting anything; SelectRow then
                // selects the whole new row.
                if (column >= 0)
                    view->selectionModel()->setCurrentIndex(
                        view->model()->index(row, column), QItemSelectionModel::NoUpdate);
                else
                    view->SetFocusedRow(row);
                view->SelectRow(row, true);
                // Making the cell current may have opened its editor already; it is opened by hand
                // only if not.
                if (column >= 0 && !view->IsEditingCell())
                    view->edit(view->model()->index(row, column));
                break;
            }
        }
        // Shows the lists for the value now in focus, also when the new row was not found in the
        // grid.
        ShowLinksOfValue();
    } catch (const std::exception& e) {
        // What was done before stays.
        LogException(e, QStringLiteral("TFrameEditorFilterGroup.AddValue"));
    }
}

// Removes the selected values, or the focused one if none is selected. The rows are turned into
// ids before the deletion because row numbers shift once rows go.
void TFrameEditorFilterGroup::RemoveSelectedValues()
{
    TTbGridDBTableView* view = FFiltersGrid->GridView();
    QList<int> rows = view->SelectedRows();
    if (rows.isEmpty() && view->HasFocusedRow())
        rows.append(view->FocusedRow());
    QList<int> ids;
    for (int row : std::as_const(rows))
        ids.append(view->gridModel().value(row, ci().fnFilter_FilterId()).toInt());
    if (ids.isEmpty())
        return;
    GroupModel().Filters()->DeleteRecords(ids);
    // The old selection would refer to row places that now hold other values or none.
    view->selectionModel()->clearSelection();
    ShowLinksOfValue();
}

// Opens the browse dialog with the items already linked to the focused value. The dialog lives on
// the stack and its callback uses this frame, so RunDialog must not return before the dialog is
// done.
void TFrameEditorFilterGroup::LinkValue()
{
    const int value = FocusedValueId();
    if (value <= 0)
        return;
    TCategoryBrowseDialog dialog(this);
    dialog.SetFilterGroupName(GroupNameInCurrentLanguage());
    dialog.SetFilterName(ValueNameInCurrentLanguage());
    dialog.SelectedCategories() = GroupModel().Categories()->LinkedIds(value);
    dialog.SelectedProducts() = GroupModel().Products()->LinkedIds(value);
    dialog.OnSelectBrowseItems = [this](TCategoryBrowseDialog* ASender,
                                     const QList<int>& ACategories, const QList<int>& AProducts) {
        LinkBrowseItems(ACategories, AProducts);
        // The focused value is asked for again because LinkBrowseItems may post the links, and the
        // dialog's lists are then taken from the model rather than from what was chosen.
        const int focused = FocusedValueId();
        ASender->SelectedCategories() = GroupModel().Categories()->LinkedIds(focused);
        ASender->SelectedProducts() = GroupModel().Products()->LinkedIds(focused);
    };
    UiServicesOf(this).Questions().RunDialog(dialog);
}

// Adds the missing links between the given items and the focused value; it takes none away. Value
// ids of 0 or below and a call with both lists empty are ignored.
void TFrameEditorFilterGroup::LinkBrowseItems(
    const QList<int>& ACategories, const QList<int>& AProducts)
{
    const int value = FocusedValueId();
    if (value <= 0 || (ACategories.isEmpty() && AProducts.isEmpty()))
        return;
    // Without the right nothing is added: the editor says why.
    if (TSharedEditorBase* editor = EditorOf(this); editor && !editor->IsUserAccessGranted(false)) {
        if (OnPostLinks)
            OnPostLinks();
        return;
    }
    TModelEditDataFilterGroup& group = GroupModel();
    for (int id : ACategories)
        if (!group.Categories()->LocateLink(id, value))
            group.Categories()->AddLink(id, value);
    for (int id : AProducts)
        if (!group.Products()->LocateLink(id, value))
            group.Products()->AddLink(id, value);
    // The post comes before the refill, so the lists show the rows as they stand after it. It is
    // asked for even when all chosen pairs were linked before.
    if (OnPostLinks)
        OnPostLinks();
    ShowLinksOfValue();
}

// Deletes link rows of the focused value, either all of them or those of the selected items. Links
// of other values in the same data set stay, and so do the categories and products themselves.
void TFrameEditorFilterGroup::Unlink(bool ACategories, bool AAll)
{
    const int value = FocusedValueId();
    if (value == -1)
        return;
    TModelEditDataFilterGroupLinkBase& links = ACategories
        ? static_cast<TModelEditDataFilterGroupLinkBase&>(*GroupModel().Categories())
        : static_cast<TModelEditDataFilterGroupLinkBase&>(*GroupModel().Products());
    QListWidget* view = ACategories ? FCategoriesView : FProductsView;
    TDataSet& data = links.DataSet().Data();
    if (!data.isOpen())
        return;
    const QString filterField = ci().fnCategoryFilter_FilterId();
    if (AAll) {
        // Going from the last row to the first, a deletion does not shift the rows still to be
        // visited.
        ForEachRowFromLast(data, [&] {
            if (links.GetFieldValue(filterField).toInt() == value)
                links.DeleteRecord();
        });
    } else {
        if (view->currentItem() && !view->currentItem()->isSelected())
            view->currentItem()->setSelected(true);
        // Ids are collected before any row goes, so the deletions do not depend on the list items.
        QList<int> ids;
        for (QListWidgetItem* item : view->selectedItems())
            ids.append(item->data(kGroupValueIdRole).toInt());
        const QString idField =
            ACategories ? ci().fnCategoryFilter_CategoryId() : ci().fnProductFilter_ProductId();
        // The key is the pair of item and value: a category linked to values 3 and 4 has two rows,
        // and only the one of the focused value may go.
        TFastLocate locate(data, QStringList{idField, filterField}, true);
        locate.RebuildFastLocateMap();
        data.disableControls();
        // The guard ends with this branch, so the controls are enabled again, even after an
        // exception, before the lists are refilled.
        const TScopeExit enable([&data] { data.enableControls(); });
        for (int id : std::as_const(ids))
            if (locate.Locate({QVariant(id), QVariant(value)}, true))
                links.DeleteRecord();
    }
    ShowLinksOfValue();
}

void TFrameEditorFilterGroup::UnlinkSelectedCategories()
{
    Unlink(true, false);
}

void TFrameEditorFilterGroup::UnlinkSelectedProducts()
{
    Unlink(false, false);
}

void TFrameEditorFilterGroup::UnlinkAllCategories()
{
    Unlink(true, true);
}

void TFrameEditorFilterGroup::UnlinkAllProducts()
{
    Unlink(false, true);
}

// --- Checks --------------------------------------------------------------------------------

bool TFrameEditorFilterGroup::FieldsAreFilledCorrectly()
{
    // Clears the outcome of an earlier check, so that SetFocusForFieldWithError cannot report a
    // fault already mended. The check stops at the first empty name, and a name of spaces alone
    // counts as empty.
    FError.clear();
    FErrorWidget = nullptr;
    for (QLineEdit* edit : std::as_const(FFilterGroupLngNameEdtControls)) {
        if (edit->text().trimmed().isEmpty()) {
            FError = QStringLiteral("Filter Group Name is Empty");
            FErrorWidget = edit;
            return false;
        }
    }
    const TOCConnectionInfo& c = ci();
    TModelEditDataFilter& values = *GroupModel().Filters();
    TDataSet& data = values.DataSet().Data();
    // A group without values is valid.
    if (!data.isOpen() || data.isEmpty())
        return true;
    const QList<TLanguage> languages = StoreLanguages(c.sl());
    const qsizetype position = data.recNo();
    // Puts the current record back on each way out, including the early return at an empty name.
    const TScopeExit back([&data, position] { data.setRecNo(position); });
    for (qsizetype recNo = 1; recNo <= data.recordCount(); ++recNo) {
        data.setRecNo(recNo);
        // A name is required in each store language: with two languages, a value named in just one
        // of them fails.
        for (const TLanguage& language : languages) {
            if (values
                    .FieldValueAsString(FilterNameField(c.fnFilterDescription_Name(), language.Id))
                    .trimmed()
                    .isEmpty()) {
                FError = QStringLiteral("Filter Name is Empty");
                // The focus can go to the grid as a whole only; the row at fault is not recorded.
                FErrorWidget = FFiltersGrid.get();
                return false;
            }
        }
    }
    return true;
}

// Meant to follow a failed FieldsAreFilledCorrectly. AMessage is overwritten in any case, with an
// empty text if the last check passed, and the focus then stays where it is.
void TFrameEditorFilterGroup::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage = FError;
    if (FErrorWidget)
        FErrorWidget->setFocus();
}

}  // namespace tb
