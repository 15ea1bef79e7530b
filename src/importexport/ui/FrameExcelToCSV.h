#pragma once
// The spreadsheet page of the older import wizard: the sheets of the chosen
// workbook to pick from, and the chosen one written as a CSV file through
// LibreOffice (importexport/SpreadsheetToCSV.h) behind a progress window
// whose Cancel stops it. The selected sheet is remembered across files and
// in the window's form storage. GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/SpreadsheetToCSV.h"
#include "ui/FormStorage.h"

class QComboBox;

namespace tb {

class TFrameExcelToCSV : public TCustomBaseFrame,
                         public ISpreadsheetToCSVConverter,
                         public IFormStorageClient {
    Q_OBJECT

public:
    explicit TFrameExcelToCSV(QWidget* AParent = nullptr);
    ~TFrameExcelToCSV() override;
    // Placed in AParent and owned by its window.
    static TFrameExcelToCSV* CreateFrame(QWidget* AParent);

    bool OpenFile(const QString& AFileName, TKindOfSpreadsheet AKind);
    bool OpenFile(const QString& AFileName) override { return OpenFile(AFileName, ksNone); }
    bool SaveFile(const QString& ACSVFile) override;
    void CloseFile();

    QString TabSheetName() const override;
    void SetTabSheetName(const QString& AValue) override;
    QString LastError() const override { return FConverter.LastError(); }
    QString OpenedFileName() const { return FConverter.OpenedFileName(); }
    TKindOfSpreadsheet KindOfSpreadsheet() const { return FConverter.KindOfSpreadsheet(); }
    TFileCharset FileCharset() const override { return FConverter.FileCharset(); }
    TDelimeterSetting WrittenDialect() const override { return FConverter.WrittenDialect(); }
    QString Delimiter() const { return WrittenDialect().Delimiter; }
    QString Quote() const { return WrittenDialect().QuoteCharacter; }
    bool UseQuote() const { return WrittenDialect().UseQuoteCharacter; }
    void DetachFromParent() override;
    void SetOnDestroyed(std::function<void()> AHandler) override
    {
        FOnDestroyed = std::move(AHandler);
    }

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

    QComboBox* cbTabSheet() const { return FTabSheet; }
    TSpreadsheetToCSV& Converter() { return FConverter; }

private:
    void FillSheets();
    // Runs AWork behind the progress window with ACaption; Cancel stops it.
    template <class TWork> bool WithProgress(const QString& ACaption, TWork AWork);

    TSpreadsheetToCSV FConverter;
    QComboBox* FTabSheet = nullptr;
    std::function<void()> FOnDestroyed;
};

// Makes the frame the wizard's spreadsheet converter; without a parent
// (an unattended import) a converter without a window (call once at start).
void RegisterFrameExcelToCSV();

}  // namespace tb
