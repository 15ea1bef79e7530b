#pragma once
// TFrameCsvFilePreview: the first rows of a CSV file (or of a data provider
// for sources that are not files) in a read-only grid, with two names for
// every column: the real caption a field link stores and the caption the
// header shows. Its client colours the columns already linked and links a
// column when the user double-clicks a cell or clicks a header, through two
// callbacks. GUI thread.

#include "app/CustomBaseFrame.h"
#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"
#include "importexport/ui/CsvPreviewFrame.h"

#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>

class QTableWidget;

namespace tb {

class TDataProvider;

class TFrameCsvFilePreview : public TCustomBaseFrame, public ICsvPreviewFrame {
    Q_OBJECT

public:
    // Rows read from the file at most (the header row among them).
    static constexpr int kPreviewRowCount = 50;

    explicit TFrameCsvFilePreview(QWidget* AParent = nullptr);
    ~TFrameCsvFilePreview() override;
    static TFrameCsvFilePreview* CreateFrame(QWidget* AParent);

    QWidget* FrameWidget() override { return this; }
    // A missing file gives an empty preview; failures are logged.
    void FillPreviewData(const QString& AFileName, TFileCharset ACharset, bool AFirstRowIsNames,
        const TDelimeterSetting& ADelimeterSetting) override;
    // From the data provider (when one is set and can process).
    void FillPreviewData();
    void ClearPreviewData() override;

    int ColumnCount() const override;
    int RowCount() const;
    // Empty lists for an index out of range.
    QStringList GetColumnValues(int AColumn) const;
    QStringList GetRecordValues(int ARow) const override;
    // -1 focuses none.
    void SelectColumn(int AIndex) override;
    int SelectedColumn() const override;
    void Invalidate() override;
    void ApplyBestFit();
    void SetColumnAutoWith(bool AValue);
    void SetColumnStyles(const TCsvPreviewColumnStyles& AStyles) override;
    void SetOnNeedAssignColumn(std::function<void(int AColumn)> AHandler) override;
    void SetOnIsColumnAssigned(std::function<bool(int AColumn)> AHandler) override
    {
        OnIsColumnAssigned = std::move(AHandler);
    }

    QStringList ColumnDisplayCaptions() const override { return FColumnDisplayCaptions; }
    QStringList ColumnRealCaptions() const override { return FColumnRealCaptions; }
    // The column of a real or display caption (letter case ignored); -1.
    int ColumnOfRealCaption(const QString& ACaption) const;
    int ColumnOfDisplayCaption(const QString& ACaption) const;

    bool IsFillEmptyColumnNames() const { return FIsFillEmptyColumnNames; }
    void SetIsFillEmptyColumnNames(bool AValue) { FIsFillEmptyColumnNames = AValue; }
    void SetDataProvider(TDataProvider* AProvider) { FDataProvider = AProvider; }

    // Colours and fonts of linked and unlinked columns and of the focused one.
    void SetAssignedColumnStyle(const QColor& AColor, bool ABold);
    void SetUnassignedColumnStyle(const QColor& AColor, bool ABold);
    void SetSelectedColumnBackgroundColor(const QColor& AColor);
    void SetSelectedColumnBold(bool ABold);

    // Column index; called on a double click on a cell and a header click.
    std::function<void(int AColumn, QObject* ASender)> OnNeedAssignColumn;
    std::function<bool(int AColumn)> OnIsColumnAssigned;

    QTableWidget* gCsvPreview() const { return FGrid; }
    const QString& ImportFileName() const { return FImportFileName; }

private:
    void SetCaptions(const QStringList& AHeader, int AColumnCount, bool AFirstRowIsNames);
    void FillCells(const std::function<QString(int ARow, int ACol)>& ACell, int ARows, int AColumns,
        bool AFirstRowIsNames);
    void PaintColumns();

    QTableWidget* FGrid;
    QStringList FColumnDisplayCaptions;
    QStringList FColumnRealCaptions;
    bool FIsFillEmptyColumnNames = false;
    QColor FAssignedColumnColor = Qt::black;
    bool FAssignedColumnBold = false;
    QColor FUnassignedColumnColor = Qt::black;
    bool FUnassignedColumnBold = false;
    QColor FSelectedColumnBackgroundColor;
    bool FSelectedColumnBackgroundSet = false;
    bool FSelectedColumnBold = false;
    bool FSelectedColumnStyleSet = false;
    QString FImportFileName;
    TFileCharset FImportFileCharset = fcsAuto;
    TDelimeterSetting FDelimeterSetting;
    bool FIsFirstRowIsColumnNames = true;
    TDataProvider* FDataProvider = nullptr;
};

}  // namespace tb
