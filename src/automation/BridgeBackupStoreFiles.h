#pragma once
// The shop's own files next to a backup for bridge and cloud profiles: the
// bridge packs them into an archive, which is downloaded through the
// bridge's generated-file protocol and unpacked into the local folder.
// Where the bridge cannot (an older bridge file, a failed archive) a bridge
// profile's files come over FTP as for any other profile; uploads always go
// over FTP. Main thread (the engine's).

#include "automation/BackupConfigurations.h"

#include <functional>
#include <memory>

namespace tb {

class TGetPostPhp;

// OtherCloud: a cloud profile other than the current one (no files).
enum class TStoreFilesRoute { Direct, Bridge, Cloud, OtherCloud };

// Unpacks a store archive into AFolder. Entries that would land outside it
// (absolute names, ".." steps, a way through a link) are not written and
// make the result false with their names in AError; links are written as
// plain files at most, never made.
bool UnpackStoreArchive(const QString& AArchive, const QString& AFolder, QString& AError);

class TBridgeBackupStoreFiles : public IBackupStoreFiles {
public:
    // AFtp: the copy over FTP; ARoute: the route of the backed-up profile
    // (by default the main connection's).
    explicit TBridgeBackupStoreFiles(
        std::shared_ptr<IBackupStoreFiles> AFtp, std::function<TStoreFilesRoute()> ARoute = {});

    bool FetchStoreFiles(TCustomBackupRestorer& AEngine, const QString& AFolder,
        const TConfirmClearFolder& AConfirmClear, QString& AError) override;
    bool UploadStoreFiles(const QString& AFolder, QString& AError) override;

    // The bridge's answer of the last archive request: 20 done, 18
    // aborted, 19 an exception, another bridge code, or -1 when no archive
    // was asked for (an older bridge, a cloud connector that did not answer).
    int LastBridgeCode() const { return FLastCode; }

private:
    // Whether the current profile's bridge hands out store archives; the
    // client then knows its version.
    bool ArchiveAvailable(TGetPostPhp& AClient, bool ACloud, QString& AError);
    // The archive into AFolder; the bridge's code.
    int FetchArchive(
        TGetPostPhp& AClient, const QString& AIgnoreDir, const QString& AFolder, QString& AError);

    std::shared_ptr<IBackupStoreFiles> FFtp;
    std::function<TStoreFilesRoute()> FRoute;
    int FLastCode = -1;
};

}  // namespace tb
