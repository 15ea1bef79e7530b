/*
 * Turns a configured source into a reader and runs the import model over it. A file source passes
 * three steps in fixed order: DownloadAndExtractFileIfNeeded sets FSourceLocalFileName,
 * PrepareConverting opens that file in a converter if its kind needs one, and ConvertFileIfNeeded
 * points FReaderFromCSV at the text to read. A sheet source skips them and uses FReaderFromGSheet.
 * The steps remember finished work by file name (FLastDownloadedFile, FXmlOpenedFile,
 * FSpreadSheetOpenedFile, FLastConvertedFile), and ForgetDownloadedFile clears those names
 * together. LoadConfig and SaveConfig move the same settings between the job's fields and a stored
 * configuration.
 */
#include "importexport/SharedImporterBase.h"

#include "importexport/ConverterToCSV.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/SheetReaderFactory.h"
#include "importexport/SpreadsheetToCSV.h"

#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "foundation/StringList.h"
#include "platform/curl/InternetUtils.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace tb {

namespace si = sharedimport;

namespace {

// Guards both factory slots below. As function-local statics, the lock and the slots are made on
// first use, so a factory can be registered even during static initialisation.
QMutex& jobConverterLock()
{
    static QMutex lock;
    return lock;
}
// Hands out the slot itself, not a copy: hold jobConverterLock() while reading or assigning it.
TSharedImportXmlConverterFactory& jobXmlFactorySlot()
{
    static TSharedImportXmlConverterFactory factory;
    return factory;
}
TSharedImportSpreadsheetConverterFactory& jobSpreadsheetFactorySlot()
{
    static TSharedImportSpreadsheetConverterFactory factory;
    return factory;
}

bool jobIsSpreadsheet(si::TImportFileKind AKind)
{
    return AKind == si::ifkOds || AKind == si::ifkXls || AKind == si::ifkXlsx
        || AKind == si::ifkXlsm;
}

// Kinds that FReaderFromCSV reads directly. PrepareConverting and ConvertFileIfNeeded must agree
// on this set, or a file would be opened for conversion and then not converted.
bool jobIsPlainText(si::TImportFileKind AKind)
{
    return AKind == si::ifkCsv || AKind == si::ifkTxt;
}

// Null while no manager settings are assigned; LoadConfig and SaveConfig pass the result on as it
// is.
TSecretStore* jobSecretStore()
{
    return ManagerSettingsAssigned() ? &ManagerSettings().SecretStore() : nullptr;
}

const QString kGSheetsNotAvailable =
    QStringLiteral("Google-sheet sources are not available in this installation");

}  // namespace

// Affects only converters made later: a job that already holds one keeps it. With an empty
// function XmlToCsv() returns null, and PrepareConverting reports XML as not available.
void SetSharedImportXmlConverterFactory(TSharedImportXmlConverterFactory AFactory)
{
    const QMutexLocker locker(&jobConverterLock());
    jobXmlFactorySlot() = std::move(AFactory);
}

// An empty function brings back the default, TSpreadsheetToCSV, for converters made from then on.
void SetSharedImportSpreadsheetConverterFactory(TSharedImportSpreadsheetConverterFactory AFactory)
{
    const QMutexLocker locker(&jobConverterLock());
    jobSpreadsheetFactorySlot() = std::move(AFactory);
}

namespace {

constexpr int kCsvPortionRows = 500;

}  // namespace

// The order of the body counts: the configuration list needs the model's entity name, the
// temporary folder needs the list's path, the download needs FTempDir, and LoadConfig writes into
// the reader and the model. If the body throws, the destructor does not run, so nothing is saved
// as the default configuration.
TSharedImporterBase::TSharedImporterBase(QObject* AOwner, const QString& AName,
    bool AConfigCreationMode, TModelClass AModelClass, TConfigItem* AProfile)
    : TConnectionInfoComponent(AOwner), FReaderFromCSV(std::make_unique<TReaderFromCSV>()),
      FConfigCreationMode(AConfigCreationMode)
{
    FReaderFromCSV->IsFillEmptyColumnNames = true;
    // A file's rows are read and posted 500 at a time (the reader's own
    // portion is 100): a portion's records become multi-row statements of
    // as many rows, and its fixed costs (the worker's round trip, the
    // session's mode set and put back, the read of the link rows held
    // already) are paid a fifth as often. A caller may still set its own.
    FReaderFromCSV->SetPortionSize(kCsvPortionRows);
    if (!AModelClass)
        throw EProgrammingError(QStringLiteral("an import job needs its model class"));
    // The model gets the job half built: FConfigs and FDownload are still null and FTempDir is
    // empty, so the model's constructor must not use them.
    FModelImportData = AModelClass(this);
    if (FModelImportData == nullptr)
        throw EProgrammingError(QStringLiteral("the import model class made no model"));
    FConfigs = std::make_unique<TImportExportConfigList>(
        FModelImportData->EntityName(), QStringLiteral("icf"), QStringLiteral("Import"), AProfile);
    CreateTemporaryFolder();
    FDownload = std::make_unique<TImportSourceDownload>(FTempDir);
    // The result is ignored on purpose of the flow: a configuration that is not found leaves the
    // defaults of the fields and the reader in place. No load handler can be set yet, so none is
    // called.
    LoadConfig(AName, false);
}

// Saving comes first because SaveConfig reads the XML mapping and the sheet name from the live
// converters. The converters and readers go before the folder, so that a file they hold open
// cannot block its deletion.
TSharedImporterBase::~TSharedImporterBase()
{
    try {
        // SaveConfig handles std::exception itself; the outer catch takes anything else, since an
        // exception leaving a destructor would end the program.
        SaveConfig({});
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TSharedImporterBase.Destroy"));
    }
    FXmlToCsv.reset();
    FSpreadSheetToCsv.reset();
    ResetGSheetReader();
    FReaderFromCSV.reset();
    RemoveTemporaryFolder();
}

namespace {

// Held by a job for as long as its folder is in use.
const QLatin1String kJobLockName("job.lock");

// A job folder that no running process holds: what a crashed run left. A
// folder still without its lock (just being made, or made by an older
// version of the program) counts only once it is an hour old.
bool jobFolderAbandoned(const QFileInfo& AFolder)
{
    const QString lockName = AFolder.filePath() + u'/' + kJobLockName;
    // The limit is strict: a folder changed 3600 seconds ago is kept, one changed 3601 seconds ago
    // counts. A time in the future gives a negative difference and keeps the folder.
    if (!QFileInfo::exists(lockName))
        return AFolder.lastModified().secsTo(QDateTime::currentDateTime()) > 3600;
    QLockFile lock(lockName);
    // Stale only when its process is gone, however old the lock is.
    lock.setStaleLockTime(0);
    // With a wait of 0 this returns at once. Success means that this process now holds the lock
    // itself.
    if (!lock.tryLock(0))
        return false;
    // The lock file lies inside the folder to be deleted, so it has to be released before
    // removeRecursively runs.
    lock.unlock();
    return true;
}

void removeAbandonedJobFolders(const QString& AShared)
{
    // The pattern has to match the template in CreateTemporaryFolder, "job-" and six random
    // characters. Change one and the other must follow, or leftover folders are no longer found.
    const QFileInfoList folders = QDir(AShared).entryInfoList(
        {QStringLiteral("job-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        // A link is skipped because removeRecursively would empty the folder it points to, which
        // may lie anywhere.
        if (folder.isSymLink() || !jobFolderAbandoned(folder))
            continue;
        // A failure is only logged. The folder stays, and the next job of this profile tries
        // again.
        if (!QDir(folder.filePath()).removeRecursively())
            LogStr(QStringLiteral("Cannot remove the folder \"%1\"").arg(folder.filePath()),
                QStringLiteral("TSharedImporterBase.Create"));
    }
}

}  // namespace

// Leaves FTempDir set in one of two ways: a job folder inside the profile's "TemporaryFiles/", or
// a folder in the system's temporary location. FSharedTempDir is filled only in the first case,
// and RemoveTemporaryFolder relies on that. The configuration path must end with a separator, as
// the folder name is appended directly.
void TSharedImporterBase::CreateTemporaryFolder()
{
    const QString base = FConfigs->GetConfigListPath();
    if (!base.isEmpty()) {
        const QString folder = base + QStringLiteral("TemporaryFiles/");
        bool made = QDir().mkpath(folder);
        if (!made) {
            // One more try after a short wait, which blocks the calling thread. mkpath also
            // succeeds when the folder exists already.
            QThread::msleep(300);
            made = QDir().mkpath(folder);
        }
        if (made) {
            removeAbandonedJobFolders(folder);
            // Each job has a subfolder of its own: two jobs of the same
            // entity may be open at once, and the one freed first must not
            // take the other's downloads with it. Its lock tells the jobs of
            // later runs that it is in use.
            auto own = std::make_unique<QTemporaryDir>(folder + QStringLiteral("job-XXXXXX"));
            if (own->isValid()) {
                auto lock = std::make_unique<QLockFile>(own->filePath(kJobLockName));
                lock->setStaleLockTime(0);
                if (lock->tryLock(0))
                    FJobLock = std::move(lock);
                FOwnTempDir = std::move(own);
                FSharedTempDir = folder;
                // QTemporaryDir gives its path without a trailing separator; ConvertedFileName
                // appends the file name directly and needs it.
                FTempDir = FOwnTempDir->path() + u'/';
                return;
            }
        }
        // Also reached when "TemporaryFiles/" could be made but the job's folder in it could not.
        // The job then goes on with the system's temporary location.
        LogStr(QStringLiteral("Cannot create the folder \"%1\"").arg(folder),
            QStringLiteral("TSharedImporterBase.Create"));
    }
    // No profile folder: a folder of our own that goes with the job.
    FOwnTempDir = std::make_unique<QTemporaryDir>();
    FTempDir = FOwnTempDir->path() + u'/';
}

void TSharedImporterBase::RemoveTemporaryFolder()
{
    // The lock goes first, because its file lies in the folder that the next line deletes. rmdir
    // removes only an empty directory, so it does nothing while another job's folder is still
    // there.
    FJobLock.reset();
    FOwnTempDir.reset();
    // The shared folder goes only once no other job has a subfolder in it.
    if (!FSharedTempDir.isEmpty())
        QDir().rmdir(FSharedTempDir);
}

QList<si::TFileSource> TSharedImporterBase::OfferedSources()
{
    QList<si::TFileSource> sources{si::fsLocal, si::fsHttp, si::fsFtp};
    if (SheetReaderFactory())
        sources.append(si::fsGSheets);
    return sources;
}

void TSharedImporterBase::SetLastGSheetSettings(const QString& AValue)
{
    // A reader is made for one settings text. Setting the same text again keeps the reader, so the
    // sheet is not opened anew.
    if (AValue != FLastGSheetSettings)
        ResetGSheetReader();
    FLastGSheetSettings = AValue;
}

// Assigns the fields directly, because SetLastGSheetSettings would drop the reader on a changed
// text.
void TSharedImporterBase::SetGSheetChoice(const QString& ASettings, bool ANamesInFirstRow)
{
    FLastGSheetSettings = ASettings;
    FGSheetNamesInFirstRow = ANamesInFirstRow;
}

// The handler runs while the reader still exists, and not at all when there is none. The
// destructor comes here too, so the handler must stay callable until the job is gone.
void TSharedImporterBase::ResetGSheetReader()
{
    if (!FReaderFromGSheet)
        return;
    if (FOnGSheetReaderReset)
        FOnGSheetReaderReset();
    FReaderFromGSheet.reset();
}

IReader* TSharedImporterBase::GSheetReader()
{
    return PrepareGSheetReader() ? FReaderFromGSheet.get() : nullptr;
}

QString TSharedImporterBase::GetOperationName() const
{
    return FModelImportData->EntityName() + QStringLiteral("Import");
}

si::TImportFileKind TSharedImporterBase::GetFileType(const QString& AFileName)
{
    return si::ImportFileKindOf(AFileName);
}

// Draws a new number from 0 to 999 on each call, giving for example
// "converted_import_file.csv417". A caller must therefore keep the result, as ConvertFileIfNeeded
// does in target, and not ask twice for the same file.
QString TSharedImporterBase::ConvertedFileName() const
{
    return FTempDir + QStringLiteral("converted_import_file.csv")
        + QString::number(QRandomGenerator::global()->bounded(1000));
}

// Returns an existing reader without comparing its settings; whoever changes the settings has to
// drop it first. After a failure FReaderFromGSheet is null, so the next call tries again.
bool TSharedImporterBase::PrepareGSheetReader()
{
    if (FReaderFromGSheet)
        return true;
    // The local shared pointer keeps the factory alive during the call, even if it is unregistered
    // meanwhile.
    const std::shared_ptr<ISheetReaderFactory> factory = SheetReaderFactory();
    if (!factory) {
        FLastMessage = kGSheetsNotAvailable;
        return false;
    }
    QString error;
    FReaderFromGSheet =
        factory->CreateSheetReader(FLastGSheetSettings, FGSheetNamesInFirstRow, error);
    if (!FReaderFromGSheet) {
        FLastMessage = error.isEmpty() ? QStringLiteral("Cannot open the sheet") : error;
        return false;
    }
    return true;
}

si::TImportResult TSharedImporterBase::ExecuteImport()
{
    // When the run gets as far as the model and a post fails, LastMessage stays empty; the details
    // are then in the model's PostErrors.
    FLastMessage.clear();
    IReader* reader = nullptr;
    if (FImportSource == si::fsGSheets) {
        if (!PrepareGSheetReader())
            return si::irFailure;
        reader = FReaderFromGSheet.get();
    } else {
        // The first step that fails stops the chain, and its message remains in FLastMessage.
        if (!DownloadAndExtractFileIfNeeded() || !PrepareConverting() || !ConvertFileIfNeeded())
            return si::irFailure;
        reader = FReaderFromCSV.get();
    }
    try {
        FModelImportData->ExecuteImport(reader);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImporterBase.ExecuteImport"));
        FLastMessage = ExceptionText(e);
        return si::irFailure;
    }
    // Only a success is turned into a failure by post errors; other results are passed on
    // unchanged.
    si::TImportResult result = FModelImportData->ImportResult();
    // What was posted stays; a failed post still makes the run a failure.
    if (result == si::irSuccess && !FModelImportData->PostErrors().isEmpty())
        result = si::irFailure;
    return result;
}

// Does not prepare a file source: the three preparation steps must have run before, or the reader
// has no current file. If the sheet reader cannot be made, AMemData is left untouched and
// LastMessage holds the reason.
void TSharedImporterBase::FillMemData(TTbMemData* AMemData)
{
    if (FImportSource == si::fsGSheets) {
        if (PrepareGSheetReader())
            FModelImportData->FillMemData(FReaderFromGSheet.get(), AMemData);
        return;
    }
    FModelImportData->FillMemData(FReaderFromCSV.get(), AMemData);
}

bool TSharedImporterBase::DownloadAndExtractFileIfNeeded()
{
    FLastMessage.clear();
    try {
        if (FSourceFileName.trimmed().isEmpty()) {
            FLastMessage = QStringLiteral("File name is Empty");
            return false;
        }
        // The name of the last success is the key. A failure clears it, so calling again after an
        // error makes a new attempt.
        if (FSourceFileName == FLastDownloadedFile)
            return true;
        ForgetDownloadedFile();
        bool ok = false;
        TImportSourceDownload& download = *FDownload;
        download.SourceFileName = FSourceFileName;
        download.ClearLastMessage();
        switch (FImportSource) {
        case si::fsFtp:
            download.FtpSettings = FFtpSettings;
            ok = download.DownloadFromFTP();
            break;
        case si::fsHttp:
            download.HttpsUseSni = FHttpsUseSni;
            download.HttpsSslVersion = FHttpsSslVersion;
            ok = download.DownloadFromHttp();
            // The download may change the address and the SNI flag. Both are taken back, even
            // after a failure, so that SaveConfig stores what was really used.
            FSourceFileName = download.SourceFileName;
            FHttpsUseSni = download.HttpsUseSni;
            break;
        case si::fsLocal:
        case si::fsGSheets:
            // For an archive FSourceFileName keeps the archive's name and FSourceLocalFileName
            // gets the extracted file. With an XML file inside a zip, the later steps thus see the
            // XML kind.
            if (GetFileType(FSourceFileName) == si::ifkZip) {
                const QString extracted = download.ExtractZipFile(FSourceFileName);
                ok = !extracted.isEmpty();
                if (ok)
                    FSourceLocalFileName = extracted;
            } else if (QFileInfo(FSourceFileName).isFile()) {
                // A plain local file is read where it lies; no copy is made in the temporary
                // folder.
                FSourceLocalFileName = FSourceFileName;
                ok = true;
            } else {
                FLastMessage = QStringLiteral("File \"%1\" does not exists").arg(FSourceFileName);
            }
            break;
        }
        // For local files the switch has already set the name, which the download object does not
        // know.
        if (ok && FImportSource != si::fsLocal && FImportSource != si::fsGSheets)
            FSourceLocalFileName = download.SourceLocalFileName();
        if (ok) {
            FLastDownloadedFile = FSourceFileName;
            return true;
        }
        // The message is chosen in order: one set above, then the download's own, then a general
        // text naming the source.
        ForgetDownloadedFile();
        if (FLastMessage.isEmpty())
            FLastMessage = download.LastMessage();
        if (FLastMessage.isEmpty())
            FLastMessage = SharedCVFmt(QStringLiteral("cvCannotDownloadFile"),
                {TImportSourceDownload::UrlForLog(FSourceFileName)});
        return false;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImporterBase.DownloadAndExtractFileIfNeeded"));
        ForgetDownloadedFile();
        FLastMessage = ExceptionText(e);
        return false;
    }
}

void TSharedImporterBase::ForgetDownloadedFile()
{
    // Whatever the last download left is not read again: the next run
    // downloads anew, even from the address that worked before.
    FLastDownloadedFile.clear();
    // The names must go together. A new download may end up under the same local name, and a
    // leftover FLastConvertedFile would then make ConvertFileIfNeeded keep the old content. The
    // converters themselves stay, with their mapping and sheet.
    FSourceLocalFileName.clear();
    FLastConvertedFile.clear();
    FXmlOpenedFile.clear();
    FSpreadSheetOpenedFile.clear();
    if (FReaderFromCSV)
        FReaderFromCSV->FileName.clear();
}

// May return null, when no factory is registered or it makes nothing. That is not remembered, so a
// later call asks again. The model's field names are added once, when the converter is made.
IXMLtoCSVConverter* TSharedImporterBase::XmlToCsv()
{
    if (!FXmlToCsv) {
        TSharedImportXmlConverterFactory factory;
        {
            // The factory is copied under the lock and called outside it. A factory that registers
            // another one would otherwise wait forever on this non-recursive mutex.
            const QMutexLocker locker(&jobConverterLock());
            factory = jobXmlFactorySlot();
        }
        if (factory) {
            FXmlToCsv = factory();
            if (FXmlToCsv) {
                QStringList fields;
                for (const si::TImportFieldInfo& info : FModelImportData->Fields().Items())
                    fields.append(info.DbFieldName);
                FXmlToCsv->AddFields(fields);
            }
        }
    }
    return FXmlToCsv.get();
}

// Callers in this class use the result without a null test, so a registered factory has to return
// an object.
ISpreadsheetToCSVConverter* TSharedImporterBase::SpreadSheetToCsv()
{
    if (!FSpreadSheetToCsv) {
        TSharedImportSpreadsheetConverterFactory factory;
        {
            const QMutexLocker locker(&jobConverterLock());
            factory = jobSpreadsheetFactorySlot();
        }
        if (factory)
            FSpreadSheetToCsv = factory();
        else
            FSpreadSheetToCsv = std::make_unique<TSpreadsheetToCSV>();
    }
    return FSpreadSheetToCsv.get();
}

// Asking again for the same page returns the frame already on it. For another page a new frame
// replaces the converter, which is destroyed, so its mapping has to be read first.
IXMLtoCSVConverter* TSharedImporterBase::PlaceXmlToCsvFrame(QWidget* AParent)
{
    if (AParent == nullptr || (FXmlToCsv && FXmlFrameParent == AParent))
        return XmlToCsv();
    const TXMLMappingFrameFactory& factory = XMLMappingFrameFactory();
    IXMLtoCSVConverter* frame = factory ? factory(AParent) : nullptr;
    if (frame == nullptr)
        return XmlToCsv();
    // The mapping made so far goes with the file into the frame.
    if (FXmlToCsv) {
        const QString config = FXmlToCsv->GetConfig();
        // An empty mapping does not overwrite the stored one. PrepareConverting gives
        // FXmlConfigStr to the new frame before it opens the file.
        if (!config.trimmed().isEmpty())
            FXmlConfigStr = config;
    }
    QStringList fields;
    for (const si::TImportFieldInfo& info : FModelImportData->Fields().Items())
        fields.append(info.DbFieldName);
    frame->AddFields(fields);
    FXmlToCsv.reset(frame);
    FXmlFrameParent = AParent;
    // The page may take the frame along: then it is no longer ours to free.
    frame->SetOnDestroyed([this, frame] {
        // reset() stores the new pointer before it deletes the old object. A frame that the job
        // itself deletes thus finds another pointer here and leaves the state alone. If the page
        // deletes the frame, the pointers match and release() gives up ownership without a second
        // delete.
        if (FXmlToCsv.get() != frame)
            return;
        (void)FXmlToCsv.release();
        FXmlFrameParent = nullptr;
        FXmlOpenedFile.clear();
    });
    // The new frame has no file open, so both names are cleared to make the next run open and
    // convert the file again.
    FXmlOpenedFile.clear();
    FLastConvertedFile.clear();
    return frame;
}

// Works like PlaceXmlToCsvFrame, with the chosen sheet name carried over in place of the mapping
// and fields.
ISpreadsheetToCSVConverter* TSharedImporterBase::PlaceSpeadSheetToCsvFrame(QWidget* AParent)
{
    if (AParent == nullptr || (FSpreadSheetToCsv && FSpreadSheetFrameParent == AParent))
        return SpreadSheetToCsv();
    const TSpreadsheetFrameFactory& factory = SpreadsheetFrameFactory();
    ISpreadsheetToCSVConverter* frame = factory ? factory(AParent) : nullptr;
    if (frame == nullptr)
        return SpreadSheetToCsv();
    if (FSpreadSheetToCsv && !FSpreadSheetToCsv->TabSheetName().trimmed().isEmpty())
        FSpreadSheetTabStr = FSpreadSheetToCsv->TabSheetName();
    FSpreadSheetToCsv.reset(frame);
    FSpreadSheetFrameParent = AParent;
    // Same ownership rule as for the XML frame: release only if this frame is still the job's
    // converter.
    frame->SetOnDestroyed([this, frame] {
        if (FSpreadSheetToCsv.get() != frame)
            return;
        (void)FSpreadSheetToCsv.release();
        FSpreadSheetFrameParent = nullptr;
        FSpreadSheetOpenedFile.clear();
    });
    FSpreadSheetOpenedFile.clear();
    FLastConvertedFile.clear();
    return frame;
}

// Must run before the page is destroyed, or the page would delete the frames with it. As the
// parents become null, a later Place call makes a new frame even for the same page.
void TSharedImporterBase::ResetFramesParent()
{
    if (FXmlToCsv && FXmlFrameParent != nullptr)
        FXmlToCsv->DetachFromParent();
    FXmlFrameParent = nullptr;
    if (FSpreadSheetToCsv && FSpreadSheetFrameParent != nullptr)
        FSpreadSheetToCsv->DetachFromParent();
    FSpreadSheetFrameParent = nullptr;
}

bool TSharedImporterBase::PrepareConverting()
{
    const si::TImportFileKind kind = GetFileType(FSourceLocalFileName);
    // A file of unknown kind is taken as plain text if it exists. ConvertFileIfNeeded relies on
    // this test and does not repeat it.
    if (jobIsPlainText(kind) || (kind == si::ifkNone && QFileInfo(FSourceLocalFileName).isFile()))
        return true;
    if (!FLastConvertedFile.isEmpty() && FSourceLocalFileName == FLastConvertedFile)
        return true;
    // Stays false for a kind without a branch below, such as a zip found inside a zip, or an
    // unknown kind whose file is missing. The message then has no reason line.
    bool ok = false;
    QString reason;
    try {
        if (kind == si::ifkXml) {
            IXMLtoCSVConverter* xml = XmlToCsv();
            if (xml == nullptr) {
                reason = QStringLiteral("XML sources are not available in this installation");
            } else if (FXmlOpenedFile != FSourceLocalFileName) {
                // A stored mapping is set before the file is opened. AutoLink runs only when there
                // is none, so it cannot replace the user's choice.
                const bool mapped = !FXmlConfigStr.trimmed().isEmpty();
                if (mapped)
                    xml->SetConfig(FXmlConfigStr);
                ok = xml->OpenFile(FSourceLocalFileName);
                if (ok) {
                    FXmlOpenedFile = FSourceLocalFileName;
                    if (!mapped)
                        xml->AutoLink();
                } else {
                    reason = xml->LastError();
                }
            } else {
                ok = true;
            }
        } else if (jobIsSpreadsheet(kind)) {
            ISpreadsheetToCSVConverter* sheet = SpreadSheetToCsv();
            if (FSpreadSheetOpenedFile != FSourceLocalFileName) {
                ok = sheet->OpenFile(FSourceLocalFileName);
                if (ok) {
                    FSpreadSheetOpenedFile = FSourceLocalFileName;
                    // The sheet is chosen after opening, unlike the XML mapping, which is set
                    // before.
                    if (!FSpreadSheetTabStr.trimmed().isEmpty())
                        sheet->SetTabSheetName(FSpreadSheetTabStr);
                } else {
                    reason = sheet->LastError();
                }
            } else {
                ok = true;
            }
        }
    } catch (const std::exception& e) {
        reason = ExceptionText(e);
    }
    if (ok)
        return true;
    FLastMessage = QStringLiteral("Cannot open file \"%1\"").arg(FSourceLocalFileName);
    if (!reason.isEmpty())
        FLastMessage += QStringLiteral("\r\n") + reason;
    LogStr(FLastMessage, QStringLiteral("TSharedImporterBase.PrepareConverting"));
    return false;
}

bool TSharedImporterBase::ConvertFileIfNeeded()
{
    const si::TImportFileKind kind = GetFileType(FSourceLocalFileName);
    if (jobIsPlainText(kind) || kind == si::ifkNone) {
        // The delimiter and the names row keep their configured values here; only a converted file
        // brings its own dialect.
        FReaderFromCSV->FileName = FSourceLocalFileName;
        FReaderFromCSV->FileCharset = FSourceFileCharset;
        return true;
    }
    // XML is written anew on each call, because the mapping may have changed while the file name
    // stayed the same. A spreadsheet that was already converted is reused.
    if (kind == si::ifkXml)
        FLastConvertedFile.clear();
    if (!FLastConvertedFile.isEmpty() && FSourceLocalFileName == FLastConvertedFile)
        return true;
    const QString target = ConvertedFileName();
    bool ok = false;
    try {
        if (kind == si::ifkXml) {
            IXMLtoCSVConverter* xml = XmlToCsv();
            if (xml == nullptr || !xml->CanTransform(false)) {
                FLastMessage = QStringLiteral("Please assign at least one node");
                return false;
            }
            ok = xml->SaveFile(target);
            if (ok) {
                xml->SaveSettignsStateForCompare();
                // The reader must split the file with the dialect it was written in. For XML the
                // first row is set to hold names; for a spreadsheet that setting is left as
                // configured.
                FReaderFromCSV->DelimeterSetting = xml->WrittenDialect();
                FReaderFromCSV->FieldNamesInFirstRow = true;
            } else {
                FLastMessage = xml->LastError();
            }
        } else if (jobIsSpreadsheet(kind)) {
            ISpreadsheetToCSVConverter* sheet = SpreadSheetToCsv();
            ok = sheet->SaveFile(target);
            if (ok)
                FReaderFromCSV->DelimeterSetting = sheet->WrittenDialect();
            else
                FLastMessage = sheet->LastError();
        } else {
            FLastMessage = QStringLiteral("Cannot open file \"%1\"").arg(FSourceLocalFileName);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImporterBase.ConvertFileIfNeeded"));
        FLastMessage = ExceptionText(e);
        ok = false;
    }
    if (!ok)
        return false;
    FReaderFromCSV->FileName = target;
    FReaderFromCSV->FileCharset = FSourceFileCharset;
    // Remembers the source's name, not the target's, since the checks compare it with
    // FSourceLocalFileName.
    FLastConvertedFile = FSourceLocalFileName;
    return true;
}

void TSharedImporterBase::ExecuteAfterImportActions()
{
    FModelImportData->ExecuteAfterImportActions();
}

bool TSharedImporterBase::LoadConfig(const QString& AName, bool AFromFile)
{
    // A counter, so loads may nest. It is released on every exit, and only after FOnLoadConfig has
    // run, so controls being filled by that handler find CanPostSettings false.
    DisablePostSettings();
    const TScopeExit unlock([this] { EnablePostSettings(); });
    try {
        const QString name =
            AName.trimmed().isEmpty() ? TImportExportConfigList::DefaultName() : AName;
        const bool found = name == TImportExportConfigList::DefaultName()
            ? FConfigs->LoadDefaultConfig()
            : FConfigs->LoadConfig(name);
        if (!found)
            return false;
        const TStringList& list = FConfigs->CurrentConfig();
        TImportSourceConfig source;
        source.Load(list, jobSecretStore());
        FImportSource = source.ImportSource;
        FSourceFileName = source.SourceFileName;
        FSourceFileCharset = TFileCharset(source.SourceFileCharset);
        FXmlConfigStr = source.XmlSettings;
        FSpreadSheetTabStr = source.SpreadsheetSettings;
        // Starts from the reader's present dialect, so an empty value keeps what is there. A
        // configuration with delimiter ";" and no quote changes the delimiter alone; the use of
        // quotes is always taken over.
        TDelimeterSetting dialect = FReaderFromCSV->DelimeterSetting;
        if (!source.Delimiter.isEmpty())
            dialect.Delimiter = source.Delimiter;
        dialect.UseQuoteCharacter = source.UseQuote;
        if (!source.Quote.isEmpty())
            dialect.QuoteCharacter = source.Quote;
        FReaderFromCSV->DelimeterSetting = dialect;
        FReaderFromCSV->FieldNamesInFirstRow = source.NamesInFirstRow;
        // A reader made for the other names row would read it wrongly.
        if (FGSheetNamesInFirstRow != source.NamesInFirstRow)
            ResetGSheetReader();
        FGSheetNamesInFirstRow = source.NamesInFirstRow;
        SetLastGSheetSettings(source.GSheetSettings);
        FHttpsUseSni = source.HttpsUseSni;
        FHttpsSslVersion = IntToSSLVersion(source.HttpsSslVersion);
        FFtpPath = source.FtpFilePath;
        // Keeps a stored number within 0 to 3 before the cast: 7 becomes 3 and -1 becomes 0.
        FFtpSettings.FileProtocol = TFileProtocol(std::clamp(source.FtpProtocol, 0, 3));
        FFtpSettings.Server = source.FtpServerAddress;
        FFtpSettings.Port = source.FtpPort;
        FFtpSettings.Username = source.FtpLogin;
        FFtpSettings.Password = source.FtpPassword;
        FFtpPasswordReference = source.FtpPasswordReference;
        FFtpSettings.PassiveMode = source.FtpUsePassiveMode;
        // Zero or a negative value keeps the present time-out.
        if (source.FtpTimeout > 0)
            FFtpSettings.ConnectTimeout = source.FtpTimeout;
        FMakeDBSnapShots = source.MakeSnapshots;
        FModelImportData->LoadOptions(list, AFromFile);
        // Set only once all has been loaded, and as the caller gave it: a blank name stays blank
        // although the default configuration was read.
        FCurrentConfig = AName;
        if (FOnLoadConfig)
            FOnLoadConfig();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImporterBase.LoadConfig"));
        return false;
    }
}

bool TSharedImporterBase::SaveConfig(const QString& AName)
{
    try {
        // Runs before anything is copied, so that a handler can still change the job's settings.
        if (FOnBeforeSaveConfig)
            FOnBeforeSaveConfig();
        TStringList& list = FConfigs->CurrentConfig();
        // Emptied first, so that no entry of the configuration loaded before remains in the new
        // one.
        list.Clear();
        TImportSourceConfig source;
        source.ImportSource = FImportSource;
        source.SourceFileName = FSourceFileName;
        source.SourceFileCharset = int(FSourceFileCharset);
        // A live converter holds the newest mapping or sheet name; the stored strings count only
        // while there is none.
        source.XmlSettings = FXmlToCsv ? FXmlToCsv->GetConfig() : FXmlConfigStr;
        source.SpreadsheetSettings =
            FSpreadSheetToCsv ? FSpreadSheetToCsv->TabSheetName() : FSpreadSheetTabStr;
        source.Delimiter = FReaderFromCSV->DelimeterSetting.Delimiter;
        source.UseQuote = FReaderFromCSV->DelimeterSetting.UseQuoteCharacter;
        source.Quote = FReaderFromCSV->DelimeterSetting.QuoteCharacter;
        // One stored flag serves both readers. It is taken from the one in use, and LoadConfig
        // gives it back to both.
        source.NamesInFirstRow = FImportSource == si::fsGSheets
            ? FGSheetNamesInFirstRow
            : FReaderFromCSV->FieldNamesInFirstRow;
        source.GSheetSettings = FLastGSheetSettings;
        source.HttpsUseSni = FHttpsUseSni;
        source.HttpsSslVersion = int(FHttpsSslVersion);
        source.MakeSnapshots = FMakeDBSnapShots;
        source.FtpFilePath = FFtpPath;
        source.FtpProtocol = int(FFtpSettings.FileProtocol);
        source.FtpServerAddress = FFtpSettings.Server;
        source.FtpPort = FFtpSettings.Port;
        source.FtpLogin = FFtpSettings.Username;
        source.FtpPassword = FFtpSettings.Password;
        source.FtpPasswordReference = FFtpPasswordReference;
        source.FtpUsePassiveMode = FFtpSettings.PassiveMode;
        source.FtpTimeout = FFtpSettings.ConnectTimeout;
        source.Save(list, jobSecretStore());
        // Save may change the password reference; keeping the result lets the next save pass on
        // the current one.
        FFtpPasswordReference = source.FtpPasswordReference;
        FModelImportData->SaveOptions(list);
        // Only a save under a name reports failure through the list's result. FCurrentConfig is
        // not changed by saving.
        if (AName.trimmed().isEmpty())
            FConfigs->SaveDefaultConfig();
        else if (!FConfigs->SaveConfig(AName))
            return false;
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImporterBase.SaveConfig"));
        return false;
    }
}

}  // namespace tb
