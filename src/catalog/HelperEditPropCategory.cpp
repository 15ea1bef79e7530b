/*
 * Supplies the rows, the tree and the value exchange behind a popup that picks a category. The
 * source methods build and fill the row source, InitializeTreeList lays a tree over it, and
 * SetValue and GetValue carry the edited value into the tree and back out. The set of refused ids
 * that SetValue builds both disables nodes and decides whether GetValue takes the focused one.
 * Product counts come from a second query, run when a count is first asked for and again after
 * each FillSource.
 */
#include "catalog/HelperEditPropCategory.h"

#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <exception>

namespace tb {

THelperEditPropCategory::THelperEditPropCategory(QObject* AOwner)
    : THelperEditPropTreeListBaseOpenCart(AOwner)
{
    // Virtual calls made from this body reach this class's overrides, which they would not from
    // the base constructor.
    LoadPopupSettings();
}

THelperEditPropCategory::~THelperEditPropCategory() = default;

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropCategory::CreateSource()
{
    return std::make_unique<TModelGetDataCategory>(this);
}

void THelperEditPropCategory::PrepareSource(TSharedModelGetDataBase& AModel)
{
    const TOCConnectionInfo& shop = ci();
    AModel.DataFields().Add(shop.fnCategory_CategoryId());
    AModel.DataFields().Add(shop.fnCategory_ParentId());
    AModel.DataFields().Add(shop.fnCategoryDescription_Name());
    AModel.DataFields().Add(shop.fnCategory_SortOrder());
    AModel.DataFields().Add(shop.fnCategory_Status());
    AModel.SetOrderByField(shop.fnCategory_SortOrder());
    // GetDisplayText depends on the id-to-name lookup enabled below, so the id and the name must
    // stay among the fields added above.
    AModel.EnableInstantLocate({shop.fnCategory_CategoryId()});
    AModel.EnableInstantLocateValue(
        {shop.fnCategory_CategoryId()}, shop.fnCategoryDescription_Name(), QString());
}

void THelperEditPropCategory::FillSource(TSharedModelGetDataBase& AModel)
{
    const TOCConnectionInfo& shop = ci();
    AModel.First();
    // The added row has id 0, the key SetValue uses in place of an empty value.
    AModel.Append();
    AModel.SetFieldValue(shop.fnCategory_CategoryId(), 0);
    AModel.SetFieldValue(shop.fnCategory_ParentId(), 0);
    AModel.SetFieldValue(shop.fnCategoryDescription_Name(), QStringLiteral("None"));
    AModel.Post();
    // Lookups built before the append would not know id 0, and the counts belong to the previous
    // rows, so both are dropped here.
    CategoryModel().InvalidateLookups();
    FCountsRead = false;
}

QString THelperEditPropCategory::GetKeyFieldName() const
{
    return ci().fnCategory_CategoryId();
}

QString THelperEditPropCategory::ParentFieldName() const
{
    return ci().fnCategory_ParentId();
}

int THelperEditPropCategory::ProductsCount(int ACategoryId)
{
    if (!FCountsRead) {
        // Set before the query runs, so a failing query is not repeated for each node drawn; the
        // next FillSource allows another try.
        FCountsRead = true;
        FProductsCount.clear();
        try {
            if (!FCounts) {
                FCounts = std::make_unique<TModelGetDataCategory>(this);
                FCounts->DataFields().Add(ci().fnCategory_CategoryId());
                FCounts->DataFields().Add(ci().dfCategory_ProductsCount());
            }
            FCounts->RefreshQuery();
            for (FCounts->First(); !FCounts->Eof(); FCounts->Next())
                FProductsCount.insert(FCounts->GetId().toInt(),
                    FCounts->FieldAsIntDef(ci().dfCategory_ProductsCount(), 0));
        } catch (const std::exception&) {
            // Without counts every category shows as one with products.
        }
    }
    return FProductsCount.value(ACategoryId, 0);
}

void THelperEditPropCategory::InitializeTreeList(TTbTreeList& ATreeList)
{
    const TOCConnectionInfo& shop = ci();
    auto hidden = [&](const QString& field) {
        // A hidden column still carries data: NodeImage reads the status through the tree's model.
        // Hiding acts on the current column, so it must directly follow the creation.
        if (ATreeList.CreateColumn(nullptr, field, true, field))
            ATreeList.SetColumnVisible(ATreeList.CurrentColumn(), false);
    };
    hidden(shop.fnCategory_CategoryId());
    ATreeList.CreateColumn(
        nullptr, shop.fnCategoryDescription_Name(), true, QStringLiteral("Name"));
    hidden(shop.fnCategory_ParentId());
    hidden(shop.fnCategory_Status());
    hidden(shop.fnCategory_SortOrder());
    ATreeList.TreeModel().setNodeImage([this](const QModelIndex& node) { return NodeImage(node); });
    // The refused set is looked up per node, so a set changed by SetValue takes effect without
    // building the tree again.
    ATreeList.TreeModel().setNodeEnabled([this, &ATreeList](const QModelIndex& node) {
        return IsAcceptable(ATreeList.TreeModel().keyOf(node));
    });
    // The clicked node is not passed on, because GetValue reads the focused one. The tree is the
    // context object, so the connection ends with it.
    QObject::connect(ATreeList.TreeList(), &QTreeView::doubleClicked, &ATreeList,
        [this](const QModelIndex&) { CloseTbPopup(); });
    QObject::connect(ATreeList.TreeList(), &QTreeView::activated, &ATreeList,
        [this](const QModelIndex&) { CloseTbPopup(); });
}

QIcon THelperEditPropCategory::NodeImage(const QModelIndex& ANode)
{
    QStyle* style = QApplication::style();
    const TTbTreeListModel& model = TbTreeList()->TreeModel();
    const int id = model.keyOf(ANode).toInt();
    const QVariant status = model.value(ANode, ci().fnCategory_Status());
    // A null status would also convert to 0, so it is tested first. Category 12 with status 0 gets
    // the greyed folder whatever its product count.
    if (id > 0 && !status.isNull() && status.toInt() == 0) {
        const QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
        return QIcon(folder.pixmap(16, QIcon::Disabled));
    }
    if (id <= 0 || ProductsCount(id) <= 0)
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    return style->standardIcon(QStyle::SP_DirOpenIcon);
}

bool THelperEditPropCategory::IsAcceptable(const QVariant& AId) const
{
    // An id that does not convert to a number, null included, passes here, so GetValue tests for
    // null itself.
    bool ok = false;
    const int id = AId.toInt(&ok);
    return !ok || !FIdsUnacceptable.contains(id);
}

void THelperEditPropCategory::SetValue(const QVariant& AValue)
{
    EnsureTree();
    // Built anew on each call, since the edited ids may differ. With 20 being edited, 25 below it
    // and 31 below 25, the set becomes 20, 25 and 31.
    FIdsUnacceptable.clear();
    if (FIdsSelected) {
        for (const int id : *FIdsSelected) {
            FIdsUnacceptable.insert(id);
            QList<int> descendants;
            CategoryModel().GetChildCategories(id, &descendants, true);
            for (const int child : descendants)
                FIdsUnacceptable.insert(child);
        }
    }
    FValueAtOpen = AValue;
    // Null or blank text leads to the "None" row, while FValueAtOpen keeps the value as it came.
    const QVariant key =
        AValue.isNull() || AValue.toString().trimmed().isEmpty() ? QVariant(0) : AValue;
    TTbTreeList* tree = TbTreeList();
    tree->TreeModel().columnChanged(0);  // the refused nodes are repainted
    if (tree->LocateByKey(key))
        tree->MarkFocusedSelected();
}

void THelperEditPropCategory::GetValue(QVariant& AValue)
{
    // The opening value is the fallback: it stands when there is no tree, no focused node, or a
    // refused node in focus.
    AValue = FValueAtOpen;
    TTbTreeList* tree = TbTreeList();
    if (!tree)
        return;
    const QVariant focused = tree->FocusedKey();
    if (focused.isValid() && !focused.isNull() && IsAcceptable(focused))
        AValue = focused;
}

void THelperEditPropCategory::GetDisplayText(const QVariant& AValue, QString& AText)
{
    AText.clear();
    if (AValue.isNull() || !AValue.isValid())
        return;
    // A text may be wanted before the popup has ever opened, so the rows are loaded here if
    // needed. Null gives an empty text, but 0 finds "None".
    if (!SourceActive())
        RefreshSource();
    AText = CategoryModel().InstantLocateValue({AValue.toString()}).toString();
}

TTbPopupEditPropertiesCategory::TTbPopupEditPropertiesCategory()
{
    try {
        GetFromCi<THelperEditPropCategory>(nullptr).SetProperties(this);
    } catch (const std::exception&) {
        // Without a connection the edit shows its value as text.
    }
}

}  // namespace tb
