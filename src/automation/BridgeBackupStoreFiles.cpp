/*
 * Brings a shop's files into a local folder, either as an archive made by the shop's bridge or
 * through the FTP object handed in. The route chosen at the start of a fetch decides: a direct
 * route goes straight to FTP, another profile's cloud is refused, and the rest ask the bridge
 * first. That path checks the bridge's version, downloads the archive into a temporary folder and
 * unpacks it entry by entry, refusing names that leave the target. FLastCode carries the bridge's
 * outcome and decides between success, giving up and falling back to FTP.
 */
#include "automation/BridgeBackupStoreFiles.h"

#include "automation/AutoBackupTasks.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/SilentModeScope.h"
#include "db/BridgeDownload.h"
#include "db/BridgeProfile.h"
#include "db/BridgeTypes.h"
#include "db/BridgeUrlBase.h"
#include "db/PHPBridge.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "platform/libzip/ZipArchive.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <optional>

namespace tb {

namespace {

// Returned by FetchArchive for a cancelled download, so that FetchStoreFiles can tell it from a
// failure and does not start the same copy again over FTP.
const int kAbortedCode = 18;

// The download's progress told to the store files' progress handler: its text, and once the
// archive's size is known the share received as entries of 100. A handler's false cancels the
// download.
class TStoreFilesBridgeProgress : public IBridgeDownloadProgress {
public:
    explicit TStoreFilesBridgeProgress(TStoreFilesProgressHandler AHandler)
        : FHandler(std::move(AHandler))
    {
        // Set here because CancelPressed can report before SetBar has supplied a text.
        FReport.Text = QStringLiteral("Packing the store files on the server...");
    }
    void SetBar(const QString& AText, qint64 APosition, qint64 AMaximum) override
    {
        FPosition = APosition;
        FReport.Text = AText;
        FReport.Count = AMaximum > 0 ? 100 : 0;
        // Position 50 of 200 gives 25; a position past the maximum stays at 100. With an unknown
        // size (maximum 0) both Count and Processed are 0, which also avoids the division by zero.
        FReport.Processed =
            AMaximum > 0 ? int(std::clamp<qint64>(APosition * 100 / AMaximum, 0, 100)) : 0;
        Report();
    }
    qint64 Position() const override { return FPosition; }
    void SetCancelEnabled(bool) override { }
    // Polled while the bridge packs: the handler hears from the download
    // even before its first bar.
    bool CancelPressed() override
    {
        // Report may skip the handler when the last call was too recent; the answer is then the
        // one already stored.
        Report();
        return FCancelled;
    }
    bool Cancelled() const { return FCancelled; }

private:
    void Report()
    {
        // The first report always passes, since the timer is not yet valid. Once the handler has
        // said no it is not called again, so a cancel cannot be taken back by a later answer.
        if (FCancelled
            || (FSinceReport.isValid() && FSinceReport.elapsed() < kStoreFilesProgressRefreshMs))
            return;
        FSinceReport.start();
        if (!FHandler(FReport))
            FCancelled = true;
    }

    TStoreFilesProgressHandler FHandler;
    TStoreFilesProgress FReport;
    qint64 FPosition = 0;
    QElapsedTimer FSinceReport;
    bool FCancelled = false;
};

// The kind of the profile whose shop is backed up. Its bridge is reached
// with the current profile's bridge settings: for another profile's bridge
// the files come over FTP (a cloud profile's not at all).
TStoreFilesRoute runProfileRoute()
{
    // Without a run profile the route is Direct. Profiles are matched by name, not by object.
    const TConfigItem* profile = AutoBackupRunProfile();
    const TConfigItem* current = ManagerSettings().CurrentConfigItem();
    const bool isCurrent = profile && current && current->Name() == profile->Name();
    if (profile && profile->IsCloud())
        return isCurrent ? TStoreFilesRoute::Cloud : TStoreFilesRoute::OtherCloud;
    if (profile && profile->IsBridge() && isCurrent)
        return TStoreFilesRoute::Bridge;
    return TStoreFilesRoute::Direct;
}

// The entry's path below the folder ("" for the folder itself), or none
// when it leaves the folder.
std::optional<QString> safeEntryPath(const QString& AName)
{
    // Absolute paths, drive prefixes such as "C:" and names with a NUL are refused before
    // splitting. The colon test looks only at the second character, so "a:b" is refused too.
    if (AName.startsWith(QLatin1Char('/')) || AName.startsWith(QLatin1Char('\\'))
        || (AName.size() > 1 && AName.at(1) == QLatin1Char(':')) || AName.contains(QChar(0)))
        return std::nullopt;
    QStringList steps;
    if (!SplitPathPartsNoParent(AName, steps))
        return std::nullopt;
    return steps.join(QLatin1Char('/'));
}

// Whether APath lies inside ARoot once every link on the way is resolved.
bool staysInside(const QString& ARoot, const QString& APath)
{
    // canonicalFilePath is empty for a path that does not exist, so the folder must have been made
    // before this is asked. The slash added to the root keeps a sibling out: with root "/b/shop",
    // "/b/shop2" does not pass.
    const QString resolved = QFileInfo(APath).canonicalFilePath();
    return !resolved.isEmpty()
        && (resolved == ARoot || resolved.startsWith(ARoot + QLatin1Char('/')));
}

}  // namespace

// A refused entry does not stop the work: the others are still unpacked, and the result is false
// at the end with the refused names in AError. A false result can therefore leave a partly filled
// folder.
bool UnpackStoreArchive(const QString& AArchive, const QString& AFolder, QString& AError)
{
    QDir().mkpath(AFolder);
    // Resolved once, after the folder exists, because staysInside compares against a path free of
    // links.
    const QString root = QFileInfo(AFolder).canonicalFilePath();
    if (root.isEmpty()) {
        AError = QStringLiteral("Cannot create the folder \"%1\"").arg(AFolder);
        return false;
    }
    const TZipReader reader(AArchive);
    QStringList refused;
    for (int i = 0; i < reader.Entries().size(); ++i) {
        const TZipEntryInfo& entry = reader.Entries().at(i);
        const std::optional<QString> relative = safeEntryPath(entry.name);
        if (!relative) {
            refused << entry.name;
            continue;
        }
        if (relative->isEmpty())
            continue;
        const QString target = root + QLatin1Char('/') + *relative;
        const QString parent = entry.isDirectory ? target : QFileInfo(target).path();
        // The parent is tested after mkpath, as an earlier link may lead it elsewhere. A file
        // whose target is already a link is refused, since writing to it would write to the place
        // it points at.
        if (!QDir().mkpath(parent) || !staysInside(root, parent)
            || (!entry.isDirectory && QFileInfo(target).isSymLink())) {
            refused << entry.name;
            continue;
        }
        if (!entry.isDirectory)
            reader.ExtractTo(i, target);
    }
    if (refused.isEmpty())
        return true;
    AError = QStringLiteral("The store archive holds entries outside its folder, not unpacked: %1")
                 .arg(refused.join(QStringLiteral(", ")));
    return false;
}

// An empty ARoute selects runProfileRoute, which is evaluated anew at each fetch.
TBridgeBackupStoreFiles::TBridgeBackupStoreFiles(
    std::shared_ptr<IBackupStoreFiles> AFtp, std::function<TStoreFilesRoute()> ARoute)
    : FFtp(std::move(AFtp)),
      FRoute(ARoute ? std::move(ARoute) : std::function<TStoreFilesRoute()>(&runProfileRoute))
{
}

bool TBridgeBackupStoreFiles::FetchStoreFiles(TCustomBackupRestorer& AEngine,
    const QString& AFolder, const TConfirmClearFolder& AConfirmClear, QString& AError)
{
    // Stays -1 when the bridge cannot deliver an archive; that is neither success nor a cancel, so
    // a non-cloud shop goes on to FTP.
    FLastCode = -1;
    const TStoreFilesRoute route = FRoute();
    if (route == TStoreFilesRoute::Direct)
        return FFtp && FFtp->FetchStoreFiles(AEngine, AFolder, AConfirmClear, AError);
    if (route == TStoreFilesRoute::OtherCloud) {
        AError = QStringLiteral("The store files were not received through the bridge: the "
                                "backed-up profile is not the current one");
        return false;
    }
    const bool cloud = route == TStoreFilesRoute::Cloud;
    if (!PrepareStoreFilesFolder(AFolder, AConfirmClear, AError))
        return false;
    // Kept apart from AError so that a bridge failure does not show up as the error of an FTP copy
    // that follows it.
    QString error;
    try {
        TGetPostPhp client;
        client.SetIsCloud(cloud);
        client.HTTPSettings() = BridgeProfiles()->Current().HTTPSettings;
        if (ArchiveAvailable(client, cloud, error)) {
            QString ignored = AEngine.GetBackupFtpIgnoreDir();
            if (ignored.isEmpty())
                ignored = QStringLiteral("/tmp");
            const TSilentModeScope silent;
            FLastCode = FetchArchive(client, ignored, AFolder, error);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.ExportFtpFilesThruBridge"));
        // An exception counts as a bridge failure like others: despite its name, this code does
        // not prevent the fallback to FTP below.
        FLastCode = BridgeCode::DoNotRetry;
        error = ExceptionText(E);
    }
    if (FLastCode == BridgeCode::Success)
        return true;
    // Cancelled, cloud, or no FTP object: nothing else is tried. The general text serves when the
    // bridge answered but was too old, which leaves no error of its own.
    if (FLastCode == kAbortedCode || cloud || !FFtp) {
        AError = error.isEmpty()
            ? QStringLiteral("The store files were not received through the bridge")
            : error;
        return false;
    }
    // The folder is ready (emptied with the user's yes): FTP need not ask again.
    return FFtp->FetchStoreFiles(AEngine, AFolder, AConfirmClear, AError);
}

// Uploads use FTP whatever the route; the bridge takes no part.
bool TBridgeBackupStoreFiles::UploadStoreFiles(const QString& AFolder, QString& AError)
{
    if (FFtp)
        return FFtp->UploadStoreFiles(AFolder, AError);
    AError = QStringLiteral("The store files cannot be uploaded: no FTP settings");
    return false;
}

bool TBridgeBackupStoreFiles::ArchiveAvailable(TGetPostPhp& AClient, bool ACloud, QString& AError)
{
    const TBridgeProfile p = BridgeProfiles()->Current();
    QString versionText;
    QStringList lines;
    TVersion version;
    const bool answered = ACloud
        ? AClient.GetPHPBridgeVersion(p.CloudHost, p.CloudUser, p.CloudPassword, versionText,
            AError, lines, version, {}, &p.HTTPSettings, true,
            StrToAuthHash(p.CloudAuthHash.trimmed()))
        : AClient.GetPHPBridgeVersion(p.BridgeAddress, p.BridgeLogin, p.BridgePassword, versionText,
            AError, lines, version, {}, &p.HTTPSettings, false,
            StrToAuthHash(p.BridgeAuthHash.trimmed()));
    if (!answered)
        return false;
    AClient.RetrieveBridgeVersion(versionText);
    // A cloud bridge passes at any version; another needs 7.58 or later, so 7.57 yields false and
    // the caller turns to FTP.
    return ACloud || AClient.BridgeVersion() >= TVersion(7, 58, 0, 0);
}

int TBridgeBackupStoreFiles::FetchArchive(
    TGetPostPhp& AClient, const QString& AIgnoreDir, const QString& AFolder, QString& AError)
{
    const QString link = GetBridgeUrlBase()
                             .AddHashParam({})
                             .AddTaskParam(QStringLiteral("get_store_file_archive"))
                             .AddParam(QStringLiteral("ignore_dir"), AIgnoreDir)
                             .GetUrl();
    // The download's files beside the folder: the same disk, and gone with it on every way out.
    QTemporaryDir temp(QFileInfo(AFolder).absolutePath() + QStringLiteral("/.tb-archive-XXXXXX"));
    if (!temp.isValid()) {
        AError = QStringLiteral("Cannot create a temporary folder: %1").arg(temp.errorString());
        return BridgeCode::DoNotRetry;
    }
    const TStoreFilesProgressHandler handler = StoreFilesProgressHandler();
    std::optional<TStoreFilesBridgeProgress> progress;
    if (handler)
        progress.emplace(handler);
    const TBridgeFileResult result = TBridgeDownload::GetDataFromBridgeToFile(AClient, link,
        TBridgeDownload::GetFileFragmentLinkTemplate(), temp.path(),
        progress ? &*progress : nullptr, false);
    // Tested before the result, so a cancel is reported as such whatever the download returned.
    if (progress && progress->Cancelled()) {
        AError = QStringLiteral("The copy of the store files was cancelled");
        return kAbortedCode;
    }
    if (!result.Success || !QFileInfo(result.Path).isFile()) {
        AError = result.Error;
        // The bridge's code is read out of the error text. Should that say Success although no
        // file arrived, NotRead replaces it; otherwise FetchStoreFiles would report a finished
        // copy.
        const TBridgeResponse response =
            TBridgeResponse::ParseFromString(AError, BridgeCode::NotRead);
        return response.FResponseCode == BridgeCode::Success ? BridgeCode::NotRead
                                                             : response.FResponseCode;
    }
    return UnpackStoreArchive(result.Path, AFolder, AError) ? BridgeCode::Success
                                                            : BridgeCode::DoNotRetry;
}

}  // namespace tb
