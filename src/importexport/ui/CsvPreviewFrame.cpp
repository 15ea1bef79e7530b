/*
 * Shows the first rows of a CSV file in a read-only table and reports which column the user wants
 * to link. FillPreviewData parses the file, derives two parallel caption lists and fills the grid;
 * Invalidate then styles the cells by asking the host which columns are assigned. Clicks travel
 * the other way, through NeedAssign to the host's handler. The host calls Invalidate or
 * SetColumnStyles after its links change, since the grid keeps no copy of them. Creation goes
 * through a replaceable factory, with the plain grid as the fallback.
 */
#include "importexport/ui/CsvPreviewFrame.h"

#include "foundation/CSVParser.h"
#include "foundation/LogFacade.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// A header row counts towards this limit, so a file with column names shows at most 49 data rows.
constexpr int kCsvPreviewMaxRows = 50;
constexpr int kCsvPreviewMaxColumnWidth = 350;

// A function-local static is built on the first call, so a registration made during start-up never
// meets an unconstructed factory.
TCsvPreviewFrameFactory& CsvPreviewFactorySlot()
{
    static TCsvPreviewFrameFactory factory;
    return factory;
}

// The grid made when no richer preview is registered.
class TPlainCsvPreview : public QWidget, public ICsvPreviewFrame {
public:
    explicit TPlainCsvPreview(QWidget* AParent) : QWidget(AParent)
    {
        setObjectName(QStringLiteral("CsvPreview"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        FGrid = new QTableWidget(this);
        FGrid->setObjectName(QStringLiteral("gCsvPreview"));
        FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
        FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
        layout->addWidget(FGrid);
        QObject::connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int AColumn) { NeedAssign(AColumn); });
        QObject::connect(FGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int, int AColumn) { NeedAssign(AColumn); });
        // Styling depends on the current column but not on the row, so moving up or down within a
        // column needs no redraw.
        QObject::connect(FGrid, &QTableWidget::currentCellChanged, this,
            [this](int, int AColumn, int, int APrevious) {
                if (AColumn != APrevious)
                    Invalidate();
            });
    }

    QWidget* FrameWidget() override { return this; }

    void FillPreviewData(const QString& AFileName, TFileCharset ACharset, bool AFirstRowIsNames,
        const TDelimeterSetting& ADelimeterSetting) override
    {
        // Clearing before the existence check makes a missing file end as an empty preview instead
        // of leaving the previous file's rows.
        ClearPreviewData();
        if (!QFileInfo::exists(AFileName))
            return;
        QList<QStringList> rows;
        // The widest row, header included, sets the column count. An exception while parsing is
        // logged and leaves whatever rows were collected, so the code below also has to work with
        // none.
        int columns = 0;
        try {
            TCSVParser parser(AFileName, ADelimeterSetting, ACharset);
            parser.ParseFile(kCsvPreviewMaxRows);
            for (int r = 0; r < parser.RowCount(); ++r)
                if (const TParsedRow* row = parser.Rows(r)) {
                    rows.append(row->Cells());
                    columns = std::max(columns, row->Count());
                }
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TPlainCsvPreview.FillPreviewData"));
        }
        // Taking the header out of the list makes grid row 0 the first data row, which is the
        // numbering GetRecordValues uses.
        const QStringList header =
            AFirstRowIsNames && !rows.isEmpty() ? rows.takeFirst() : QStringList();
        for (int c = 0; c < columns; ++c) {
            // Reading past the end of a short header gives an empty name, which falls back to a
            // numbered one. With the header "id,name" over three columns the real captions are id,
            // name, Column_3 and the displayed ones are id [1], name [2], Column 3.
            const QString name = header.value(c).trimmed();
            if (AFirstRowIsNames && !name.isEmpty()) {
                FReal.append(name);
                FDisplay.append(QStringLiteral("%1 [%2]").arg(name).arg(c + 1));
            } else {
                FReal.append(QStringLiteral("Column_%1").arg(c + 1));
                FDisplay.append(QStringLiteral("Column %1").arg(c + 1));
            }
        }
        FGrid->setColumnCount(columns);
        FGrid->setRowCount(int(rows.size()));
        FGrid->setHorizontalHeaderLabels(FDisplay);
        // Short rows are padded with empty items, because Invalidate can style only cells that
        // have an item.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < columns; ++c)
                FGrid->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
        FGrid->resizeColumnsToContents();
        for (int c = 0; c < columns; ++c)
            if (FGrid->columnWidth(c) > kCsvPreviewMaxColumnWidth)
                FGrid->setColumnWidth(c, kCsvPreviewMaxColumnWidth);
        Invalidate();
    }

    void ClearPreviewData() override
    {
        FReal.clear();
        FDisplay.clear();
        FGrid->clear();
        FGrid->setRowCount(0);
        FGrid->setColumnCount(0);
    }

    int ColumnCount() const override { return int(FReal.size()); }
    QStringList ColumnRealCaptions() const override { return FReal; }
    QStringList ColumnDisplayCaptions() const override { return FDisplay; }

    QStringList GetRecordValues(int ARow) const override
    {
        QStringList values;
        if (ARow < 0 || ARow >= FGrid->rowCount())
            return values;
        for (int c = 0; c < FGrid->columnCount(); ++c)
            values.append(FGrid->item(ARow, c) ? FGrid->item(ARow, c)->text() : QString());
        return values;
    }

    // An index past the last column leaves the selection as it is. A valid one keeps the current
    // row, or takes row 0 when there is none. The closing Invalidate is needed because
    // currentCellChanged stays silent when the current cell does not move.
    void SelectColumn(int AIndex) override
    {
        if (AIndex < 0) {
            FSelected = -1;
            FGrid->setCurrentCell(-1, -1);
        } else if (AIndex < FGrid->columnCount()) {
            FSelected = AIndex;
            FGrid->setCurrentCell(std::max(0, FGrid->currentRow()), AIndex);
        }
        Invalidate();
    }

    int SelectedColumn() const override { return FSelected; }

    void SetColumnStyles(const TCsvPreviewColumnStyles& AStyles) override
    {
        FStyles = AStyles;
        Invalidate();
    }

    void Invalidate() override
    {
        try {
            // The grid's own current column wins; FSelected is the fallback after a refill, when
            // the grid has no current cell yet.
            const int current = FGrid->currentColumn() >= 0 ? FGrid->currentColumn() : FSelected;
            for (int c = 0; c < FGrid->columnCount(); ++c) {
                // Without a handler every column counts as unassigned.
                const bool assigned = FIsAssigned && FIsAssigned(c);
                QFont font = FGrid->font();
                font.setBold(assigned ? FStyles.AssignedBold : FStyles.UnassignedBold);
                const bool selected = c == current;
                if (selected && FStyles.SelectedBold)
                    font.setBold(true);
                for (int r = 0; r < FGrid->rowCount(); ++r)
                    if (QTableWidgetItem* item = FGrid->item(r, c)) {
                        item->setFont(font);
                        item->setForeground(
                            assigned ? FStyles.AssignedColor : FStyles.UnassignedColor);
                        // An empty brush removes an earlier highlight and lets the grid's own
                        // background show again.
                        item->setBackground(selected && FStyles.SelectedBackground.isValid()
                                ? QBrush(FStyles.SelectedBackground)
                                : QBrush());
                    }
            }
            FGrid->viewport()->update();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TPlainCsvPreview.Invalidate"));
        }
    }

    void SetOnNeedAssignColumn(std::function<void(int)> AHandler) override
    {
        FNeedAssign = std::move(AHandler);
    }
    void SetOnIsColumnAssigned(std::function<bool(int)> AHandler) override
    {
        FIsAssigned = std::move(AHandler);
    }

private:
    void NeedAssign(int AColumn)
    {
        if (FNeedAssign)
            FNeedAssign(AColumn);
    }

    QTableWidget* FGrid = nullptr;
    QStringList FReal;
    QStringList FDisplay;
    int FSelected = -1;
    TCsvPreviewColumnStyles FStyles;
    std::function<void(int)> FNeedAssign;
    std::function<bool(int)> FIsAssigned;
};

}  // namespace

void SetCsvPreviewFrameFactory(TCsvPreviewFrameFactory AFactory)
{
    CsvPreviewFactorySlot() = std::move(AFactory);
}

ICsvPreviewFrame* CreateCsvPreviewFrame(QWidget* AParent)
{
    // A registered factory may return null to decline, and the plain grid is made then too.
    if (CsvPreviewFactorySlot())
        if (ICsvPreviewFrame* frame = CsvPreviewFactorySlot()(AParent))
            return frame;
    return new TPlainCsvPreview(AParent);
}

}  // namespace tb
