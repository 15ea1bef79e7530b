/*
 * Shows the records of an in-memory table in a read-only grid and lets the user narrow what gets
 * imported, by a range of record numbers and by filter texts. The table is handed over with
 * SetImportMemData, and InitImportGrid then builds the columns and attaches the data through the
 * filtering row source FRows. Before the import, PrepareFilterList copies the range and the filter
 * result into members. IsNeedImportRecord and GetFilteredRecordCount answer from that copy, so
 * later changes to the controls count only after another PrepareFilterList. Record numbers start
 * at 1 and follow the table, not the visible grid rows.
 */
#include "sources/ui/FramePreviewImport.h"

#include "app/ComponentUtils.h"
#include "app/HTMLMessageDialog.h"
#include "foundation/CSVParser.h"
#include "foundation/LogFacade.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/FilteredRowSource.h"
#include "platform/grid/TbGrid.h"
#include "sources/ui/FrameSettingsForms.h"

#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

// Field tags with a meaning here. A field that was never tagged reads as 0 from the hash and is
// treated as an ordinary linked field.
constexpr int kPreviewInternalTag = -2;
constexpr int kPreviewUnlinkedTag = -1;
constexpr int kPreviewBestFitMaxWidth = 300;

}  // namespace

// FRows is created before the body runs because the grid made there works on a raw pointer to it.
// The signals are connected after the controls have their starting values, so no handler runs on a
// half-built frame.
TFramePreviewImport::TFramePreviewImport(QWidget* AParent)
    : TCustomBaseFrame(AParent), FRows(std::make_unique<TFilteredDataSetRowSource>())
{
    setObjectName(QStringLiteral("FramePreviewImport"));
    setMinimumSize(830, 400);
    auto* root = new QVBoxLayout(this);

    FToolBar = new QToolBar(QStringLiteral("Preview Import"), this);
    FToolBar->setObjectName(QStringLiteral("PreviewImportBar"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FbbAutosize = FToolBar->addAction(QStringLiteral("Autosize Columns"));
    FbbAutosize->setObjectName(QStringLiteral("bbAutosizeColumns"));
    FbbAutosize->setToolTip(QStringLiteral("Adjust Columns Size"));
    FbbColumnAutoWidth = FToolBar->addAction(QStringLiteral("Column Auto With"));
    FbbColumnAutoWidth->setObjectName(QStringLiteral("bbColumnAutoWidth"));
    FbbColumnAutoWidth->setToolTip(QStringLiteral("Fit to show all columns"));
    FbbColumnAutoWidth->setCheckable(true);
    FbbFilterRow = FToolBar->addAction(QStringLiteral("Filter row"));
    FbbFilterRow->setObjectName(QStringLiteral("bbFilterRow"));
    FbbFilterRow->setCheckable(true);
    root->addWidget(FToolBar);

    auto* range = new QHBoxLayout;
    FcbStartImportFromRow = new QCheckBox(QStringLiteral("Start import from row"), this);
    FcbStartImportFromRow->setObjectName(QStringLiteral("cbStartImportFromRow"));
    FseFirst = new QSpinBox(this);
    FseFirst->setObjectName(QStringLiteral("seFirstImportLineNumber"));
    FseFirst->setToolTip(QStringLiteral("Begin import from row"));
    FseFirst->setRange(1, kWholeFileEnd);
    FseLast = new QSpinBox(this);
    FseLast->setObjectName(QStringLiteral("seLastImportLineNumber"));
    FseLast->setToolTip(QStringLiteral("End import at row"));
    FseLast->setRange(1, kWholeFileEnd);
    // A spin box starts at its minimum, so without this the range would end at row 1 instead of
    // reaching to the end of the file.
    FseLast->setValue(kWholeFileEnd);
    FcbShowLinkedFieldsOnly = new QCheckBox(QStringLiteral("Show linked fields only"), this);
    FcbShowLinkedFieldsOnly->setObjectName(QStringLiteral("cbShowLinkedFieldsOnly"));
    FcbShowLinkedFieldsOnly->setChecked(true);
    range->addWidget(FcbStartImportFromRow);
    range->addWidget(FseFirst);
    range->addWidget(new QLabel(QStringLiteral("to row"), this));
    range->addWidget(FseLast);
    range->addSpacing(20);
    range->addWidget(FcbShowLinkedFieldsOnly);
    range->addStretch();
    FWarningPicture = new QLabel(this);
    FWarningPicture->setObjectName(QStringLiteral("imgWarning"));
    FWarningPicture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    FWarningPicture->setVisible(false);
    FbtnShowErrors = new QPushButton(QStringLiteral("Show errors"), this);
    FbtnShowErrors->setObjectName(QStringLiteral("btnShowErrors"));
    FbtnShowErrors->setVisible(false);
    range->addWidget(FWarningPicture);
    range->addWidget(FbtnShowErrors);
    root->addLayout(range);

    FHintPanel = new QLabel(
        QStringLiteral("Click a row with <b>Left Mouse Button</b> to mark where import should "
                       "start from. Click <b>Right Mouse Button</b> to mark last row to be "
                       "imported."),
        this);
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    FHintPanel->setTextFormat(Qt::RichText);
    FHintPanel->setWordWrap(true);
    FHintPanel->setVisible(false);
    root->addWidget(FHintPanel);

    FGrid = new TTbGrid(this, this, FRows.get(), QStringLiteral("GridImportPreview"));
    FGrid->setObjectName(QStringLiteral("GridImportPreview"));
    FGrid->GridView()->SetStoreToIni(false);
    FGrid->GridView()->SetEditable(false);
    FGrid->GridView()->gridModel().setReadOnly(true);
    FGrid->GridView()->setShowGrid(true);
    // Mouse events of an item view arrive at its viewport, so a filter on the view itself would
    // miss the clicks that mark rows.
    FGrid->GridView()->viewport()->installEventFilter(this);
    root->addWidget(FGrid, 1);

    auto* status = new QHBoxLayout;
    FStatusCurrentRow = new QLabel(QStringLiteral("Current row: 0 of 0"), this);
    FStatusCurrentRow->setObjectName(QStringLiteral("StatusCurrentRow"));
    FStatusTotal = new QLabel(QStringLiteral("Total row count :"), this);
    FStatusTotal->setObjectName(QStringLiteral("StatusTotalRows"));
    status->addWidget(FStatusCurrentRow);
    status->addSpacing(30);
    status->addWidget(FStatusTotal);
    status->addStretch();
    root->addLayout(status);

    connect(FbbAutosize, &QAction::triggered, this, [this] { ApplyBestFit(); });
    // Stretch shares the visible width among all columns; Interactive lets the user drag the
    // widths again.
    connect(FbbColumnAutoWidth, &QAction::toggled, this, [this](bool AOn) {
        FGrid->GridView()->horizontalHeader()->setSectionResizeMode(
            AOn ? QHeaderView::Stretch : QHeaderView::Interactive);
    });
    // The filter is worked out again on each toggle because texts in a hidden filter row must not
    // keep filtering.
    connect(FbbFilterRow, &QAction::toggled, this, [this](bool AOn) {
        FGrid->SetFilterRowVisible(AOn);
        FilterTextsChanged();
    });
    connect(FGrid->FilterRow(), &TTbGridFilterRow::filterChanged, this,
        [this] { FilterTextsChanged(); });
    connect(FcbStartImportFromRow, &QCheckBox::toggled, this, [this] { StartFromRowChanged(); });
    connect(FcbShowLinkedFieldsOnly, &QCheckBox::toggled, this,
        [this] { ApplyShowOnlyLinkedFields(); });
    connect(FGrid->GridView(), &TTbGridDBTableView::focusedRowChanged, this,
        [this] { FocusChanged(); });
    connect(FbtnShowErrors, &QPushButton::clicked, this, [this] {
        try {
            ShowTextMessage(FPreimportDataErrorLogList.join(QLatin1Char('\n')),
                QStringLiteral("Preparing Data Errors"),
                QStringLiteral("Errors encountered in the preparation of imports"), this);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFramePreviewImport.btnShowErrorsClick"));
        }
    });
    // The box has not been toggled yet, so this call brings the spin boxes, the hint and the
    // sorting in line with its unticked state.
    StartFromRowChanged();
}

// The grid is deleted by hand because members are destroyed before the QWidget base deletes its
// children. Left to the base, the grid would outlive FRows.
TFramePreviewImport::~TFramePreviewImport()
{
    // The grid's model reads the row source until the grid goes.
    FGrid->GridView()->viewport()->removeEventFilter(this);
    TTbGrid* grid = FGrid;
    // Cleared before the deletion, so that eventFilter finds null if an event still arrives while
    // the grid is being destroyed.
    FGrid = nullptr;
    delete grid;
}

TFramePreviewImport* TFramePreviewImport::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFramePreviewImport>(AParent);
}

// The grid lets go of the old table before the pointer changes, and the prepared record list is
// dropped because its numbers belong to the old table. AData is not owned: it must stay alive
// while it is set here. Nothing is shown until InitImportGrid.
void TFramePreviewImport::SetImportMemData(TDataSet* AData)
{
    ClearImportGrid();
    FImportMemData = AData;
    FFilteredRecordsList.reset();
}

// Names are stored in lower case and looked up the same way, so case does not matter; a second
// call for a field replaces its tag. Tags take effect when InitImportGrid runs, so they are set
// before it.
void TFramePreviewImport::SetFieldTag(const QString& AFieldName, int ATag)
{
    FFieldTags.insert(AFieldName.toLower(), ATag);
}

void TFramePreviewImport::RefreshCSVParser(const QString& AFImportFileName,
    const QString& ADelimiter, TFileCharset AFileCharset, bool AUseQuote, const QString& AQuote)
{
    // The old parser is released before the new one is built, so the two never exist together. If
    // the constructor throws, the pointer stays null, which ClearPaserCells and GetCellsIsCreated
    // both allow for.
    FCSVParser.reset();
    FCSVParser =
        std::make_unique<TCSVParser>(AFImportFileName, ADelimiter, AQuote, AUseQuote, AFileCharset);
}

void TFramePreviewImport::ClearPaserCells()
{
    if (FCSVParser)
        FCSVParser->CellsClear();
}

bool TFramePreviewImport::GetCellsIsCreated() const
{
    return FCSVParser && FCSVParser->RowCount() > 0;
}

// Rebuilds the grid from the current table; a null or closed table leaves it empty. The order
// matters: columns must exist before the filter row is rebuilt and before their visibility is set,
// and the best fit comes after both.
void TFramePreviewImport::InitImportGrid()
{
    try {
        ClearImportGrid();
        if (FImportMemData == nullptr || !FImportMemData->isOpen())
            return;
        // The grid fetches the records in blocks as they scroll into view,
        // however many the table holds.
        FImportMemData->first();
        // The count is capped at the largest int because the spin boxes hold ints.
        const int records = int(std::min<qsizetype>(FImportMemData->recordCount(), kWholeFileEnd));
        // The maximum is kept at 1 or more, since record numbers start at 1 and an empty table
        // would otherwise give 0.
        FseFirst->setMaximum(std::max(1, records));
        FseFirst->setValue(std::max(1, FseFirst->value()));
        // The file's total is preferred when known, as the table may hold fewer records than the
        // file. Lowering the maximum also pulls the value down: the initial whole-file end becomes
        // 500 when the limit is 500.
        FseLast->setMaximum(std::max(1, FTotalRowCount >= 0 ? FTotalRowCount : records));
        FRows->SetDataSet(FImportMemData);
        for (int i = 0; i < FImportMemData->fieldCount(); ++i) {
            const TDataField& field = FImportMemData->field(i);
            TTbGridColumn* column =
                FGrid->CreateColumn(nullptr, field.fieldName(), true, field.displayLabel());
            if (column == nullptr)
                continue;
            column->setBestFitMaxWidth(kPreviewBestFitMaxWidth);
            if (FFieldTags.value(field.fieldName().toLower()) == kPreviewInternalTag)
                column->setVisibleForCustomization(false);
        }
        FGrid->FilterRow()->Rebuild();
        FilterTextsChanged();
        ApplyShowOnlyLinkedFields();
        ApplyBestFit();
        const bool errors = !FPreimportDataErrorLogList.isEmpty();
        FWarningPicture->setVisible(errors);
        FbtnShowErrors->setVisible(errors);
        FbtnShowErrors->setEnabled(errors);
        if (FGrid->GridView()->gridModel().logicalRowCount() > 0)
            FGrid->GridView()->SetFocusedRow(0);
        // Called directly so that the status line is also refreshed for an empty grid, where no
        // row receives the focus.
        FocusChanged();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFramePreviewImport.InitImportGrid"));
    }
}

// Columns are removed before the table is detached, so no column is left without its data.
// FImportMemData is kept, so InitImportGrid can fill the grid again.
void TFramePreviewImport::ClearImportGrid()
{
    try {
        FGrid->ClearFields();
        FRows->SetDataSet(nullptr);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFramePreviewImport.ClearImportGrid"));
    }
}

// The count is remembered for InitImportGrid, so it can arrive before or after the grid is filled.
// A negative count means unknown and leaves the limit of the last row alone.
void TFramePreviewImport::ShowTotalRowCount(int ACount)
{
    FTotalRowCount = ACount;
    FStatusTotal->setText(QStringLiteral("Total number of rows in file  : %1").arg(ACount));
    if (ACount >= 0)
        FseLast->setMaximum(std::max(1, ACount));
}

// The warning is updated at once, and InitImportGrid derives it again from the stored lines, so
// either call may come first.
void TFramePreviewImport::SetErrorLines(const QStringList& ALines)
{
    FPreimportDataErrorLogList = ALines;
    const bool errors = !ALines.isEmpty();
    FWarningPicture->setVisible(errors);
    FbtnShowErrors->setVisible(errors);
    FbtnShowErrors->setEnabled(errors);
}

// Override cursors form a stack in Qt, so each set needs one restore; without the one in the
// handler, the wait cursor would stay after a failure.
void TFramePreviewImport::ApplyBestFit()
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FGrid->GridView()->ApplyBestFit();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        LogException(e, QStringLiteral("TFramePreviewImport.ApplyBestFit"));
    }
}

// With the box ticked, a field tagged -1 is hidden and one tagged 0 is shown; unticked, both are
// shown. A field tagged -2 is hidden either way.
void TFramePreviewImport::ApplyShowOnlyLinkedFields()
{
    TTbGridDBTableView* view = FGrid->GridView();
    const bool linkedOnly = FcbShowLinkedFieldsOnly->isChecked();
    for (int i = 0; i < view->ColumnCount(); ++i) {
        TTbGridColumn* column = view->Column(i);
        const int tag = FFieldTags.value(column->fieldName().toLower());
        view->SetColumnVisible(
            column, tag != kPreviewInternalTag && !(linkedOnly && tag == kPreviewUnlinkedTag));
    }
}

// Ticking the box also drops any sort order already applied, in the model and on the columns.
// Unticking leaves the numbers in the disabled spin boxes, where PrepareFilterList ignores them.
void TFramePreviewImport::StartFromRowChanged()
{
    const bool on = FcbStartImportFromRow->isChecked();
    TTbGridDBTableView* view = FGrid->GridView();
    // The record numbers must follow the file while rows are marked.
    view->SetColumnSorting(!on);
    if (on) {
        view->gridModel().clearLocalOrder();
        for (int i = 0; i < view->ColumnCount(); ++i)
            view->SetSortOrder(view->Column(i), TGridSortOrder::None);
    }
    FseFirst->setEnabled(on);
    FseLast->setEnabled(on);
    FHintPanel->setVisible(on);
}

void TFramePreviewImport::FilterTextsChanged()
{
    const auto texts =
        FbbFilterRow->isChecked() ? FGrid->FilterRow()->Texts() : QList<QPair<QString, QString>>();
    if (texts.isEmpty()) {
        FRows->SetFilter({});
        return;
    }
    // The texts are captured by copy, so the filter does not depend on the filter row's widgets
    // when it runs later. A row must contain every text, in any case, in its displayed form: "an"
    // for a name and "york" for a city keep Daniel in New York but not Daniel in Boston. A text
    // whose field the table lacks is passed over.
    FRows->SetFilter([texts](TDataSet& ADataSet, qsizetype ARow) {
        for (const auto& [fieldName, text] : texts) {
            const TDataField* field = ADataSet.findField(fieldName);
            if (field != nullptr
                && !ADataSet.displayTextAt(ARow, field->index())
                        .contains(text, Qt::CaseInsensitive))
                return false;
        }
        return true;
    });
}

// Goes through the row source because filtering shifts the rows: if only records 3 and 7 are
// visible, grid row 1 is source row 6 and gives 7.
int TFramePreviewImport::RecordNumberOfRow(int AGridRow) const
{
    if (AGridRow < 0)
        return 0;
    const qsizetype source = FRows->SourceRow(AGridRow);
    return source < 0 ? 0 : int(source + 1);
}

// The second number is the size of the whole table, not of the filtered view, so it fits the
// record number beside it.
void TFramePreviewImport::FocusChanged()
{
    const int records = FImportMemData != nullptr && FImportMemData->isOpen()
        ? int(FImportMemData->recordCount())
        : 0;
    FStatusCurrentRow->setText(QStringLiteral("Current row: %1 of %2")
                                   .arg(RecordNumberOfRow(FGrid->GridView()->FocusedRow()))
                                   .arg(records));
}

// The other end moves along when the range would turn around. From 10 to 20, a left click on
// record 25 gives 25 to 25, and a right click on record 5 gives 5 to 5. Clicks do nothing while
// the box is unticked.
void TFramePreviewImport::MarkRowByClick(int AGridRow, bool ALast)
{
    const int record = RecordNumberOfRow(AGridRow);
    if (record <= 0 || !FcbStartImportFromRow->isChecked())
        return;
    if (ALast) {
        FseLast->setValue(record);
        if (FseFirst->value() > record)
            FseFirst->setValue(record);
    } else {
        FseFirst->setValue(record);
        if (FseLast->value() < record)
            FseLast->setValue(record);
    }
}

// Watches for button releases and always passes the event on to the base class. A click below the
// last row has no valid index and marks nothing.
bool TFramePreviewImport::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (FGrid != nullptr && AEvent->type() == QEvent::MouseButtonRelease
        && AWatched == FGrid->GridView()->viewport()) {
        try {
            auto* mouse = static_cast<QMouseEvent*>(AEvent);
            const QModelIndex at = FGrid->GridView()->indexAt(mouse->position().toPoint());
            if (at.isValid()
                && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)) {
                // The clicked row is focused before it is marked, so the status line names the
                // same record for either button.
                if (FGrid->GridView()->FocusedRow() != at.row())
                    FGrid->GridView()->SetFocusedRow(at.row());
                MarkRowByClick(at.row(), mouse->button() == Qt::RightButton);
            }
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFramePreviewImport.GridMouseUp"));
        }
    }
    return TCustomBaseFrame::eventFilter(AWatched, AEvent);
}

// Must run before the import asks about records. With the box unticked the range is the whole
// file, whatever the spin boxes show.
void TFramePreviewImport::PrepareFilterList()
{
    try {
        FStartImportFromRecord = 1;
        FEndImportOnRecord = kWholeFileEnd;
        if (FcbStartImportFromRow->isChecked()) {
            FStartImportFromRecord = FseFirst->value();
            FEndImportOnRecord = FseLast->value();
        }
        // An unset list means that no filter applies, while a set but empty list means that the
        // filter let nothing through; the two must stay distinct.
        FFilteredRecordsList.reset();
        if (!FRows->HasFilter())
            return;
        std::vector<int> records;
        const qsizetype rows = FRows->gridRowCount();
        // Only visible rows inside the range are collected: with a range of 5 to 10 and records 2,
        // 6, 9 and 14 visible, the list becomes 6 and 9.
        for (qsizetype row = 0; row < rows; ++row) {
            const int record = RecordNumberOfRow(int(row));
            if (record >= FStartImportFromRecord && record <= FEndImportOnRecord)
                records.push_back(record);
        }
        FFilteredRecordsList = std::move(records);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFramePreviewImport.PrepareFilterList"));
    }
}

// Both ends of the range are included. The search is linear and does not need the list to be
// sorted.
bool TFramePreviewImport::IsNeedImportRecord(int ARecordNumber) const
{
    if (ARecordNumber < FStartImportFromRecord || ARecordNumber > FEndImportOnRecord)
        return false;
    if (!FFilteredRecordsList)
        return true;
    // The list is in grid order, which is the file's while rows are marked.
    return std::find(FFilteredRecordsList->begin(), FFilteredRecordsList->end(), ARecordNumber)
        != FFilteredRecordsList->end();
}

// A prepared list already respects the range, so its size is the answer. Otherwise the count comes
// from the range: 100 records with 11 to 40 give min(100, 40) - 10 = 30. A start beyond the last
// record would give a negative number, which is raised to 0.
int TFramePreviewImport::GetFilteredRecordCount() const
{
    if (FFilteredRecordsList)
        return int(FFilteredRecordsList->size());
    const qint64 records =
        FImportMemData != nullptr && FImportMemData->isOpen() ? FImportMemData->recordCount() : 0;
    qint64 count = std::min<qint64>(records, FEndImportOnRecord);
    if (FStartImportFromRecord > 1)
        count -= FStartImportFromRecord - 1;
    return int(std::max<qint64>(0, count));
}

// The object name is the prefix of each key, so changing it would lose the settings saved before.
// The row numbers are written even while the box is unticked.
void TFramePreviewImport::AddFrameSettingsToStringList(QStringList& AList) const
{
    try {
        const QString prefix = objectName() + QLatin1Char('_');
        SetListValue(AList, prefix + QStringLiteral("cbStartImportFromRow"),
            FrameBoolText(FcbStartImportFromRow->isChecked()));
        SetListValue(AList, prefix + QStringLiteral("seFirstImportLineNumber"),
            QString::number(FseFirst->value()));
        SetListValue(AList, prefix + QStringLiteral("seLastImportLineNumber"),
            QString::number(FseLast->value()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFramePreviewImport.AddFrameSettingsToStringList"));
    }
}

void TFramePreviewImport::RestoreFrameSettingsFromStringList(const QStringList& AList)
{
    try {
        const QString prefix = objectName() + QLatin1Char('_');
        // A change of the box fires StartFromRowChanged, which enables the spin boxes and shows
        // the hint without further calls.
        FcbStartImportFromRow->setChecked(FrameBoolFromText(
            FrameListValue(AList, prefix + QStringLiteral("cbStartImportFromRow")), false));
        // Text that is no number reads as 0, which the spin box raises to 1. A number above the
        // current maximum is cut to it, so 5000 becomes 200 while the limit is 200.
        FseFirst->setValue(
            FrameListValue(AList, prefix + QStringLiteral("seFirstImportLineNumber")).toInt());
        FseLast->setValue(
            FrameListValue(AList, prefix + QStringLiteral("seLastImportLineNumber")).toInt());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFramePreviewImport.RestoreFrameSettingsFromStringList"));
    }
}

// Only this view option goes to the form storage; the import range travels with the frame settings
// list instead.
void TFramePreviewImport::SaveFormStorage(TFormStorage& AStorage)
{
    AStorage.WriteValue(
        objectName() + QStringLiteral("_bbColumnAutoWidth_Down"), FbbColumnAutoWidth->isChecked());
}

// A changed state fires the button's toggled signal, which switches the header's resize mode, so
// nothing else has to be applied here.
void TFramePreviewImport::RestoreFormStorage(TFormStorage& AStorage)
{
    FbbColumnAutoWidth->setChecked(
        AStorage.ReadValue(objectName() + QStringLiteral("_bbColumnAutoWidth_Down"), false)
            .toBool());
}

}  // namespace tb
