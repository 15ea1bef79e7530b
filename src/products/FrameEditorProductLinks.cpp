/*
 * Builds the editor tabs for reward points, downloads and related products, and holds the product
 * search that leaves given ids out. Reward and download rows are edited in place in grids that a
 * shared base class provides; the reward tab adds a box for the product's own points, whose value
 * belongs to the root model rather than to the reward rows. The related tab has its own bar and
 * grid over the link rows, and adds or deletes links through its model.
 */
#include "products/FrameEditorProductLinks.h"

#include "app/UiServices.h"
#include "catalog/CustomerLookups.h"
#include "foundation/ScopeGuard.h"
#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "products/DisplayerProduct.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "ui/EditPropertyClasses.h"
#include "ui/SearchDialog.h"
#include "ui/TbBarManager.h"

#include <QtCore/QHash>
#include <QtGui/QAction>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// An empty result stands for a cancelled dialog as well as for nothing usable picked.
QList<int> SearchProductsExcept(QWidget* AParent, const QList<int>& AIgnore)
{
    TSharedSearchDialog dialog(AParent, ProductDisplayerClass(), sdmGoToRecord);
    QStringList ignore;
    for (int id : AIgnore)
        ignore.append(QString::number(id));
    dialog.SetIgnoreIds(ignore.join(u','));
    if (!dialog.ExecuteMod())
        return {};
    QList<int> ids;
    // Keeps the dialog's order and checks the ignore list again: with 7 ignored, "5, 7,x,5" gives
    // just 5, as 7 is barred, x is no number and the second 5 is a repeat.
    for (const QString& text : dialog.SelectedIds().split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        if (ok && !AIgnore.contains(id) && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// --- Reward points -----------------------------------------------------------------------

TFrameEditorProductReward::TFrameEditorProductReward(
    TModelEditDataProductReward& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductReward"));
    // The product's own points above the grid.
    auto* points = new QWidget(this);
    auto* form = new QFormLayout(points);
    form->setContentsMargins(4, 4, 4, 4);
    FPoints = new QSpinBox(points);
    FPoints->setObjectName(QStringLiteral("PointsEdit"));
    FPoints->setRange(0, 1000000000);
    form->addRow(QStringLiteral("Points"), FPoints);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, points);
    connect(FPoints, &QSpinBox::valueChanged, this, [this](int AValue) {
        TSharedModelEditDataBase* root = FModel->Root();
        // FLoading is above zero while DoEdit fills the box; without this test, loading a product
        // would write the value back as if the user had changed it.
        if (FLoading > 0 || !root)
            return;
        TDataSet& data = root->DataSet().Data();
        if (!data.isOpen() || data.isEmpty())
            return;
        const QString field = ci().fnProduct_Points();
        // toInt turns a null field into 0, so the null test is what lets a 0 be stored where
        // nothing was set. An equal value is not written again.
        if (root->GetFieldValue(field).toInt() != AValue || root->GetFieldValue(field).isNull())
            root->SetFieldValue(field, AValue);
    });
    // Called from the constructor, so this class's own CreateColumns runs even if a derived class
    // overrides it.
    CreateColumns();
}

void TFrameEditorProductReward::CreateColumns()
{
    if (TTbGridColumn* group =
            FTbGrid->CreateColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesCustomerGroup>(),
                ci().fnProductReward_CustomerGroupId(), ci().tnProductReward(), true)) {
        group->setCaption(QStringLiteral("Customer Group"));
        FTbGrid->GridView()->SetSortOrder(group, TGridSortOrder::Ascending);
    }
    if (TTbGridColumn* points =
            FTbGrid->CreateColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
                ci().fnProductReward_Points(), ci().tnProductReward(), false))
        points->setImmediatePost(true);
    FinishColumns();
}

void TFrameEditorProductReward::DoEdit(const QList<int>& AIdList)
{
    TFrameEditorFixedGridBaseOpenCart::DoEdit(AIdList);
    ++FLoading;
    // Lowers the count on the way out, exceptions included; a count left above zero would make the
    // points box ignore the user's input.
    const TScopeExit loaded([this] { --FLoading; });
    TSharedModelEditDataBase* root = FModel->Root();
    root->StartEditing(false);
    TDataSet& data = root->DataSet().Data();
    // Without an open, filled product record the box shows 0 and is locked.
    const bool hasRow = data.isOpen() && !data.isEmpty();
    FPoints->setValue(hasRow ? root->GetFieldValue(ci().fnProduct_Points()).toInt() : 0);
    FPoints->setEnabled(hasRow);
}

// --- Downloads --------------------------------------------------------------------------------

TFrameEditorProductDownload::TFrameEditorProductDownload(
    TModelEditDataProductDownload& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductDownload"));
    CreateColumns();
}

void TFrameEditorProductDownload::CreateColumns()
{
    if (TTbGridColumn* id = FTbGrid->CreateColumn(EditPropertiesClass<TTbIdEditProperties>(),
            ci().fnDownload_DownloadId(), ci().tnDownload(), true))
        id->setCaption(QStringLiteral("ID"));
    FTbGrid->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
        ci().fnDownloadDescription_Name(), ci().tnDownloadDescription(), true);
    // Links are made and undone by ticking this flag in the row, so the tab adds no buttons for
    // it.
    if (TTbGridColumn* assigned =
            FTbGrid->CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
                ci().fnDFAssigned(), QString(), false))
        assigned->setImmediatePost(true);
    FinishColumns();
}

// --- Related products -------------------------------------------------------------------------

TFrameEditorProductRelated::TFrameEditorProductRelated(
    TModelEditDataProductRelated& AModel, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent),
      FRows(std::make_unique<TDataSetRowSource>(&AModel.DataSet().Data()))
{
    setObjectName(QStringLiteral("FrameEditorProductRelated"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FBarManager = new TTbBarManager(this, this, QStringLiteral("TFrameEditorProductRelated_Bar"));
    FBarManager->LockBar(FBarManager->Bar());
    layout->addWidget(FBarManager->Bar());
    FBarManager->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
        QStringLiteral("si_add_32_png"), -1, false, true, QStringLiteral("BarButtonAddRelated"),
        QString(), QStringLiteral("Add"), [this] { AddRelatedClick(); });
    FBarManager->AddButtonToMainBar(QStringLiteral("si_delete_16_png"),
        QStringLiteral("si_delete_32_png"), -1, false, true,
        QStringLiteral("BarButtonDeleteRelated"), QString(), QStringLiteral("Delete"),
        [this] { DeleteRelatedClick(); });
    // The rows show the related products' names.
    AModel.SetRetrieveNames(true);
    // The grid reads through FRows by plain pointer, so the row source is built before it, in the
    // initialiser list, and has to outlive it.
    FTbGrid.reset(new TConnectionInfoTbGrid(
        this, this, FRows.get(), QStringLiteral("TFrameEditorProductRelatedTbGrid")));
    FTbGrid->GridView()->gridModel().setKeyFieldName(ci().fnProductRelated_RelatedId());
    layout->addWidget(FTbGrid.get(), 1);
    if (TTbGridColumn* id = FTbGrid->CreateColumn(
            nullptr, ci().fnProductRelated_RelatedId(), ci().tnProductRelated(), true))
        FTbGrid->GridView()->SetColumnVisible(id, false);
    FTbGrid->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
        ci().fnProductDescription_Name(), ci().tnProductDescription(), true);
    FTbGrid->FinalizeCreation(true);
    FBarManager->FinalizeCreation();
}

TFrameEditorProductRelated::~TFrameEditorProductRelated()
{
    // The grid goes first, while the row source it reads from is still there, whatever the order
    // of the members.
    FTbGrid.reset();
}

TModelEditDataProductRelated& TFrameEditorProductRelated::Model() const
{
    return static_cast<TModelEditDataProductRelated&>(*FModel);
}

void TFrameEditorProductRelated::DoEdit(const QList<int>& AIdList)
{
    TOCFrameEditor::DoEdit(AIdList);
    FRows->setDataSet(&FModel->DataSet().Data());
}

// Fetches the names of the picked products in one query before inserting the links, because the
// grid shows a name column that a new row could not fill by itself. A product the query does not
// return gets an empty name.
void TFrameEditorProductRelated::AddRelatedClick()
{
    const QList<int> ignore = Model().IdList();
    const QList<int> ids = UiServicesOf(this).Questions().PickProducts(this, ignore);
    if (ids.isEmpty())
        return;
    QHash<int, QString> names;
    if (Model().RetrieveNames()) {
        const auto products = std::make_unique<TModelGetDataProduct>(this);
        // Names are stored per language: with languages known, the field for the current one is
        // read, otherwise the plain name field.
        const IStoreLanguages* languages = ci().sl();
        const QString nameField = languages
            ? languages->CreateFieldName(
                ci().fnProductDescription_Name(), languages->GetCurrentLanguage())
            : ci().fnProductDescription_Name();
        products->DataFields().Add(products->IdFieldName());
        products->DataFields().Add(nameField);
        // Both the fields and these ids have to be in place before RefreshQuery runs.
        for (int id : ids)
            products->FilterByIds().IdList().Add(id);
        products->RefreshQuery();
        for (products->First(); !products->Eof(); products->Next())
            names.insert(products->GetFieldValue(products->IdFieldName()).toInt(),
                products->FieldAsString(nameField));
    }
    Model().StartEditing(false);
    for (int id : ids) {
        // When product 10 is edited and has 12 as a link, a pick of 10, 12 and 15 inserts just 15:
        // 10 is in the ignore list and GoToId finds 12.
        if (ignore.contains(id) || Model().GoToId(id))
            continue;  // never the product itself, nor one related already
        Model().InsertRecord(id, names.value(id));
    }
}

void TFrameEditorProductRelated::DeleteRelatedClick()
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    // The ids are collected before anything is deleted, since row numbers shift as rows go. With
    // no selection the focused row stands in.
    QList<qint64> ids = view->GetGridSelectedIds(ci().fnProductRelated_RelatedId());
    if (ids.isEmpty() && view->HasFocusedRow())
        ids.append(view->gridModel()
                       .value(view->FocusedRow(), ci().fnProductRelated_RelatedId())
                       .toLongLong());
    for (qint64 id : ids) {
        // DeleteRecord works on the current record, so it must follow a successful GoToId; an id
        // that is not found is passed over.
        if (Model().GoToId(int(id)))
            Model().DeleteRecord();
    }
}

void TFrameEditorProductRelated::SaveControlStates()
{
    FTbGrid->SaveState();
}

void TFrameEditorProductRelated::RestoreControlStates()
{
    FTbGrid->RestoreState();
}

}  // namespace tb
