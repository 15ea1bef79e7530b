/*
 * Copies the first rows of a table into a grid and paints each column by whether it is linked.
 * Both FillPreviewData overloads take the same path: clear, size the grid, SetCaptions, FillCells,
 * then PaintColumns and ApplyBestFit. The two caption lists run parallel to the grid's columns,
 * and the lookups by caption rely on that. Clicks leave through OnNeedAssignColumn, while the
 * linked state is not stored here but asked for through OnIsColumnAssigned at each painting, so a
 * client whose links have changed calls Invalidate to show it.
 */
#include "importexport/ui/FrameCsvFilePreview.h"

#include "app/ConnectionSplash.h"
#include "app/StringConstants.h"
#include "foundation/CSVParser.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "importexport/DataProvider.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

// Widest column in pixels that ApplyBestFit leaves, so that one long text does not push the other
// columns out of view.
constexpr int kCsvPreviewBestFitMax = 350;

// The wait splash while a preview is read; hidden on every way out.
class TCsvPreviewSplash {
public:
    TCsvPreviewSplash()
    {
        TfmConnectionSplash::ShowSplash(GetStringConstant(QStringLiteral("cvPreparingData")));
    }
    ~TCsvPreviewSplash() { TfmConnectionSplash::HideSplash(); }
    // Not copyable, since the destructor of a copy would hide the splash a second time.
    TCsvPreviewSplash(const TCsvPreviewSplash&) = delete;
    TCsvPreviewSplash& operator=(const TCsvPreviewSplash&) = delete;
};

// The first match wins, so of several equal captions only the leftmost column is found.
int CsvPreviewIndexOf(const QStringList& AList, const QString& ACaption)
{
    for (int i = 0; i < AList.size(); ++i)
        if (AList.at(i).compare(ACaption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

TFrameCsvFilePreview::TFrameCsvFilePreview(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameCsvFilePreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("gCsvPreview"));
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(FGrid);
    // The row is dropped because a link concerns the whole column. The callback is tested at the
    // click, so it may be set or removed after construction.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int AColumn) {
        if (OnNeedAssignColumn)
            OnNeedAssignColumn(AColumn, this);
    });
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int AColumn) {
        if (OnNeedAssignColumn)
            OnNeedAssignColumn(AColumn, this);
    });
    // Moving up or down within a column changes nothing in the painting, so only a change of
    // column repaints.
    connect(
        FGrid, &QTableWidget::currentCellChanged, this, [this](int, int ACol, int, int APrevCol) {
            if (ACol != APrevCol)
                PaintColumns();
        });
}

TFrameCsvFilePreview::~TFrameCsvFilePreview() = default;

TFrameCsvFilePreview* TFrameCsvFilePreview::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameCsvFilePreview>(AParent);
}

// The captions go together with the columns to keep them parallel. Rows are removed from the last
// upwards, so the indexes still to be visited stay valid. The remembered file name and settings
// are not touched.
void TFrameCsvFilePreview::ClearPreviewData()
{
    FColumnDisplayCaptions.clear();
    FColumnRealCaptions.clear();
    for (int row = FGrid->rowCount() - 1; row >= 0; --row)
        FGrid->removeRow(row);
    FGrid->setColumnCount(0);
}

// Appends to both caption lists, so ClearPreviewData has to run first, and the grid needs its
// column count before the labels are set. A second column headed Name gets the real caption "Name"
// and the display caption "Name [2]"; without a header row they are "Column_2" and "Column 2". A
// blank header cell takes the numbered form only when FIsFillEmptyColumnNames is on.
void TFrameCsvFilePreview::SetCaptions(
    const QStringList& AHeader, int AColumnCount, bool AFirstRowIsNames)
{
    QStringList headers;
    for (int i = 0; i < AColumnCount; ++i) {
        // A header row shorter than the widest row yields an empty string here instead of an index
        // out of range.
        const QString cell = AHeader.value(i).trimmed();
        const int number = i + 1;
        if (AFirstRowIsNames && !(cell.isEmpty() && FIsFillEmptyColumnNames)) {
            FColumnRealCaptions << cell;
            // The number keeps equal headers apart on screen: two columns named Price show as
            // "Price [2]" and "Price [4]".
            FColumnDisplayCaptions << QStringLiteral("%1 [%2]").arg(cell).arg(number);
        } else {
            FColumnRealCaptions << QStringLiteral("Column_%1").arg(number);
            FColumnDisplayCaptions << QStringLiteral("Column %1").arg(number);
        }
        headers << FColumnDisplayCaptions.last();
    }
    FGrid->setHorizontalHeaderLabels(headers);
}

// ACell is asked with source coordinates, while the grid counts data rows only. With a header row,
// source row 1 lands in grid row 0 and source row 49 in grid row 48. The caller must have sized
// the grid already; the grid takes ownership of the items.
void TFrameCsvFilePreview::FillCells(const std::function<QString(int ARow, int ACol)>& ACell,
    int ARows, int AColumns, bool AFirstRowIsNames)
{
    const int first = AFirstRowIsNames ? 1 : 0;
    try {
        for (int r = first; r < ARows; ++r)
            for (int c = 0; c < AColumns; ++c)
                FGrid->setItem(r - first, c, new QTableWidgetItem(ACell(r, c)));
    } catch (const std::exception& e) {
        // The rows copied so far stay.
        LogException(e, QStringLiteral("TFrameCsvFilePreview.FillPreviewData"));
    }
}

void TFrameCsvFilePreview::FillPreviewData(const QString& AFileName, TFileCharset ACharset,
    bool AFirstRowIsNames, const TDelimeterSetting& ADelimeterSetting)
{
    FImportFileName = AFileName;
    FImportFileCharset = ACharset;
    FIsFirstRowIsColumnNames = AFirstRowIsNames;
    FDelimeterSetting = ADelimeterSetting;
    // Cleared before the file is checked, so a missing file does not leave the previous file's
    // rows on view.
    ClearPreviewData();
    if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile())
        return;
    try {
        const TCsvPreviewSplash splash;
        FGrid->setUpdatesEnabled(false);
        // Turns updates on again even when the parser throws; otherwise the grid would stay
        // frozen. Being declared after the splash, it runs before the splash is hidden.
        const TScopeExit updates([this] { FGrid->setUpdatesEnabled(true); });
        TCSVParser parser(AFileName, ADelimeterSetting, ACharset);
        parser.ParseFile(kPreviewRowCount);
        const int rows = int(parser.RowCount());
        int columns = 0;
        // Rows may differ in length, and the widest one decides: rows of 3, 5 and 4 cells give 5
        // columns.
        for (int r = 0; r < rows; ++r)
            if (const TParsedRow* row = parser.Rows(r))
                columns = std::max(columns, row->Count());
        FGrid->setColumnCount(columns);
        // The header row takes no grid row, so 50 rows read give 49 here. An empty file with the
        // names flag set would give -1, hence the lower limit.
        FGrid->setRowCount(std::max(0, rows - (AFirstRowIsNames ? 1 : 0)));
        const TParsedRow* header = parser.Rows(0);
        SetCaptions(header ? header->Cells() : QStringList(), columns, AFirstRowIsNames);
        FillCells([&parser](int ARow, int ACol) { return parser.Cells(ARow, ACol); }, rows, columns,
            AFirstRowIsNames);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCsvFilePreview.FillPreviewData"));
    }
    // Fitted once the linked columns have their bold font.
    PaintColumns();
    ApplyBestFit();
}

// Unlike the file overload, this one returns before clearing, so without a usable provider the old
// preview stays.
void TFrameCsvFilePreview::FillPreviewData()
{
    if (!FDataProvider || !FDataProvider->CanProcess())
        return;
    ClearPreviewData();
    try {
        const TCsvPreviewSplash splash;
        FDataProvider->Initialize();
        // Registered only after Initialize has succeeded: a failing Initialize is not followed by
        // Finalize, but a failure in any later step is.
        const TScopeExit finalize([this] { FDataProvider->Finalize(); });
        FDataProvider->ReadData(true);
        const int rows = FDataProvider->RowCount();
        const int columns = FDataProvider->ColumnCount();
        const bool names = FDataProvider->IsFirstRowIsColumnNames();
        // The provider's own answer replaces the flag remembered from an earlier file.
        FIsFirstRowIsColumnNames = names;
        FGrid->setColumnCount(columns);
        FGrid->setRowCount(std::max(0, rows - (names ? 1 : 0)));
        QStringList header;
        // Row 0 is read only if there is one. GetValue takes the column first and the row second,
        // the reverse of the order FillCells uses, which is why the lambda below swaps them.
        for (int c = 0; c < columns && rows > 0; ++c)
            header << FDataProvider->GetValue(c, 0);
        SetCaptions(header, columns, names);
        TDataProvider* provider = FDataProvider;
        FillCells([provider](int ARow, int ACol) { return provider->GetValue(ACol, ARow); }, rows,
            columns, names);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCsvFilePreview.FillPreviewData"));
    }
    // Fitted once the linked columns have their bold font.
    PaintColumns();
    ApplyBestFit();
}

int TFrameCsvFilePreview::ColumnCount() const
{
    return FGrid->columnCount();
}

int TFrameCsvFilePreview::RowCount() const
{
    return FGrid->rowCount();
}

// A cell without an item counts as an empty string, so positions in the list match grid rows. The
// header row is not among them when it supplied the names.
QStringList TFrameCsvFilePreview::GetColumnValues(int AColumn) const
{
    QStringList values;
    if (AColumn < 0 || AColumn >= FGrid->columnCount())
        return values;
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        const QTableWidgetItem* item = FGrid->item(r, AColumn);
        values << (item ? item->text() : QString());
    }
    return values;
}

// Gives one entry per column, in the order of the caption lists, so a value and its caption share
// an index.
QStringList TFrameCsvFilePreview::GetRecordValues(int ARow) const
{
    QStringList values;
    if (ARow < 0 || ARow >= FGrid->rowCount())
        return values;
    for (int c = 0; c < FGrid->columnCount(); ++c) {
        const QTableWidgetItem* item = FGrid->item(ARow, c);
        values << (item ? item->text() : QString());
    }
    return values;
}

// Keeps the current row, or takes row 0 when none is current. An index past the last column is
// ignored and the focus stays where it was.
void TFrameCsvFilePreview::SelectColumn(int AIndex)
{
    if (AIndex < 0)
        FGrid->setCurrentCell(-1, -1);
    else if (AIndex < FGrid->columnCount())
        FGrid->setCurrentCell(std::max(0, FGrid->currentRow()), AIndex);
    else
        return;
    // Needed besides the signal handler, which does not paint when the column stays the same.
    PaintColumns();
}

// An invalid selected background keeps the one set before, while the bold setting is taken over in
// every case.
void TFrameCsvFilePreview::SetColumnStyles(const TCsvPreviewColumnStyles& AStyles)
{
    SetAssignedColumnStyle(AStyles.AssignedColor, AStyles.AssignedBold);
    SetUnassignedColumnStyle(AStyles.UnassignedColor, AStyles.UnassignedBold);
    if (AStyles.SelectedBackground.isValid())
        SetSelectedColumnBackgroundColor(AStyles.SelectedBackground);
    SetSelectedColumnBold(AStyles.SelectedBold);
    PaintColumns();
}

void TFrameCsvFilePreview::SetOnNeedAssignColumn(std::function<void(int AColumn)> AHandler)
{
    // An empty handler must be stored as null. Wrapped in the lambda it would pass the test made
    // at a click, and calling it would then throw.
    if (!AHandler) {
        OnNeedAssignColumn = nullptr;
        return;
    }
    OnNeedAssignColumn = [handler = std::move(AHandler)](
                             int AColumn, QObject*) { handler(AColumn); };
}

int TFrameCsvFilePreview::SelectedColumn() const
{
    return FGrid->currentColumn();
}

int TFrameCsvFilePreview::ColumnOfRealCaption(const QString& ACaption) const
{
    return CsvPreviewIndexOf(FColumnRealCaptions, ACaption);
}

// Expects the full header text with its number, such as "Name [2]"; the bare name is found by
// ColumnOfRealCaption.
int TFrameCsvFilePreview::ColumnOfDisplayCaption(const QString& ACaption) const
{
    return CsvPreviewIndexOf(FColumnDisplayCaptions, ACaption);
}

void TFrameCsvFilePreview::Invalidate()
{
    PaintColumns();
    FGrid->viewport()->update();
}

// Columns narrower than the limit keep their fitted width: 120 stays 120, while 500 becomes 350.
void TFrameCsvFilePreview::ApplyBestFit()
{
    try {
        FGrid->resizeColumnsToContents();
        for (int c = 0; c < FGrid->columnCount(); ++c)
            if (FGrid->columnWidth(c) > kCsvPreviewBestFitMax)
                FGrid->setColumnWidth(c, kCsvPreviewBestFitMax);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCsvFilePreview.ApplyBestFit"));
    }
}

// Stretch shares out the grid's width and ignores widths set by hand or by code, so the result of
// ApplyBestFit shows only in the Interactive mode.
void TFrameCsvFilePreview::SetColumnAutoWith(bool AValue)
{
    FGrid->horizontalHeader()->setSectionResizeMode(
        AValue ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Only stores the style; it shows at the next painting, which SetColumnStyles does itself and
// other callers get through Invalidate.
void TFrameCsvFilePreview::SetAssignedColumnStyle(const QColor& AColor, bool ABold)
{
    FAssignedColumnColor = AColor;
    FAssignedColumnBold = ABold;
}

void TFrameCsvFilePreview::SetUnassignedColumnStyle(const QColor& AColor, bool ABold)
{
    FUnassignedColumnColor = AColor;
    FUnassignedColumnBold = ABold;
}

// The flag tells a chosen colour from none: until it is set, the focused column gets no background
// of its own.
void TFrameCsvFilePreview::SetSelectedColumnBackgroundColor(const QColor& AColor)
{
    FSelectedColumnBackgroundColor = AColor;
    FSelectedColumnBackgroundSet = true;
}

void TFrameCsvFilePreview::SetSelectedColumnBold(bool ABold)
{
    FSelectedColumnBold = ABold;
    FSelectedColumnStyleSet = true;
}

// Sets the style of every existing item anew rather than only the columns that changed, so earlier
// focus and link styles leave no trace.
void TFrameCsvFilePreview::PaintColumns()
{
    try {
        const int focused = FGrid->currentColumn();
        for (int c = 0; c < FGrid->columnCount(); ++c) {
            // The linked state decides the text last, so that the focused
            // column's font follows it too.
            bool bold = false;
            QColor text = Qt::black;
            // An empty brush, which also removes the background from a column that has lost the
            // focus.
            QBrush background;
            if (c == focused) {
                if (FSelectedColumnStyleSet)
                    bold = FSelectedColumnBold;
                if (FSelectedColumnBackgroundSet)
                    background = FSelectedColumnBackgroundColor;
            }
            // With no callback set, every column counts as not linked.
            const bool assigned = OnIsColumnAssigned && OnIsColumnAssigned(c);
            text = assigned ? FAssignedColumnColor : FUnassignedColumnColor;
            // The focus can add bold but not take it away: a linked column with a bold style stays
            // bold even if the selected style is not.
            bold = bold || (assigned ? FAssignedColumnBold : FUnassignedColumnBold);
            for (int r = 0; r < FGrid->rowCount(); ++r) {
                // Cells can lack an item, for example when FillCells stopped early on an
                // exception.
                QTableWidgetItem* item = FGrid->item(r, c);
                if (!item)
                    continue;
                item->setForeground(text);
                item->setBackground(background);
                // Starts from the item's own font so that only the weight changes.
                QFont font = item->font();
                font.setBold(bold);
                item->setFont(font);
            }
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCsvFilePreview.PaintColumns"));
    }
}

}  // namespace tb
