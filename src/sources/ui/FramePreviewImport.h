#pragma once
// The rows of an import file before they are imported
// (TFramePreviewImport): a grid over the wizard's in-memory table, rows
// fetched as they scroll into view, a range of rows marked by clicks (left:
// the first, right: the last) or typed, and a filter row whose visible rows
// alone are imported. The wizard asks, record by record, whether a record
// is to be imported. GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "ui/FormStorage.h"

#include <QtCore/QHash>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolBar;

namespace tb {

class TCSVParser;
class TFilteredDataSetRowSource;
class TTbGrid;

class TFramePreviewImport : public TCustomBaseFrame,
                            public IImportPreviewFrame,
                            public IFormStorageClient {
    Q_OBJECT

public:
    static constexpr int kWholeFileEnd = 2147483647;

    explicit TFramePreviewImport(QWidget* AParent = nullptr);
    ~TFramePreviewImport() override;
    static TFramePreviewImport* CreateFrame(QWidget* AParent);

    QWidget* FrameWidget() override { return this; }
    void SetImportMemData(TDataSet* AData) override;
    TDataSet* ImportMemData() const { return FImportMemData; }
    void SetFieldTag(const QString& AFieldName, int ATag) override;
    void InitImportGrid() override;
    void ClearImportGrid() override;
    void ShowTotalRowCount(int ACount) override;
    int TotalRowCount() const override { return FTotalRowCount; }
    void SetErrorLines(const QStringList& ALines) override;
    void PrepareFilterList() override;
    bool IsNeedImportRecord(int ARecordNumber) const override;
    int GetFilteredRecordCount() const override;
    int StartImportFromRecord() const { return FStartImportFromRecord; }
    int EndImportOnRecord() const { return FEndImportOnRecord; }
    void ApplyBestFit();
    void ApplyShowOnlyLinkedFields();

    // The parser of the file shown (owned), made again with these values;
    // throws what the parser throws.
    void RefreshCSVParser(const QString& AFImportFileName, const QString& ADelimiter,
        TFileCharset AFileCharset, bool AUseQuote, const QString& AQuote);
    TCSVParser* CSVParser() const { return FCSVParser.get(); }
    void ClearPaserCells();
    bool GetCellsIsCreated() const;

    void AddFrameSettingsToStringList(QStringList& AList) const override;
    void RestoreFrameSettingsFromStringList(const QStringList& AList) override;
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    TTbGrid* GridImportPreview() const { return FGrid; }
    QCheckBox* cbStartImportFromRow() const { return FcbStartImportFromRow; }
    QSpinBox* seFirstImportLineNumber() const { return FseFirst; }
    QSpinBox* seLastImportLineNumber() const { return FseLast; }
    QCheckBox* cbShowLinkedFieldsOnly() const { return FcbShowLinkedFieldsOnly; }
    QAction* bbColumnAutoWidth() const { return FbbColumnAutoWidth; }
    QAction* bbFilterRow() const { return FbbFilterRow; }
    QLabel* StatusCurrentRow() const { return FStatusCurrentRow; }
    QLabel* StatusTotalRows() const { return FStatusTotal; }
    QLabel* HintPanel() const { return FHintPanel; }
    QPushButton* btnShowErrors() const { return FbtnShowErrors; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void StartFromRowChanged();
    void FocusChanged();
    void FilterTextsChanged();
    // The record number (from 1) of a grid row; 0 when there is none.
    int RecordNumberOfRow(int AGridRow) const;
    void MarkRowByClick(int AGridRow, bool ALast);

    std::unique_ptr<TCSVParser> FCSVParser;
    TDataSet* FImportMemData = nullptr;
    QHash<QString, int> FFieldTags;  // lower-cased field name -> tag
    QStringList FPreimportDataErrorLogList;
    std::optional<std::vector<int>> FFilteredRecordsList;
    int FTotalRowCount = -1;
    int FStartImportFromRecord = 1;
    int FEndImportOnRecord = kWholeFileEnd;

    std::unique_ptr<TFilteredDataSetRowSource> FRows;
    QToolBar* FToolBar;
    QAction* FbbAutosize;
    QAction* FbbColumnAutoWidth;
    QAction* FbbFilterRow;
    TTbGrid* FGrid;
    QCheckBox* FcbStartImportFromRow;
    QSpinBox* FseFirst;
    QSpinBox* FseLast;
    QCheckBox* FcbShowLinkedFieldsOnly;
    QLabel* FStatusCurrentRow;
    QLabel* FStatusTotal;
    QLabel* FHintPanel;
    QLabel* FWarningPicture;
    QPushButton* FbtnShowErrors;
};

}  // namespace tb
