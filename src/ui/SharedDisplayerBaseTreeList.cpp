/*
 * Shows a read model's rows as a tree built from a key field and a parent field, and keeps the
 * tree's options in an ini file. CreateFrame makes the row source and the tree, so it has to run
 * before the methods that use them. A data refresh runs in the base class between saving and
 * restoring the tree's state. Moves inside the tree and drops on registered controls end in
 * callbacks to the owner, which decides what they mean.
 */
#include "ui/SharedDisplayerBaseTreeList.h"

#include "foundation/IdList.h"
#include "foundation/SharedTexts.h"
#include "model/SharedModelGetDataBase.h"
#include "platform/grid/GridView.h"
#include "ui/ColumnList.h"
#include "ui/TbBarManager.h"

#include <QtCore/QSettings>
#include <QtGui/QIcon>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>

#include <exception>

namespace tb {

namespace {

QString OptionsKey(const QString& AClassName)
{
    // The class name comes first, so a displayer named TSharedDisplayerBaseTreeList uses the key
    // TSharedDisplayerBaseTreeListTreeListOptions.
    return AClassName + QStringLiteral("TreeListOptions");
}

// The tree options live in the program's settings.ini beside the grid layouts.
QString ReadTreeOptions(const QString& AClassName)
{
    const QString file = TTbGridDBTableView::LayoutIniFileName();
    // With no ini file the result is an empty text, the same as for options that were never
    // stored.
    if (file.isEmpty())
        return {};
    QSettings ini(file, QSettings::IniFormat);
    return ini.value(OptionsKey(AClassName)).toString();
}

void WriteTreeOptions(const QString& AClassName, const QString& AValue)
{
    const QString file = TTbGridDBTableView::LayoutIniFileName();
    if (file.isEmpty())
        return;
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(OptionsKey(AClassName), AValue);
}

// Turns a key into an integer id: "7" gives 7, while an invalid value or a text such as "abc"
// gives -1. A real key of -1 can't be told apart from these.
int IntegerKey(const QVariant& AValue)
{
    bool ok = false;
    const int id = AValue.toInt(&ok);
    return ok ? id : -1;
}

}  // namespace

TSharedDisplayerBaseTreeList::TSharedDisplayerBaseTreeList(
    QObject* AOwner, QWidget* AParent, const QString& AName)
    : TSharedDisplayerBase(AOwner, AParent, AName)
{
}

TSharedDisplayerBaseTreeList::~TSharedDisplayerBaseTreeList()
{
    try {
        // Without a tree CreateFrame has not run that far, and there are no options to store.
        if (FTreeList)
            WriteTreeOptions(FClassName, FTreeList->SaveSettings());
    } catch (const std::exception&) {
        // Closing goes on without the stored options.
    }
    // The tree reads the model's rows: it goes before the model.
    FTreeList.reset();
    // The tree was given a bare pointer to this source, so the source may go only after the tree.
    FSource.reset();
}

// The id field is the key unless a descendant names another one; CreateFrame then asks the model
// for both fields.
QString TSharedDisplayerBaseTreeList::GetKeyFieldName() const
{
    return FModelGetData->IdFieldName();
}

void TSharedDisplayerBaseTreeList::CreateFrame()
{
    TSharedDisplayerBase::CreateFrame();
    // Taken here because a virtual call in the destructor stops at this class: a descendant's
    // options would be read under one name and written under another.
    FClassName = ClassName();
    const QString keyField = GetKeyFieldName();
    const QString parentField = ParentFieldName();
    FSource = std::make_unique<TDataSetTreeSource>(
        &FModelGetData->DataSet().Data(), keyField, parentField);
    FSource->setRootValue(RootValue());
    FTreeList.reset(new TTbTreeList(this, nullptr, keyField, parentField));
    layout()->addWidget(FTreeList);
    FTreeList->SetRootValue(RootValue());
    FTreeList->SetEditable(false);
    FTreeList->TreeList()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTreeList->TreeList(), &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) {
            FBarManager->PopUpMenu()->popup(FTreeList->TreeList()->viewport()->mapToGlobal(at));
        });
    FTreeList->SetOnNodesMoved([this](const QList<QVariant>& keys, const QVariant& target) {
        NodesDropped(keys, target);
    });
    // The table is looked up at the time of the drag, so controls can be registered after the
    // frame is created.
    FTreeList->SetCanDropFrom([this](QObject* source) { return FDropTargets.contains(source); });
    FTreeList->SetOnExternalDrop([this](QObject* source, const QVariant& target) {
        const auto found = FDropTargets.constFind(source);
        // A control may be registered with an empty function, and calling that would throw. A
        // target without an integer key arrives as -1.
        if (found != FDropTargets.constEnd() && *found)
            (*found)(IntegerKey(target));
    });
    connect(FTreeList->TreeList(), &TTbTreeListView::keyPressed, this,
        [this](int key, Qt::KeyboardModifiers modifiers) { OnKeyDown(key, modifiers); });
    FTreeList->TreeModel().setNodeImage(
        [this](const QModelIndex& node) { return DoGetNodeImageIndex(node); });

    FModelGetData->DataFields().Add(FModelGetData->IdFieldName());
    // Field names are compared without regard to case, so a key field written "ID" beside an id
    // field "id" is not asked for twice.
    if (keyField.compare(FModelGetData->IdFieldName(), Qt::CaseInsensitive) != 0)
        FModelGetData->DataFields().Add(keyField);
    FModelGetData->DataFields().Add(parentField);

    // The texts are set before the buttons are added, so that they are there when the buttons are
    // made.
    if (HasTreeListBarButtons()) {
        FTreeList->buttonTexts.collapse =
            SharedCV(QStringLiteral("cvCollapse"), QStringLiteral("Collapse"));
        FTreeList->buttonTexts.expand =
            SharedCV(QStringLiteral("cvExpand"), QStringLiteral("Expand"));
        FTreeList->buttonTexts.autoWidth =
            SharedCV(QStringLiteral("cvAutoWidth"), QStringLiteral("Auto Width"));
        FTreeList->AddDefaultBarButtons(FBarManager->Bar(), nullptr);
    }
    InitializeColumns();
    // The columns exist before the source is attached, their indexes are looked up next, and the
    // stored settings come last because they apply to columns that must already be there.
    FTreeList->SetDataSource(FSource.get());
    FIdColumnIndex = FTreeList->TreeModel().columnOfField(FModelGetData->IdFieldName());
    FKeyColumnIndex = FTreeList->TreeModel().columnOfField(keyField);
    try {
        FTreeList->LoadSettings(ReadTreeOptions(FClassName));
    } catch (const std::exception&) {
        // A stored text that cannot be read leaves the tree as built.
    }
}

QIcon TSharedDisplayerBaseTreeList::DoGetNodeImageIndex(const QModelIndex&)
{
    return {};
}

void TSharedDisplayerBaseTreeList::RegisterDragDropEvent(QObject* AControl, TDropOnNode AOnDrop)
{
    if (!AControl)
        return;
    // Registering the same control again replaces its earlier callback.
    FDropTargets.insert(AControl, std::move(AOnDrop));
    // The pointer serves only as a key here, since the control is already being destroyed. A
    // left-over entry could later match a new object at the same address.
    connect(
        AControl, &QObject::destroyed, this, [this, AControl] { FDropTargets.remove(AControl); });
}

void TSharedDisplayerBaseTreeList::NodesDropped(
    const QList<QVariant>& AKeys, const QVariant& ATarget)
{
    TIdList ids;
    for (const QVariant& key : AKeys) {
        // The owner expects ids, while the tree works with keys. A loaded node gives the value of
        // its id field; for a node that isn't loaded the key itself is passed on.
        const QModelIndex node = FTreeList->TreeModel().findLoadedKey(key);
        ids.Add(node.isValid() ? FTreeList->TreeModel().value(node, FModelGetData->IdFieldName())
                               : key);
    }
    bool needRefresh = false;
    // The target stays a key and is not turned into an id; a drop on no node gives -1. Without a
    // callback needRefresh stays false and nothing is read again.
    if (FOnTreeListDragDroped)
        FOnTreeListDragDroped(ids, ATarget.isValid() ? IntegerKey(ATarget) : -1, needRefresh);
    if (needRefresh)
        RefreshDataWithDelay(100);
}

bool TSharedDisplayerBaseTreeList::LocateRecordById(const QVariant& AID)
{
    if (AID.isNull() || !AID.isValid())
        return false;
    TSharedDisplayerBase::LocateRecordById(AID);
    // The result depends on the tree alone; what the base class returns is not used.
    const bool found = FTreeList->LocateByKey(AID);
    if (found)
        FTreeList->MarkFocusedSelected();
    return found;
}

void TSharedDisplayerBaseTreeList::OnKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    TSharedDisplayerBase::OnKeyDown(AKey, AShift);
    // Only the Ctrl bit is tested, so Ctrl+Shift+A selects everything too.
    if (AKey == Qt::Key_A && (AShift & Qt::ControlModifier))
        FTreeList->ExpandAndSelectAll();
}

bool TSharedDisplayerBaseTreeList::AddColumn(const QString& AFieldName,
    TEditPropertiesClass AEditPropertiesClass, const QString& ACaption, int AFlags)
{
    // When the tree refuses the column, neither the model nor the base class hears of the field.
    if (!FTreeList->CreateColumn(AEditPropertiesClass, AFieldName, AFlags & cfReadOnly, ACaption))
        return false;
    FModelGetData->DataFields().Add(AFieldName);
    TTbGridColumn* column = FTreeList->CurrentColumn();
    column->setImmediatePost(AFlags & cfImmediatePost);
    FTreeList->SetColumnVisible(column, AFlags & cfVisible);
    TSharedDisplayerBase::AddColumn(AFieldName, AEditPropertiesClass, ACaption, AFlags);
    return true;
}

void TSharedDisplayerBaseTreeList::ApplyColumnVisibility()
{
    for (TTbGridColumn* column : FTreeList->TreeModel().columns()) {
        const QString& field = column->fieldName();
        FTreeList->SetColumnVisible(
            column, !FColumnList->IsSkipped(field) && !FVirtualColumns.contains(field));
    }
}

bool TSharedDisplayerBaseTreeList::IsOptionalColumn(const QString& AFieldName) const
{
    // The tree is built from these fields, so the user can't be offered to leave them out.
    return AFieldName != FModelGetData->IdFieldName() && AFieldName != ParentFieldName();
}

void TSharedDisplayerBaseTreeList::OnColumnListSortColumn(int AFromIndex, int AToIndex)
{
    // AFromIndex counts columns as they are displayed, which may differ from their order in the
    // tree model.
    const QList<TTbGridColumn*> order = FTreeList->ColumnsInDisplayOrder();
    if (AFromIndex < 0 || AFromIndex >= order.size())
        return;
    FTreeList->SetColumnPosition(order.at(AFromIndex), AToIndex);
}

void TSharedDisplayerBaseTreeList::DoRefreshData()
{
    const bool wasOpen = FModelGetData->Active();
    FTreeList->SaveState();
    // A local object does the restoring, so it happens even when the refresh throws. On a first
    // load there is no earlier focus to keep, and the first node gets it.
    struct Restore {
        TSharedDisplayerBaseTreeList* d;
        bool wasOpen;
        ~Restore()
        {
            d->FTreeList->RestoreState();
            if (wasOpen)
                d->FTreeList->MarkFocusedSelected();
            else
                d->FTreeList->FocusFirstNode();
        }
    } restore{this, wasOpen};
    // The tree shows every row of its model: no pages.
    FModelGetData->SetRowsPerPage(0);
    TSharedDisplayerBase::DoRefreshData();
}

void TSharedDisplayerBaseTreeList::DoRefreshRecord()
{
    const int before = FModelGetData->RecordCount();
    FModelGetData->RefreshRecord();
    // A smaller count, say 11 after 12, means the refreshed record is gone; the selection then has
    // to follow the focus to another node.
    if (FModelGetData->RecordCount() < before)
        FTreeList->MarkFocusedSelected();
}

}  // namespace tb
