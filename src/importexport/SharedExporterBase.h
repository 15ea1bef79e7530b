#pragma once
// TSharedExporterBase: the export job of one entity. It owns the entity's
// export model, the CSV writer (and, through the registered factory, the
// online-sheet writer), the process log, the entity's named export
// configurations and the settings of an optional upload of the exported
// file over FTP, FTPS, FTPES or SFTP. The export wizard edits its settings,
// saves and loads configurations and calls ExecuteExport.
//
// A run writes the CSV rows beside the target file, which takes the
// target's place only when the run succeeds: a failed or cancelled run
// leaves an earlier file byte for byte, and only a run that wrote the file
// uploads it. The upload's failure keeps the result sharedexport::erSuccess and leaves
// its message in UploadWarning. The FTP password is kept in the secret
// store; the configuration file holds a reference to it.
//
// Progress reaches the caller's handler at most every 200 ms (and at the
// start and the end of a run); its answer true cancels after the current row.
// Thread: main thread.

#include "importexport/ImportExportConfigList.h"
#include "importexport/SharedExportTypes.h"
#include "importexport/SharedModelExportDataBase.h"

#include "foundation/IntList.h"
#include "model/ConnectionInfoComponent.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TConfigItem;
class TWriterToCSV;

class TSharedExporterBase : public TConnectionInfoComponent, public IConfigListUser {
public:
    static constexpr int kProgressIntervalMs = 200;

    // Makes the model (AModelClass, owned by the job) with the caller's ids
    // (the selected records), the configuration list of the model's entity
    // and loads the configuration AConfigName (the default when blank).
    // AProfile: the profile whose folder holds the configurations (null:
    // the current one).
    TSharedExporterBase(QObject* AOwner, TExportModelClass AModelClass, bool AConfigCreation,
        const QString& AConfigName, const TIntList& AIdList = {}, TConfigItem* AProfile = nullptr);
    // Saves the settings as the default configuration once the CSV writer exists.
    ~TSharedExporterBase() override;

    TSharedModelExportDataBase* ModelExportData() const { return FModelExportData; }
    sharedexport::TExportTarget ExportTarget() const { return FExportTarget; }
    void SetExportTarget(sharedexport::TExportTarget AValue) { FExportTarget = AValue; }
    // Made on first use, with the default file name.
    TWriterToCSV& WriterToCSV();
    TFTPClientSettings& FtpSettings() { return FFtpSettings; }
    TProcessLog& ProcessLog() { return FProcessLog; }
    bool UploadToFtp() const { return FUploadToFtp; }
    void SetUploadToFtp(bool AValue) { FUploadToFtp = AValue; }
    const QString& FtpPath() const { return FFtpPath; }
    void SetFtpPath(const QString& AValue) { FFtpPath = AValue; }
    bool ConfigCreationMode() const { return FConfigCreationMode; }
    const QString& CurrentConfig() const { return FCurrentConfig; }
    const QString& LastGSheetSettings() const { return FLastGSheetSettings; }
    void SetLastGSheetSettings(const QString& AValue) { FLastGSheetSettings = AValue; }
    const QString& LastGeneratedFileName() const { return FLastGeneratedFileName; }
    void SetOnLoadConfig(std::function<void()> AEvent) { FOnLoadConfig = std::move(AEvent); }
    // The wizard's progress handler (throttled, see above).
    void SetOnExportProgressChange(TOnExportProgressChange AEvent)
    {
        FOnProgress = std::move(AEvent);
    }

    // The default target: the desktop folder when it exists, else the
    // home folder, then <entity>Export_<short date with "-">_hh-nn.csv.
    static QString DefaultFileName(const QString& AEntityName, const QDateTime& ANow);

    sharedexport::TExportResult ExecuteExport(bool AIsNeedBuildLog);
    // What the results page shows of the last run: the failure's message,
    // the upload's warning (the server's message), the values left empty
    // for an error, and the values written unquoted that hold the
    // delimiter or a line break.
    const QString& LastMessage() const { return FLastMessage; }
    const QString& UploadWarning() const { return FUploadWarning; }
    int ValueErrorCount() const;
    int BrokenValueCount() const;

    // False unless the target is a CSV file whose name is valid and whose
    // folder exists.
    bool FileNameIsValid();
    // False unless the target is a CSV file with a delimiter that is not blank.
    bool DelimitersAreValid();
    // Whether the CSV target can be written and replaced (the folder is
    // writable, the path is not a folder); nothing is deleted. False with
    // the reason in AError.
    bool CheckTargetFile(QString& AError);

    void DisablePostSettings() { ++FCanPostSettings; }
    void EnablePostSettings() { FCanPostSettings = std::max(0, FCanPostSettings - 1); }
    bool CanPostSettings() const { return FCanPostSettings < 1; }

    // IConfigListUser
    TImportExportConfigList& GetConfigList() override { return *FConfigs; }
    // AFromFile: the configuration came from a file of the user's choice;
    // the extended expressions it carries wait for approval.
    bool LoadConfig(const QString& AName, bool AFromFile) override;
    bool SaveConfig(const QString& AName) override;
    QString GetOperationName() const override;
    QString GetCurrentConfig() const override { return FCurrentConfig; }

private:
    void WriteConfig(TStringList& AList);
    void ApplyConfig(const TStringList& AList, bool AFromFile);
    void LoadExpressionFields(const QString& AText, bool AFromFile);
    void LoadFieldCaptions(const QString& AText);
    void LoadExportIds(const QString& AText);
    bool ModelProgress(int APos, int ATotal);
    void UploadFile();

    sharedexport::TExportTarget FExportTarget = sharedexport::etCSV;
    TSharedModelExportDataBase* FModelExportData = nullptr;  // owned (QObject child)
    std::unique_ptr<TWriterToCSV> FWriterToCSV;
    std::unique_ptr<IExportWriter> FWriterToGSheets;
    TFTPClientSettings FFtpSettings;
    QString FFtpPasswordReference;
    bool FFtpPasswordUnread = false;
    TProcessLog FProcessLog;
    bool FUploadToFtp = false;
    bool FConfigCreationMode = false;
    QString FFtpPath;
    std::unique_ptr<TImportExportConfigList> FConfigs;
    std::function<void()> FOnLoadConfig;
    int FCanPostSettings = 0;
    QString FCurrentConfig;
    QString FLastGeneratedFileName;
    QString FLastGSheetSettings;
    QString FLastMessage;
    QString FUploadWarning;
    TOnExportProgressChange FOnProgress;
    QElapsedTimer FProgressClock;
};

}  // namespace tb
