#pragma once
// TSharedImporterBase: the import job of one entity. It owns the entity's
// import model, the CSV reader and (when the online-sheets library is
// there) the sheet reader, the operation's named configurations and the XML
// and spreadsheet converters. Before a run it makes the configured source a
// local CSV file: downloads it from a web or FTP/SFTP server into its
// "TemporaryFiles" folder, extracts the first file of a zip archive and
// converts XML and spreadsheets; then it runs the model over the reader.
// Each preparation step reports failure by its result and LastMessage; no
// preparation error reaches the caller. Each job works in a subfolder of its
// own in "TemporaryFiles", locked while the job lives and deleted with it;
// "TemporaryFiles" itself goes with the last job that used it. A new job
// removes the folders that a crashed run left (their lock's process gone).
// Thread: main thread.

#include "importexport/ImportExportConfigList.h"
#include "importexport/ImportSourceDownload.h"
#include "importexport/SharedImportTypes.h"

#include "foundation/FileCharset.h"
#include "model/ConnectionInfoComponent.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class QLockFile;
class QTemporaryDir;
class QWidget;

namespace tb {

class IReader;
class ISpreadsheetToCSVConverter;
class IXMLtoCSVConverter;
class TConfigItem;
class TReaderFromCSV;
class TSharedModelImportDataBase;
class TTbMemData;

// The converters a job uses for XML and spreadsheet sources. The import
// sources register the XML one at start; the spreadsheet one defaults to
// the engine's own (LibreOffice headless).
using TSharedImportXmlConverterFactory = std::function<std::unique_ptr<IXMLtoCSVConverter>()>;
void SetSharedImportXmlConverterFactory(TSharedImportXmlConverterFactory AFactory);
using TSharedImportSpreadsheetConverterFactory =
    std::function<std::unique_ptr<ISpreadsheetToCSVConverter>()>;
void SetSharedImportSpreadsheetConverterFactory(TSharedImportSpreadsheetConverterFactory AFactory);

class TSharedImporterBase : public TConnectionInfoComponent, public IConfigListUser {
public:
    using TModelClass = std::function<TSharedModelImportDataBase*(QObject* AOwner)>;

    // Makes the readers, the model (AModelClass, owned by the job), the
    // configuration list of the model's entity, loads the configuration
    // AName ("Default" when blank) and creates the job's subfolder of
    // "TemporaryFiles". AProfile: the profile whose folder holds the
    // configurations (null: the current one).
    TSharedImporterBase(QObject* AOwner, const QString& AName, bool AConfigCreationMode,
        TModelClass AModelClass, TConfigItem* AProfile = nullptr);
    // Saves the settings as "Default" and deletes the job's temporary folder
    // ("TemporaryFiles" too once no other job uses it).
    ~TSharedImporterBase() override;

    TSharedModelImportDataBase* ModelImportData() const { return FModelImportData; }
    TReaderFromCSV& ReaderFromCSV() const { return *FReaderFromCSV; }
    // The sheet reader of the last sheet run (null before one).
    IReader* ReaderFromGSheet() const { return FReaderFromGSheet.get(); }
    // The sources a job can read: the sheet source only while a sheet-reader
    // factory is registered.
    static QList<sharedimport::TFileSource> OfferedSources();

    sharedimport::TFileSource ImportSource() const { return FImportSource; }
    void SetImportSource(sharedimport::TFileSource AValue) { FImportSource = AValue; }
    const QString& SourceFileName() const { return FSourceFileName; }
    void SetSourceFileName(const QString& AValue) { FSourceFileName = AValue; }
    const QString& SourceLocalFileName() const { return FSourceLocalFileName; }
    TFileCharset SourceFileCharset() const { return FSourceFileCharset; }
    void SetSourceFileCharset(TFileCharset AValue) { FSourceFileCharset = AValue; }
    const QString& LastGSheetSettings() const { return FLastGSheetSettings; }
    // Another text drops the sheet reader (made again from the new text).
    void SetLastGSheetSettings(const QString& AValue);
    bool GSheetNamesInFirstRow() const { return FGSheetNamesInFirstRow; }
    // The sheet reader of the sheet settings, made when there is none; null
    // with the reason in LastMessage. The wizard's sheet page works on it.
    IReader* GSheetReader();
    // The sheet page's choice: the settings text that names the chosen
    // sheet and whether its first row holds the names. The reader stays
    // (the page activated that sheet and set the names row in it).
    void SetGSheetChoice(const QString& ASettings, bool ANamesInFirstRow);
    // Called before the sheet reader goes, so that nothing keeps it.
    void SetOnGSheetReaderReset(std::function<void()> AEvent)
    {
        FOnGSheetReaderReset = std::move(AEvent);
    }
    TFTPClientSettings& FtpSettings() { return FFtpSettings; }
    const QString& FtpPath() const { return FFtpPath; }
    void SetFtpPath(const QString& AValue) { FFtpPath = AValue; }
    bool HttpsUseSni() const { return FHttpsUseSni; }
    void SetHttpsUseSni(bool AValue) { FHttpsUseSni = AValue; }
    TSSLVersion HttpsSslVersion() const { return FHttpsSslVersion; }
    void SetHttpsSslVersion(TSSLVersion AValue) { FHttpsSslVersion = AValue; }
    const QString& XmlConfigStr() const { return FXmlConfigStr; }
    void SetXmlConfigStr(const QString& AValue) { FXmlConfigStr = AValue; }
    const QString& SpreadSheetTabStr() const { return FSpreadSheetTabStr; }
    void SetSpreadSheetTabStr(const QString& AValue) { FSpreadSheetTabStr = AValue; }
    bool ConfigCreationMode() const { return FConfigCreationMode; }
    bool MakeDBSnapShots() const { return FMakeDBSnapShots; }
    void SetMakeDBSnapShots(bool AValue) { FMakeDBSnapShots = AValue; }
    const QString& LastMessage() const { return FLastMessage; }
    const QString& CurrentConfig() const { return FCurrentConfig; }
    // The folder of the downloaded, extracted and converted files, with a
    // trailing "/".
    const QString& TemporaryFilesPath() const { return FTempDir; }
    // The download's settings (time-outs, the CA file of tests).
    TImportSourceDownload& Download() { return *FDownload; }

    // The run: prepares the source, runs the model; the model's result,
    // irFailure when a preparation failed (LastMessage) or a post failed.
    sharedimport::TImportResult ExecuteImport();
    // The model's preview over the reader as it stands.
    void FillMemData(TTbMemData* AMemData);
    bool DownloadAndExtractFileIfNeeded();
    bool PrepareConverting();
    bool ConvertFileIfNeeded();
    static sharedimport::TImportFileKind GetFileType(const QString& AFileName);
    // The model's after-import SQL.
    void ExecuteAfterImportActions();

    // IConfigListUser
    TImportExportConfigList& GetConfigList() override { return *FConfigs; }
    bool LoadConfig(const QString& AName, bool AFromFile) override;
    bool SaveConfig(const QString& AName) override;
    QString GetOperationName() const override;
    QString GetCurrentConfig() const override { return FCurrentConfig; }

    // The wizard's controls are written into the job only while CanPostSettings.
    void DisablePostSettings() { ++FCanPostSettings; }
    void EnablePostSettings() { FCanPostSettings = std::max(0, FCanPostSettings - 1); }
    bool CanPostSettings() const { return FCanPostSettings < 1; }
    void SetOnLoadConfig(std::function<void()> AEvent) { FOnLoadConfig = std::move(AEvent); }
    void SetOnBeforeSaveConfig(std::function<void()> AEvent)
    {
        FOnBeforeSaveConfig = std::move(AEvent);
    }

    // The converters, made on first use.
    IXMLtoCSVConverter* XmlToCsv();
    ISpreadsheetToCSVConverter* SpreadSheetToCsv();
    // The wizard's XML and spreadsheet pages: the converter becomes the
    // frame that the registered frame factory makes in AParent (the mapping,
    // the fields and the chosen sheet carried over; the file is opened in it
    // at the next PrepareConverting). Without a frame factory the converter
    // stays as it is. Returns the converter now used.
    IXMLtoCSVConverter* PlaceXmlToCsvFrame(QWidget* AParent);
    ISpreadsheetToCSVConverter* PlaceSpeadSheetToCsvFrame(QWidget* AParent);
    // The frames leave the page they were placed on (before the wizard's
    // window goes), and stay the job's converters.
    void ResetFramesParent();

private:
    void ForgetDownloadedFile();
    bool PrepareGSheetReader();
    void ResetGSheetReader();
    QString ConvertedFileName() const;
    void CreateTemporaryFolder();
    void RemoveTemporaryFolder();

    TSharedModelImportDataBase* FModelImportData = nullptr;  // owned (QObject child)
    sharedimport::TFileSource FImportSource = sharedimport::fsLocal;
    std::unique_ptr<TReaderFromCSV> FReaderFromCSV;
    std::unique_ptr<IReader> FReaderFromGSheet;
    QString FLastGSheetSettings;
    bool FGSheetNamesInFirstRow = true;
    QString FSourceFileName;
    QString FSourceLocalFileName;
    TFileCharset FSourceFileCharset = fcsAuto;
    QString FLastDownloadedFile;
    QString FLastConvertedFile;
    TFTPClientSettings FFtpSettings;
    QString FFtpPath;
    QString FFtpPasswordReference;
    bool FHttpsUseSni = false;
    TSSLVersion FHttpsSslVersion = TSSLVersion::Auto;
    QString FLastMessage;
    std::unique_ptr<TImportExportConfigList> FConfigs;
    QString FCurrentConfig;
    std::function<void()> FOnLoadConfig;
    std::function<void()> FOnBeforeSaveConfig;
    std::function<void()> FOnGSheetReaderReset;
    int FCanPostSettings = 0;
    std::unique_ptr<IXMLtoCSVConverter> FXmlToCsv;
    std::unique_ptr<ISpreadsheetToCSVConverter> FSpreadSheetToCsv;
    const QWidget* FXmlFrameParent = nullptr;  // the page the XML frame is on
    const QWidget* FSpreadSheetFrameParent = nullptr;
    QString FXmlOpenedFile;
    QString FSpreadSheetOpenedFile;
    QString FXmlConfigStr;
    QString FSpreadSheetTabStr;
    bool FConfigCreationMode = false;
    bool FMakeDBSnapShots = false;
    QString FTempDir;
    std::unique_ptr<QTemporaryDir> FOwnTempDir;  // the job's own folder
    std::unique_ptr<QLockFile> FJobLock;  // held while the folder is in use
    QString FSharedTempDir;  // the profile's "TemporaryFiles/" holding it
    std::unique_ptr<TImportSourceDownload> FDownload;
};

}  // namespace tb
