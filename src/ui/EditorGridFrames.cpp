/*
 * These tab frames show the datasets of edit models in grids. One family adds and deletes records
 * from a toolbar and reads its rows through a filtered source; its grid and bar are built by
 * InitializeFrame after construction. The other has a fixed set of rows and builds its grid in the
 * constructor, with the columns added by the derived class. In both, Edit starts the model's
 * editing and then points the row source at the model's dataset. The SEO frame also checks its
 * keywords and remembers the first refused row for the focus step.
 */
#include "ui/EditorGridFrames.h"

#include "foundation/KqObject.h"
#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "ui/BarItems.h"
#include "ui/TbBarManager.h"

#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The language column: the store languages' names by id.
class TLanguageNameProperties : public TTbEditProperties {
public:
    explicit TLanguageNameProperties(QHash<QString, QString> ANames) : FNames(std::move(ANames)) { }
    QString displayText(const QVariant& AValue) const override
    {
        // An id without a name is shown as the id itself.
        return FNames.value(AValue.toString(), AValue.toString());
    }
    QWidget* createEditor(QWidget*) const override { return nullptr; }

private:
    QHash<QString, QString> FNames;
};

}  // namespace

QString GetCountryFlagIconName(const QString& ACode)
{
    return QStringLiteral("si_country_flag_") + ACode + QStringLiteral("_16_png");
}

// A count of 0 or 1 leaves the caption bare; "Remove" with 3 becomes "Remove (3)".
QString CaptionWithCount(const QString& ACaption, int ACount)
{
    return ACount < 2 ? ACaption : QStringLiteral("%1 (%2)").arg(ACaption).arg(ACount);
}

// --- Grid sub-editor ------------------------------------------------------------------

TFrameSharedEditorGrid::TFrameSharedEditorGrid(
    TSharedModelEditDataMultiRecordBase& AModel, QWidget* AParent)
    : TConnectionInfoFrame(AParent), FModel(&AModel),
      FRows(std::make_unique<TFilteredDataSetRowSource>(&AModel.DataSet().Data()))
{
    FGridLayout = new QVBoxLayout(this);
    FGridLayout->setContentsMargins(0, 0, 0, 0);
    FGridLayout->setSpacing(0);
}

TFrameSharedEditorGrid::~TFrameSharedEditorGrid() = default;

// The grid's and the bar manager's names start with this text, so a different result renames both.
QString TFrameSharedEditorGrid::FrameClassName() const
{
    return MetaClassName(this);
}

// The order matters: the toolbar connects to the grid's view, and the bar manager exists only
// after CreateToolbar. This is kept out of the constructor because a derived class overrides both
// steps, and a base constructor would not reach the overrides.
void TFrameSharedEditorGrid::InitializeFrame()
{
    CreateColumns();
    FTbGrid->FinalizeCreation(true);
    CreateToolbar();
    FBarManager->FinalizeCreation();
}

// Makes the grid itself, so an override has to call this one before it touches FTbGrid.
void TFrameSharedEditorGrid::CreateColumns()
{
    FTbGrid.reset(new TConnectionInfoTbGrid(
        this, this, FRows.get(), FrameClassName() + QStringLiteral("TbGrid")));
    FTbGrid->GridView()->gridModel().setKeyFieldName(FModel->IdFieldName());
    FTbGrid->GridView()->setEditTriggers(QAbstractItemView::AllEditTriggers);
    FGridLayout->addWidget(FTbGrid, 1);
}

void TFrameSharedEditorGrid::CreateToolbar()
{
    FBarManager = new TTbBarManager(this, this, FrameClassName() + QStringLiteral("_TbBarManager"));
    // The grid is already in the layout; index 0 puts the bar above it.
    FGridLayout->insertWidget(0, FBarManager->Bar());
    const QString addNew = QStringLiteral("Add New");
    FBarManager->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
        QStringLiteral("si_add_32_png"), -1, false, true, QStringLiteral("AddNewRecordButton"),
        addNew + u' ' + QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText),
        addNew, [this] { InsertRecord(); });
    FBarManager->AddButtonToMainBar(QStringLiteral("si_delete_16_png"),
        QStringLiteral("si_delete_32_png"), -1, false, true, QStringLiteral("DeleteRecordButton"),
        QString(), QStringLiteral("Delete"), [this] { DeleteRecords(); });
    // The 2 follows from the two buttons just added. A bar with a varying number of buttons uses
    // AddGridBarItems, which takes the count from the bar.
    CreateGridBarItems(FBarManager->Bar(), FTbGrid, 2, false, FTbGrid->GridView(), 0);
    FTbGrid->GridView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        FTbGrid->GridView(), &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
            // For a scroll area such as this view, Qt gives the menu position in viewport
            // coordinates, so it is mapped from the viewport and not from the view.
            FBarManager->PopUpMenu()->popup(FTbGrid->GridView()->viewport()->mapToGlobal(AAt));
        });
}

void TFrameSharedEditorGrid::AddGridBarItems()
{
    CreateGridBarItems(FBarManager->Bar(), FTbGrid, int(FBarManager->Bar()->actions().size()),
        false, FTbGrid->GridView(), 0);
}

void TFrameSharedEditorGrid::Edit(const QList<int>&)
{
    // Editing is started first, so that the row source is given the dataset as the model holds it
    // afterwards.
    FModel->StartEditing(false);
    FRows->SetDataSet(&FModel->DataSet().Data());
}

void TFrameSharedEditorGrid::SaveControlStates()
{
    // There is no grid until InitializeFrame has run.
    if (FTbGrid)
        FTbGrid->SaveState();
}

void TFrameSharedEditorGrid::RestoreControlStates()
{
    if (FTbGrid)
        FTbGrid->RestoreState();
}

int TFrameSharedEditorGrid::GridRowOfCurrent() const
{
    TDataSet& data = FModel->DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return -1;
    // Record numbers start at 1 and source rows at 0: record 3 is source row 2, and the filtered
    // source then turns that into the row seen in the grid.
    return int(FRows->GridRow(data.recNo() - 1));
}

// The way back from GridRowOfCurrent: a grid row becomes a record number, and the dataset's cursor
// moves there. A row the source does not know leaves the cursor alone and answers false.
bool TFrameSharedEditorGrid::GoToGridRow(int ARow)
{
    const qsizetype source = FRows->SourceRow(ARow);
    if (source < 0)
        return false;
    FModel->DataSet().Data().setRecNo(source + 1);
    return true;
}

void TFrameSharedEditorGrid::InsertRecord()
{
    FModel->InsertRecord();
    const int row = GridRowOfCurrent();
    // A new record without a row in the grid leaves the focus where it was.
    if (row >= 0)
        FTbGrid->GridView()->SetFocusedRow(row);
}

// Deletes the selected rows, or the focused one when none is selected. The grid's rows are turned
// into ids first, because row numbers shift with each delete and need not match the dataset's
// order under a filter.
void TFrameSharedEditorGrid::DeleteSelected()
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    TTbGridModel& rows = view->gridModel();
    const QString idField = FModel->IdFieldName();
    QList<int> selected = view->SelectedRows();
    if (selected.isEmpty() && view->HasFocusedRow())
        selected.append(view->FocusedRow());
    if (selected.isEmpty())
        return;
    QSet<int> ids;
    const QSet<int> gone(selected.cbegin(), selected.cend());
    for (int row : selected) {
        bool ok = false;
        const int id = rows.value(row, idField).toInt(&ok);
        ids.insert(ok ? id : -1);
    }
    // The row that takes the focus: the nearest one left, forward first.
    QVariant keep;
    // The search for the next focus must come before the deletes, while the grid's row numbers are
    // still those in the selection.
    const int from = view->HasFocusedRow() ? view->FocusedRow() : selected.first();
    for (int row = from; row < rows.rowCount() && keep.isNull(); ++row)
        if (!gone.contains(row))
            keep = rows.value(row, idField);
    // Runs only if nothing was found forward. With rows 0 to 4, the focus on 3 and rows 3 and 4
    // selected, it ends at row 2.
    for (int row = from; row >= 0 && keep.isNull(); --row)
        if (!gone.contains(row))
            keep = rows.value(row, idField);
    TDataSet& data = FModel->DataSet().Data();
    // Going from the last record to the first keeps a delete from moving records that are still to
    // be visited.
    ForEachRowFromLast(data, [&] {
        bool ok = false;
        const int id = FModel->GetFieldValue(idField).toInt(&ok);
        if (ids.contains(ok ? id : -1))
            FModel->DeleteRecord();
    });
    view->ClearSelection();
    if (!keep.isNull()) {
        // The kept row may have moved up, so it is found again by its id. If everything was
        // deleted, keep is null and no row is focused.
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.value(row, idField) == keep) {
                view->SetFocusedRow(row);
                view->SelectRow(row, true);
                break;
            }
        }
    }
}

TOCConnectionInfo& TOCFrameEditorGridBase::ci() const
{
    // A cast to a reference throws std::bad_cast when the connection is of another class, so the
    // frame needs its connection info set before this is called.
    return dynamic_cast<TOCConnectionInfo&>(*Fci);
}

void TOCFrameEditorGridBase::CreateColumns()
{
    TFrameSharedEditorGrid::CreateColumns();
    // Connected only after the base class has made the grid. The signal may come before the
    // toolbar exists, which OnSelectionChanged allows for.
    connect(FTbGrid->GridView(), &TTbGridDBTableView::rowSelectionChanged, this,
        [this] { OnSelectionChanged(); });
}

// Replaces the base toolbar instead of extending it: each button appears only if the frame permits
// its action, and the remaining grid items follow.
void TOCFrameEditorGridBase::CreateToolbar()
{
    FBarManager = new TTbBarManager(this, this, FrameClassName() + QStringLiteral("_TbBarManager"));
    FGridLayout->insertWidget(0, FBarManager->Bar());
    FBarManager->LockBar(FBarManager->Bar());
    if (CanAddRecords()) {
        FAddBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
            QStringLiteral("si_add_32_png"), -1, false, true, QStringLiteral("AddNewRecordButton"),
            QString(), QStringLiteral("Add New"), [this] { InsertRecord(); });
    }
    if (CanRemoveRecords()) {
        FRemoveBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_delete_16_png"),
            QStringLiteral("si_delete_32_png"), -1, false, true,
            QStringLiteral("DeleteRecordButton"), QString(), QStringLiteral("Remove"),
            [this] { DeleteRecords(); });
        // Nothing is selected yet; OnSelectionChanged enables the button once a row is.
        FRemoveBtn->setEnabled(false);
    }
    FTbGrid->GridView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        FTbGrid->GridView(), &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
            FBarManager->PopUpMenu()->popup(FTbGrid->GridView()->viewport()->mapToGlobal(AAt));
        });
    // Comes after the buttons, since the items' position is the number of actions already on the
    // bar.
    AddGridBarItems();
}

void TOCFrameEditorGridBase::OnSelectionChanged()
{
    // A frame that does not allow removing has no such button.
    if (!FRemoveBtn)
        return;
    const int count = int(FTbGrid->GridView()->SelectedRows().size());
    FRemoveBtn->setEnabled(count > 0);
    FRemoveBtn->setText(CaptionWithCount(QStringLiteral("Remove"), count));
}

// --- Tab frames on an edit model ------------------------------------------------------

TOCFrameEditor::TOCFrameEditor(TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TConnectionInfoFrame(AParent), FModel(&AModel)
{
}

TOCConnectionInfo& TOCFrameEditor::ci() const
{
    return dynamic_cast<TOCConnectionInfo&>(*Fci);
}

// The three steps of a load. AfterEdit runs from a destructor, so it also follows a DoEdit that
// throws, but not a BeforeEdit that throws, as the guard does not exist yet. For the same reason
// AfterEdit must not let an exception out.
void TOCFrameEditor::Edit(const QList<int>& AIdList)
{
    BeforeEdit(AIdList);
    struct After {
        TOCFrameEditor* f;
        const QList<int>& ids;
        ~After() { f->AfterEdit(ids); }
    } after{this, AIdList};
    DoEdit(AIdList);
}

void TOCFrameEditor::DoEdit(const QList<int>&)
{
    FModel->StartEditing(false);
}

TFrameEditorFixedGridBaseOpenCart::TFrameEditorFixedGridBaseOpenCart(
    TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent),
      FRows(std::make_unique<TDataSetRowSource>(&AModel.DataSet().Data()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The grid exists as soon as this constructor ends, so derived constructors can add their
    // columns at once and close with FinishColumns.
    FTbGrid.reset(new TConnectionInfoTbGrid(this, this, FRows.get(), QStringLiteral("TbGrid")));
    // The saved focus and selection find their rows again by the model's id.
    FTbGrid->GridView()->gridModel().setKeyFieldName(FModel->IdFieldName());
    layout->addWidget(FTbGrid);
}

TFrameEditorFixedGridBaseOpenCart::~TFrameEditorFixedGridBaseOpenCart() = default;

// To be called once, after the last CreateColumn.
void TFrameEditorFixedGridBaseOpenCart::FinishColumns()
{
    FTbGrid->FinalizeCreation(true);
}

void TFrameEditorFixedGridBaseOpenCart::DoEdit(const QList<int>& AIdList)
{
    TOCFrameEditor::DoEdit(AIdList);
    FRows->setDataSet(&FModel->DataSet().Data());
    TTbGridDBTableView* view = FTbGrid->GridView();
    // A newly loaded record starts with its first row focused and without the rows selected for
    // the previous one. An empty grid is left alone, as it has no row 0.
    if (view->gridModel().rowCount() > 0) {
        for (int row : view->SelectedRows())
            view->SelectRow(row, false);
        view->SetFocusedRow(0);
    }
}

void TFrameEditorFixedGridBaseOpenCart::SaveControlStates()
{
    // Rows without an id of their own keep no state.
    if (!FTbGrid->GridView()->gridModel().keyFieldName().isEmpty())
        FTbGrid->SaveState();
}

void TFrameEditorFixedGridBaseOpenCart::RestoreControlStates()
{
    // The same condition as in SaveControlStates, so a grid whose state was not saved is not asked
    // to restore one.
    if (!FTbGrid->GridView()->gridModel().keyFieldName().isEmpty())
        FTbGrid->RestoreState();
}

TFrameEditorEntityStore::TFrameEditorEntityStore(TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorEntityStore"));
    // Called from a constructor, this runs the version of this class even if a derived class has
    // its own.
    CreateColumns();
}

void TFrameEditorEntityStore::CreateColumns()
{
    FTbGrid->CreateColumn(nullptr, ci().fnStore_StoreId(), ci().tnStore(), true);
    FTbGrid->CreateColumn(nullptr, ci().fnStore_Name(), ci().tnStore(), true);
    // The tick is held in the model's assigned field as a number and is not a column of the store
    // table.
    FTbGrid->CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        TModelEditDataEntityStoreBase::AssignedField(), QString(), false);
    FinishColumns();
}

TFrameEditorEntitySEO::TFrameEditorEntitySEO(TModelEditDataEntitySEO& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent), FSeo(AModel)
{
    setObjectName(QStringLiteral("FrameEditorEntitySEO"));
    CreateColumns();
}

void TFrameEditorEntitySEO::CreateColumns()
{
    FStoreCol = FTbGrid->CreateColumn(nullptr, ci().fnStore_Name(), true, QStringLiteral("Store"));
    QHash<QString, QString> names;
    // The names are read once, when the frame is made. Without a language list the map stays empty
    // and the column shows ids. The list's cursor is shared with other users of the connection, so
    // it is put back to the first language afterwards.
    if (IStoreLanguages* sl = ci().sl()) {
        for (sl->First(); !sl->GetEof(); sl->Next())
            names.insert(sl->GetId().toString(), sl->GetLanguageName());
        sl->First();
    }
    FLangCol = FTbGrid->CreateColumn(
        nullptr, ci().fnSeoUrl_LanguageId(), true, QStringLiteral("Language"));
    if (FLangCol)
        FLangCol->setProperties(std::make_unique<TLanguageNameProperties>(names));
    FTbGrid->CreateColumn(nullptr, ci().fnSeoUrl_Keyword(), false, QStringLiteral("SEO Keyword"));
    FinishColumns();
}

// Asks the parent model's alias manager about each keyword and stops at the first one refused,
// keeping its message and row. The check applies only to a single edited record, as the query text
// passed along is built from one id; with several records, a closed dataset or a parent without
// aliases the answer is true.
bool TFrameEditorEntitySEO::FieldsAreFilledCorrectly()
{
    FError.clear();
    FErrorRow = -1;
    TDataSet& data = FSeo.DataSet().Data();
    if (!data.isOpen() || FSeo.IdList().size() != 1)
        return true;
    auto* parent = dynamic_cast<TModelEditDataWithUrlAlias*>(FSeo.Parent());
    if (parent == nullptr)
        return true;
    const QString ownQuery = parent->QueryText(FSeo.IdList().first());
    QHash<QString, int> taken;  // store|keyword typed in this edit
    int row = 0;
    // The row number advances with the cursor, also past rows with a blank keyword. If row 0
    // passes, row 1 is blank and row 2 is refused, FErrorRow is 2, the row to focus in the grid.
    for (data.first(); !data.eof(); data.next(), ++row) {
        const QString keyword = data.fieldByName(ci().fnSeoUrl_Keyword()).asString();
        const int store = data.fieldByName(ci().fnSeoUrl_StoreId()).value().toInt();
        if (keyword.trimmed().isEmpty())
            continue;
        QString message;
        if (!parent->UrlAliasManager().CheckUrlAlias(keyword, message, store, ownQuery)) {
            FError = message;
            FErrorRow = row;
            break;
        }
    }
    // The loop moved the dataset's cursor, also when it broke off early; it ends on the first
    // record, not on the one that was current before.
    data.first();
    return FError.isEmpty();
}

// Uses what the last FieldsAreFilledCorrectly left behind; after a passed check the message is
// empty and the focus stays.
void TFrameEditorEntitySEO::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage = FError;
    if (FErrorRow >= 0)
        FTbGrid->GridView()->SetFocusedRow(FErrorRow);
}

}  // namespace tb
