#pragma once
// The frames an import or export wizard hosts to name its file and read it:
// the file source (local file, web address, FTP, a sheet source), the CSV
// dialect, the preview of the rows and the simple one-file box. The frames
// live in the import sources' widget library, above this one; it registers
// the factory at start (SetImportFrameFactory) and the wizards make their
// frames through ImportFrameFactory() on a parent widget of theirs. Without
// a registered factory (a test of this library alone) there are no frames.
// GUI thread.

#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

namespace tb {

class TDataSet;
class TFormStorage;
class TTbIniFile;

// The dialect of a CSV file: delimiter, quoting, whether the first row
// names the fields. Settings in the forms every wizard frame shares.
class IImportDelimiterFrame {
public:
    virtual ~IImportDelimiterFrame() = default;
    virtual QWidget* FrameWidget() = 0;
    virtual TDelimeterSetting DelimeterSetting() const = 0;
    virtual void SetDelimeterSetting(const TDelimeterSetting& AValue) = 0;
    virtual bool IsFirstRowAsColumnNames() const = 0;
    virtual void SetIsFirstRowAsColumnNames(bool AValue) = 0;
    virtual void SetItIsExport(bool AValue) = 0;
    // False when the delimiter, or the quote while quoting, is missing;
    // with AShowHintsIfError the box concerned says so.
    virtual bool IsValideSettings(bool AShowHintsIfError) = 0;
    // The summary lines of the wizard's settings list.
    virtual void AddSettingListValue(QStringList& AList) const = 0;
    virtual void SaveSettignsStateForCompare() = 0;
    virtual bool IsSetingsWasChanged() const = 0;
    virtual void SetOnDelimetersChange(std::function<void()> AHandler) = 0;
    // The name=value lines and ini forms; failures are logged.
    virtual void AddFrameSettingsToStringList(QStringList& AList) const = 0;
    virtual void RestoreFrameSettingsFromStringList(const QStringList& AList) = 0;
    virtual void SaveSettingsToIni(TTbIniFile& AIni) const = 0;
    virtual void LoadSettingsFromIni(const TTbIniFile& AIni) = 0;
};

// The rows of the file before they are imported, and the range of them
// (clicked rows, a grid filter) that is imported.
class IImportPreviewFrame {
public:
    virtual ~IImportPreviewFrame() = default;
    virtual QWidget* FrameWidget() = 0;
    // The table shown; owned by the caller and kept alive while shown. A
    // field's tag: -2 internal (never shown), -1 not linked to a target.
    virtual void SetImportMemData(TDataSet* AData) = 0;
    virtual void SetFieldTag(const QString& AFieldName, int ATag) = 0;
    virtual void InitImportGrid() = 0;
    virtual void ClearImportGrid() = 0;
    virtual void ShowTotalRowCount(int ACount) = 0;
    // -1 until a preview was read.
    virtual int TotalRowCount() const = 0;
    virtual void SetErrorLines(const QStringList& ALines) = 0;
    // Call before an import: fixes the range and the filtered rows.
    virtual void PrepareFilterList() = 0;
    // ARecordNumber from 1.
    virtual bool IsNeedImportRecord(int ARecordNumber) const = 0;
    virtual int GetFilteredRecordCount() const = 0;
    virtual void AddFrameSettingsToStringList(QStringList& AList) const = 0;
    virtual void RestoreFrameSettingsFromStringList(const QStringList& AList) = 0;
};

// One local file to read or write, with its history and the file dialog.
class IImportSimpleFileFrame {
public:
    virtual ~IImportSimpleFileFrame() = default;
    virtual QWidget* FrameWidget() = 0;
    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString& AValue) = 0;
    // True when the name is blank (and says so).
    virtual bool CheckIsEmpty() = 0;
    // True when the named file exists (else says why).
    virtual bool SelectedFileExist() = 0;
};

// Where an import reads its file from, or where an export writes it.
class IImportSourceFrame {
public:
    virtual ~IImportSourceFrame() = default;
    virtual QWidget* FrameWidget() = 0;
    // The source ordinal: 0 local, 1 web address, 2 FTP, 3 sheet source.
    virtual int FileSourceOrdinal() const = 0;
    virtual QString FilePath() const = 0;
    virtual void SetFilePath(const QString& AValue) = 0;
    virtual TFileCharset FileCharset() const = 0;
    // The local file to read after DownloadFileIfNeed, or the checked
    // export target after CanSaveFile.
    virtual QString CachedFilePath() const = 0;
    // Statuses: false with the reason in LastMessage.
    virtual bool DownloadFileIfNeed() = 0;
    virtual bool CanSaveFile() = 0;
    virtual bool UploadFileViaFTP_ifNeed() = 0;
    virtual QString LastMessage() const = 0;
    virtual void SetSilentMode(bool AValue) = 0;
    virtual void AddFrameSettingsToStringList(QStringList& AList) const = 0;
    virtual void RestoreFrameSettingsFromStringList(const QStringList& AList) = 0;
    // Save mode: the upload of the written file to an FTP server, its
    // server (the connect time-out in seconds, as the transfer client
    // reads it; the password in clear while in memory) and remote folder.
    virtual bool UploadToFtp() const = 0;
    virtual void SetUploadToFtp(bool AValue) = 0;
    virtual TFTPClientSettings UploadFtpSettings() const = 0;
    virtual void SetUploadFtpSettings(const TFTPClientSettings& AValue) = 0;
    virtual QString UploadFtpPath() const = 0;
    virtual void SetUploadFtpPath(const QString& AValue) = 0;
};

// Which file kinds a source frame accepts.
enum class TImportFrameFileKinds {
    ImportPage,  // CSV, text, XML, the spreadsheets and zip
    CSV,  // CSV and text
    SQL,  // SQL scripts and text
};

class IImportFrameFactory {
public:
    virtual ~IImportFrameFactory() = default;
    // Each frame is placed in AParent and owned by it; null when it could
    // not be made (logged).
    virtual IImportSourceFrame* CreateSourceFrame(
        QWidget* AParent, bool ASaveMode, TImportFrameFileKinds AKinds) = 0;
    virtual IImportDelimiterFrame* CreateDelimiterFrame(QWidget* AParent, bool AItIsExport) = 0;
    virtual IImportPreviewFrame* CreatePreviewFrame(QWidget* AParent) = 0;
    virtual IImportSimpleFileFrame* CreateSimpleFileFrame(
        QWidget* AParent, bool ASaveMode, bool ASqlFiles) = 0;
};

// Null until the import sources' widget library registered its factory.
IImportFrameFactory* ImportFrameFactory();
void SetImportFrameFactory(IImportFrameFactory* AFactory);

}  // namespace tb
