#pragma once
// The converter of XML and spreadsheet import files to a temporary CSV
// file (the interface of importexport/ConverterToCSV.h): the XML mapping
// frame, or without a parent the mapping alone, writes the CSV; the
// spreadsheet frame of the import/export wizard does for spreadsheets.
// Temporary files go to "ImportTemporaryFiles" in the data folder. GUI
// thread, or a scheduled import's thread when made without parents.

#include "importexport/ConverterToCSV.h"
#include "sources/XMLtoCSVModel.h"

#include <QtCore/QDateTime>

namespace tb {

// The mapping without a window: what a scheduled import converts through.
class TXMLtoCSVHeadless : public IXMLtoCSVConverter {
public:
    explicit TXMLtoCSVHeadless(const QString& ARelevantFile = {}) : FModel(ARelevantFile) { }
    QWidget* FrameWidget() override { return nullptr; }
    void AddFields(const QStringList& AFields) override { FModel.AddFields(AFields); }
    void SetConfig(const QString& AValue) override { FModel.SetConfig(AValue); }
    QString GetConfig() const override { return FModel.GetConfig(); }
    bool OpenFile(const QString& AXMLFile) override { return FModel.OpenFile(AXMLFile); }
    bool CanTransform(bool) override { return FModel.CanTransform(); }
    void AutoLink() override { FModel.AutoLink(); }
    bool SaveFile(const QString& ACSVFile) override { return FModel.SaveFile(ACSVFile); }
    bool IsSetingsWasChanged() const override { return FModel.IsSetingsWasChanged(); }
    void SaveSettignsStateForCompare() override { FModel.SaveSettignsStateForCompare(); }
    QString LastError() const override { return FModel.LastError(); }
    TFileCharset FileCharset() const override { return FModel.FileCharset(); }
    TDelimeterSetting WrittenDialect() const override { return XMLtoCSVDialect(); }
    TXMLtoCSVModel& Model() { return FModel; }

    static TDelimeterSetting XMLtoCSVDialect();

private:
    TXMLtoCSVModel FModel;
};

class TConverterToCSV : public IConverterToCSV {
public:
    explicit TConverterToCSV(const TConverterToCSVInfo& AInfo);
    ~TConverterToCSV() override;

    bool PrepeareConverting() override;
    bool Convert() override;
    QString GetSettings() override;
    void SetSettings(const QString& AValue) override;
    bool SettingsWasChanged() override;
    void OnGoBackToConverterFrameActions() override;
    void ClearFramesParents() override;
    const TConvertionInfo& LastConvertInfo() const override { return FLastConvertInfo; }
    IXMLtoCSVConverter* XMLConverter() override { return FXML.get(); }

    // "||||||||||": between the mapping configuration and the sheet name.
    static QString SettingsSeparator();
    // "Import_<dd_mm_yyyy__hh_mm_ss>_CSV_TempFile<suffix>.csv" in AFolder;
    // the suffix "_1" when a file of the plain name is there and cannot be
    // deleted.
    static QString TempFileName(const QString& AFolder, const QDateTime& AMoment);
    // The data folder's "ImportTemporaryFiles/" (created), else the data
    // folder itself.
    static QString TempFolder();

private:
    bool XMLToCSV();
    bool ExcelToCSV();
    IXMLtoCSVConverter* XMLFrame();
    ISpreadsheetToCSVConverter* ExcelFrame();
    QString NewTempFile();
    template <class TFrame>
    bool SaveToTempFile(TFrame* AFrame, TSourceType AType, const QString& AContext);

    TConverterToCSVInfo FInfo;
    QString FSavedSettings;
    QStringList FSettings{QString(), QString()};
    std::unique_ptr<IXMLtoCSVConverter> FXML;
    std::unique_ptr<ISpreadsheetToCSVConverter> FExcel;
    TConvertionInfo FLastConvertInfo;
};

// Registers the converter's factory (importexport/ConverterToCSV.h).
void RegisterConverterToCSV();

}  // namespace tb
