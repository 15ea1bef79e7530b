/*
 * Copies a folder tree over one FTP connection, from the server into a local folder or back, and
 * keeps permissions and link targets in a text list per folder. A run resets its counters, fixes
 * the local root, connects, walks the tree once to count and a second time to copy. The place of
 * the walk is held twice, as FLocalDir and as the client's current folder, and a TFolderScope in
 * each recursion puts both back. Errors inside the walk are caught per entry or per folder and
 * gathered in FErrorLog, so the rest is still copied. FCancelProcess is tested between entries.
 */
#include "transfer/BackupRestoreFTPData.h"

#include "app/FileHelpers.h"
#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "foundation/LegacyText.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "transfer/FTPClient.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tb {

namespace {

const QString kBackupRestoreLogTag = QStringLiteral("%FTPL%");

// A type letter and nine permission letters, as a listing gives them.
bool backupRestoreIsPermissionText(const QString& text)
{
    // Anchored at the start only: text after the tenth letter is accepted, so the value of a link
    // line such as "lrwxrwxrwx:../shared" matches too. Leading blanks also pass, so whoever counts
    // letters must trim first.
    static const QRegularExpression re(QStringLiteral("^\\s*[-dlbcps][-rwxsStT]{9}"));
    return re.match(text).hasMatch();
}

QString backupRestoreContext(const char* text)
{
    return QLatin1String(text) + kBackupRestoreLogTag;
}

}  // namespace

// --- set-up ---------------------------------------------------------------

void TSetUpFTP::SetFTPConnectionSettings()
{
    FTP.InitializeClientFromRegistry();
}

void TSetUpFTP::BeforeFtpConnect()
{
    if (FTP.Connected())
        throw EProgrammingError(QStringLiteral("The FTP client is connected already."));
}

// --- base -----------------------------------------------------------------

const QString& TBaseBackupRestoreFTPData::PermissionListFileName()
{
    static const QString name = QStringLiteral("Permission&&Links.txt");
    return name;
}

TBaseBackupRestoreFTPData::TBaseBackupRestoreFTPData(const TSetUpFTPClass& ASetUpFTPClass)
{
    // The list file is ignored from the start: the backup then does not download a remote file of
    // that name over the one it writes, and the restore does not upload it.
    SetIgnoreList({QStringLiteral("."), QStringLiteral(".."), PermissionListFileName()});
    FTP = std::make_unique<TFTPClient>();
    // The client must exist before this line, since the set-up object keeps a reference to it.
    // Without a given class the settings of TSetUpFTP are used.
    SetUpFTP = ASetUpFTPClass ? ASetUpFTPClass(*FTP) : std::make_unique<TSetUpFTP>(*FTP);
    SetUpFTP->SetFTPConnectionSettings();
}

TBaseBackupRestoreFTPData::~TBaseBackupRestoreFTPData()
{
    // The set-up object refers to the client: it goes first.
    SetUpFTP.reset();
    FTP.reset();
}

// Calls add up; nothing is taken out. Names differing in letter case only count as one: "CACHE"
// after "cache" is dropped. IsIgnored searches without relying on the order, so the sort only
// shapes what IgnoreNamesList returns.
void TBaseBackupRestoreFTPData::SetIgnoreList(const QStringList& AValue)
{
    for (const QString& name : AValue)
        if (!FIgnoreNamesList.contains(name, Qt::CaseInsensitive))
            FIgnoreNamesList.append(name);
    std::sort(FIgnoreNamesList.begin(), FIgnoreNamesList.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// The cancel flag and the ignore list survive from run to run. An object used again after a
// cancelled run needs SetCancelProcess(false) first, or the next walk stops before its first
// entry.
void TBaseBackupRestoreFTPData::Execute(const QString&, const QString&)
{
    FCurrentCount = 0;
    FCurrentProcessed = 0;
    FCurrentProcessedFileName.clear();
    FileCountCalculated = false;
    FErrorLog.clear();
}

void TBaseBackupRestoreFTPData::CalcFilesCount(const QString&)
{
    // While this is false, the backup's ProcessDir adds the size of each listing to the count
    // itself. The overriding methods set it to true when they have counted.
    FileCountCalculated = false;
}

void TBaseBackupRestoreFTPData::ConnectFTP()
{
    // An open connection is left as it is, and BeforeFtpConnect is not called for it. Both Execute
    // methods therefore disconnect first.
    if (FTP->Connected())
        return;
    SetUpFTP->BeforeFtpConnect();
    FTP->Connect();
}

void TBaseBackupRestoreFTPData::DisconnectFTP()
{
    if (!FTP->Connected())
        return;
    // The clean-up hook runs after the connection is closed, and only when there was one to close.
    FTP->Disconnect();
    SetUpFTP->AfterFtpDisconnect();
}

// Must be created before the folder is changed: it takes down the folders of the moment as the
// ones to return to.
TBaseBackupRestoreFTPData::TFolderScope::TFolderScope(TBaseBackupRestoreFTPData& AOwner)
    : owner_(AOwner), local_(AOwner.FLocalDir), remote_(AOwner.FTP->CurrentDir())
{
}

TBaseBackupRestoreFTPData::TFolderScope::~TFolderScope()
{
    // The local folder goes back in any case. The remote one does so only after Entered(), since a
    // folder that was refused before the change needs no way back.
    owner_.FLocalDir = local_;
    if (!entered_)
        return;
    // An exception leaving a destructor would end the program, and this destructor may run while
    // another exception is on its way. The failure is logged instead.
    try {
        owner_.FTP->ChangeDir(remote_);
    } catch (const std::exception& e) {
        owner_.LogError(e, backupRestoreContext("TBaseBackupRestoreFTPData.ChangeDir()"));
    }
}

// A bare name matches in whatever folder it appears, a path in that one place only: with the
// relative path "images/", the entry "cache" is ignored by "cache" and by "images/cache". Callers
// that pass an empty path test the bare name alone.
bool TBaseBackupRestoreFTPData::IsIgnored(const QString& AName, const QString& ARelativePath) const
{
    return FIgnoreNamesList.contains(AName, Qt::CaseInsensitive)
        || (!ARelativePath.isEmpty()
            && FIgnoreNamesList.contains(ARelativePath + AName, Qt::CaseInsensitive));
}

void TBaseBackupRestoreFTPData::NotifyWork()
{
    // The handler receives the object itself, so it can read the counters and call
    // SetCancelProcess; the walk sees the flag before its next entry.
    if (FOnWork)
        FOnWork(this);
}

// The backup calls this after a download, the restore before an upload. The name shown is thus the
// file just finished in the one and the file being sent in the other. Failed files are counted as
// well.
void TBaseBackupRestoreFTPData::CountHandled(const QString& AName)
{
    ++FCurrentProcessed;
    FCurrentProcessedFileName = AName;
    NotifyWork();
}

void TBaseBackupRestoreFTPData::LogError(const std::exception& AError, const QString& AContext)
{
    // The program's log depends on a service that may not be there; FErrorLog gets the message
    // either way.
    if (const auto services = CommonUtilsMethods())
        services->ExceptionLog(AError, AContext);
    FErrorLog.append(ExceptionText(AError));
}

void TBaseBackupRestoreFTPData::LogRefusal(const QString& AMessage, const QString& AContext)
{
    LogStr(AMessage, AContext);
    FErrorLog.append(AMessage);
}

bool TBaseBackupRestoreFTPData::IsPlainEntryName(const QString& AName)
{
    // A line break in a name would split its line in the permission list, and it also ends a
    // command in the FTP protocol.
    return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..")
        && !AName.contains(QLatin1Char('/')) && !AName.contains(QChar(0))
        && !AName.contains(QLatin1Char('\r')) && !AName.contains(QLatin1Char('\n'));
}

QString TBaseBackupRestoreFTPData::LocalPath(const QString& AName) const
{
    if (!IsPlainEntryName(AName))
        throw EInOutError(QStringLiteral("The name \"%1\" is no plain file name.").arg(AName));
    const QString path = QDir::cleanPath(FLocalDir + QLatin1Char('/') + AName);
    // The root is compared with its trailing slash, so that "/backup/shop2/a" does not pass as
    // lying inside "/backup/shop". cleanPath works on the text and resolves no links; ProcessDir
    // tests for those itself.
    const QString root = FLocalRoot.endsWith(QLatin1Char('/')) ? FLocalRoot : FLocalRoot + u'/';
    if (!path.startsWith(root))
        throw EInOutError(QStringLiteral("The path \"%1\" lies outside the folder \"%2\".")
                              .arg(path, FLocalRoot));
    return path;
}

int TBaseBackupRestoreFTPData::PermissionNumber(const QString& ALetters)
{
    struct TLetterBits {
        char16_t letter;
        int bits;
    };
    // Per position: the letters that count there and their bits (octal).
    static const QList<QList<TLetterBits>> positions = {
        {{u'r', 0400}},
        {{u'w', 0200}},
        {{u'x', 0100}, {u's', 04100}, {u'S', 04000}},
        {{u'r', 040}},
        {{u'w', 020}},
        {{u'x', 010}, {u's', 02010}, {u'S', 02000}},
        {{u'r', 04}},
        {{u'w', 02}},
        {{u'x', 01}, {u't', 01001}, {u'T', 01000}},
    };
    // Letters not listed for their position add nothing, and a short text ends the loop early, so
    // an empty one gives 0. "rwSr--r--" collects 0400, 0200, 04000, 040 and 04, which is 04644,
    // and returns 4644. The capital S sets the special bit without the execute bit, the small one
    // sets both.
    int mode = 0;
    for (qsizetype i = 0; i < positions.size() && i < ALetters.size(); ++i)
        for (const TLetterBits& lb : positions[i])
            if (ALetters[i] == QChar(lb.letter))
                mode |= lb.bits;
    // Octal digits read as a decimal number: 04755 is sent as 4755.
    return ((mode >> 9) & 7) * 1000 + ((mode >> 6) & 7) * 100 + ((mode >> 3) & 7) * 10 + (mode & 7);
}

QStringList TBaseBackupRestoreFTPData::ReadPermissionList(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot read the file %1: %2").arg(AFileName, file.errorString()));
    QByteArray bytes = file.readAll();
    // Left in place, the byte order mark would become part of the first name, and that line would
    // not be found.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = DecodeUtf8OrCp1252(bytes);
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Both LF and CR LF endings are read; blank lines are dropped.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

void TBaseBackupRestoreFTPData::WritePermissionList(
    const QString& AFileName, const QStringList& ALines)
{
    // One line per entry holds because ProcessDir refuses names with line breaks before they get
    // here.
    QByteArray text;
    for (const QString& line : ALines)
        text += line.toUtf8() + "\r\n";
    // A link of that name is replaced, never written through.
    if (QFileInfo(AFileName).isSymLink() || QFileInfo::exists(AFileName))
        QFile::remove(AFileName);
    // NewOnly makes the opening fail when something of that name is still there, so an older file
    // that could not be removed ends in an exception and is not written into.
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EInOutError(
            QStringLiteral("Cannot write the file %1: %2").arg(AFileName, file.errorString()));
    // The write is buffered: a full disk may show only at the flush, so both results count.
    if (file.write(text) != text.size() || !file.flush())
        throw EInOutError(
            QStringLiteral("Cannot write the file %1: %2").arg(AFileName, file.errorString()));
}

QString TBaseBackupRestoreFTPData::PermissionValue(const QStringList& ALines, const QString& AName)
{
    // A name may hold "=" itself ("a=b=-rw-r--r--"): the line is the name's
    // when a permission text follows "name=".
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : ALines)
        if (line.startsWith(prefix, Qt::CaseInsensitive)
            && backupRestoreIsPermissionText(line.mid(prefix.size())))
            return line.mid(prefix.size());
    // An empty result tells SetRecordedPermissions to leave the entry's permissions on the server
    // alone.
    return {};
}

// --- backup ---------------------------------------------------------------

void TBackupFTPData::Execute(const QString& ABaseFtpDirectory, const QString& ALocalBackupDirectory)
{
    TBaseBackupRestoreFTPData::Execute(ABaseFtpDirectory, ALocalBackupDirectory);
    // Without a given folder the run writes into the process's current folder. That one is neither
    // tested for being empty nor emptied.
    const bool localGiven = !ALocalBackupDirectory.trimmed().isEmpty();
    FLocalRoot = QDir::cleanPath(
        localGiven ? QDir(ALocalBackupDirectory).absolutePath() : QDir::currentPath());
    FLocalDir = FLocalRoot;
    // Emptying a folder the user typed needs their yes: checked before
    // anything else is done.
    if (localGiven && !FClearTargetConfirmed && QFileInfo(FLocalRoot).isDir()
        && !QDir(FLocalRoot)
                .isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        throw EInOutError(QStringLiteral("The folder \"%1\" is not empty").arg(FLocalRoot));
    // A connection still open through FTPClient() would make ConnectFTP return at once, without
    // the set-up object's check.
    FTP->Disconnect();
    ConnectFTP();
    // Runs on each way out, exceptions from the steps below included.
    TScopeExit cleanUp([this] {
        FCurrentProcessedFileName.clear();
        DisconnectFTP();
    });
    if (!ABaseFtpDirectory.trimmed().isEmpty())
        FTP->ChangeDir(ABaseFtpDirectory);
    // The base is the folder the client reports after the change, not the argument, which may be
    // relative or empty. RelativeRemotePath compares later folders with it.
    FTPBackupDir = FTP->RetrieveCurrentDir();
    // The target is emptied only now, with the connection made and the remote folder entered: a
    // failed login or a wrong remote path throws before a local file is deleted.
    if (localGiven) {
        const QFileInfo target(FLocalRoot);
        // isDir follows links, so without this test the folder behind a link would be emptied.
        if (target.isSymLink())
            throw EInOutError(
                QStringLiteral("The folder \"%1\" is a symbolic link.").arg(FLocalRoot));
        if (target.isDir() && !KqFiles::ShellClearFolder(FLocalRoot, false))
            throw EInOutError(
                QStringLiteral("The folder \"%1\" could not be emptied.").arg(FLocalRoot));
        if (!QDir().mkpath(FLocalRoot))
            throw EInOutError(QStringLiteral("Cannot create the folder \"%1\".").arg(FLocalRoot));
    }
    // An empty name stands for the folder already current, so the base is handled without a change
    // of folder.
    CalcFilesCount({});
    ProcessDir({});
}

void TBackupFTPData::DownloadFile(const QString& ARemote, const QString& ALocal)
{
    // A link or an older file of that name goes first, so the download
    // writes a file of its own. Straight into the file, without a sync to
    // disk per file (thousands of small files): a failed one is removed.
    if (QFileInfo(ALocal).isSymLink() || QFileInfo::exists(ALocal))
        QFile::remove(ALocal);
    QFile target(ALocal);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EInOutError(
            QStringLiteral("Cannot write the file %1: %2").arg(ALocal, target.errorString()));
    // Declared after the file object and so destroyed before it, while the file can still be
    // closed and removed. It covers a failed flush as well as a failed download.
    TScopeFail removePart([&target] {
        target.close();
        target.remove();
    });
    FTP->Get(ARemote, &target, true);
    if (!target.flush())
        throw EInOutError(
            QStringLiteral("Cannot write the file %1: %2").arg(ALocal, target.errorString()));
    target.close();
}

QString TBackupFTPData::RelativeRemotePath() const
{
    // With the base "/www" and the current folder "/www/images/icons" the result is
    // "images/icons/". The slash at the end keeps "/www2" from matching. In the base itself, or
    // outside it after a server-side link, the result is empty and only bare names are ignored.
    const QString base = IncludeTrailingSlash(FTPBackupDir);
    const QString current = IncludeTrailingSlash(FTP->CurrentDir());
    if (FTPBackupDir.isEmpty() || current == base || !current.startsWith(base))
        return {};
    return current.mid(base.size());
}

void TBackupFTPData::CalcFilesCount(const QString& ADir)
{
    TBaseBackupRestoreFTPData::CalcFilesCount(ADir);
    TFolderScope scope(*this);
    try {
        if (!ADir.isEmpty()) {
            FTP->ChangeDir(ADir);
            scope.Entered();
        }
        FTP->List();
        if (FTP->LastListFailed())
            throw EFTPClientError(FTP->LastErrorMessage());
        // The client leaves "." and ".." out of its listings already.
        const TFTPClientListItems items = FTP->DirectoryListing();
        // Ignored entries and links are in this number too, while ProcessDir does not report the
        // ignored ones. CurrentProcessed can therefore end below CurrentCount.
        FCurrentCount += int(items.size());
        NotifyWork();
        QStringList folders;
        for (const TFTPClientListItem& item : items) {
            if (FCancelProcess)
                break;
            if (item.ItemType == TFTPItemType::ditDirectory && IsPlainEntryName(item.FileName)
                && !IsIgnored(item.FileName, {}))
                folders.append(item.FileName);
        }
        // The recursion starts after the loop, from a list of its own, because each call lists
        // another folder with the same client.
        for (const QString& folder : folders)
            CalcFilesCount(folder);
    } catch (const std::exception& e) {
        LogError(e, backupRestoreContext("TBackupFTPData.CalcFilesCount()"));
    }
    // Set after an error as well: a partial count stays as it is, and ProcessDir does not add the
    // same listings again.
    FileCountCalculated = true;
}

void TBackupFTPData::ProcessDir(const QString& ADir)
{
    TFolderScope scope(*this);
    QStringList folders;
    try {
        if (!ADir.isEmpty()) {
            // The local name is checked before the remote folder is entered, and FLocalDir moves
            // only once the local folder exists. An exception in between leaves the scope to undo
            // what was done.
            const QString local = LocalPath(ADir);
            FTP->ChangeDir(ADir);
            scope.Entered();
            // An existing link would lead the files elsewhere.
            if (QFileInfo(local).isSymLink())
                throw EInOutError(
                    QStringLiteral("The folder \"%1\" is a symbolic link.").arg(local));
            if (!QDir().mkpath(local))
                throw EInOutError(QStringLiteral("Cannot create the folder \"%1\".").arg(local));
            FLocalDir = local;
        }
        FTP->List();
        if (FTP->LastListFailed())
            throw EFTPClientError(FTP->LastErrorMessage());
        const TFTPClientListItems items = FTP->DirectoryListing();
        // After the counting walk of Execute this is passed over. Where no count was made, the
        // total grows folder by folder.
        if (!FileCountCalculated) {
            FCurrentCount += int(items.size());
            NotifyWork();
        }
        const QString relative = RelativeRemotePath();
        const QString remoteDir = IncludeTrailingSlash(FTP->CurrentDir());
        QStringList lines;
        for (const TFTPClientListItem& item : items) {
            if (FCancelProcess)
                break;
            const QString& name = item.FileName;
            if (IsIgnored(name, relative))
                continue;
            if (!IsPlainEntryName(name)) {
                LogRefusal(QStringLiteral("The listed name \"%1\" in \"%2\" is no plain file "
                                          "name: it was not copied.")
                               .arg(name, FTP->CurrentDir()),
                    backupRestoreContext("TBackupFTPData.ProcessDir()"));
                continue;
            }
            switch (item.ItemType) {
            case TFTPItemType::ditDirectory:
                lines.append(QStringLiteral("%1=%2").arg(name, item.PermissionDisplay));
                folders.append(name);
                CountHandled(name);
                break;
            case TFTPItemType::ditFile:
                // The line is noted before the download, so a file that fails to copy still has
                // its permissions on record.
                lines.append(QStringLiteral("%1=%2").arg(name, item.PermissionDisplay));
                // A try of its own: one failed file is logged and the loop goes on with the next.
                try {
                    DownloadFile(remoteDir + name, LocalPath(name));
                } catch (const std::exception& e) {
                    LogError(e, backupRestoreContext("TBackupFTPData.ProcessDir().FTP.Get()"));
                }
                CountHandled(name);
                break;
            case TFTPItemType::ditSymbolicLink:
            case TFTPItemType::ditSymbolicLinkDir: {
                // The target is what follows the arrow in the raw listing line: "current ->
                // releases/5" gives "releases/5", recorded as "current=lrwxrwxrwx:releases/5".
                // Without an arrow the client's LocalFileName is used.
                const qsizetype arrow = item.Data.indexOf(QLatin1String(" -> "));
                const QString target = arrow >= 0 ? item.Data.mid(arrow + 4) : item.LocalFileName;
                lines.append(QStringLiteral("%1=%2:%3").arg(name, item.PermissionDisplay, target));
                CountHandled(name);
                break;
            }
            default:
                break;
            }
        }
        // Written once the loop has ended, so a cancelled run still records the entries it
        // handled. A folder without recorded entries gets no list.
        if (!lines.isEmpty())
            WritePermissionList(LocalPath(PermissionListFileName()), lines);
    } catch (const std::exception& e) {
        LogError(e, backupRestoreContext("TBackupFTPData.ProcessDir()"));
        return;
    }
    // The client is in this folder again after each call, which is why the bare name is enough.
    for (const QString& folder : folders)
        ProcessDir(folder);
}

// --- restore --------------------------------------------------------------

void TRestoreFTPData::Execute(
    const QString& ABaseFtpDirectory, const QString& ALocalBackupDirectory)
{
    TBaseBackupRestoreFTPData::Execute(ABaseFtpDirectory, ALocalBackupDirectory);
    FLocalRoot = QDir::cleanPath(ALocalBackupDirectory.trimmed().isEmpty()
            ? QDir::currentPath()
            : QDir(ALocalBackupDirectory).absolutePath());
    FLocalDir = FLocalRoot;
    // Checked before connecting, so a mistyped folder costs no login.
    if (!QFileInfo(FLocalRoot).isDir())
        throw EInOutError(QStringLiteral("The folder \"%1\" does not exist.").arg(FLocalRoot));
    FTP->Disconnect();
    ConnectFTP();
    TScopeExit cleanUp([this] {
        FCurrentProcessedFileName.clear();
        DisconnectFTP();
    });
    if (!ABaseFtpDirectory.trimmed().isEmpty()) {
        try {
            FTP->ChangeDir(ABaseFtpDirectory);
        } catch (const EFTPClientError& e) {
            // A lost connection cannot be answered by making folders. Other refusals are taken to
            // mean that the base is not there yet.
            if (e.IsConnectionFailure())
                throw;
            // Never into whatever folder is current: the base is made or
            // the run ends.
            FTP->FTPForceDirectories(ABaseFtpDirectory, true);
        }
    }
    CalcFilesCount({});
    ProcessDir({});
}

void TRestoreFTPData::CalcFilesCount(const QString& ADir)
{
    // Called once for the whole tree, so the count is assigned, where the backup adds folder by
    // folder. Only files are counted, matching ProcessDir, which reports files and not folders.
    TBaseBackupRestoreFTPData::CalcFilesCount(ADir);
    // The files the walk will upload: links and ignored names left out.
    int count = 0;
    for (const QString& path : KqFiles::ListFiles(QStringLiteral("*.*"), FLocalDir, true, true)) {
        const QFileInfo info(path);
        if (!info.isSymLink() && !IsIgnored(info.fileName(), {}))
            ++count;
    }
    FCurrentCount = count;
    FileCountCalculated = true;
}

void TRestoreFTPData::PutFile(const QString& AName)
{
    const QString local = LocalPath(AName);
    try {
        // The direct upload comes first. Only when the server refuses it, with the connection
        // still up, is the way over a temporary name tried.
        FTP->Put(local, AName, false);
        return;
    } catch (const EFTPClientError& e) {
        if (e.IsConnectionFailure())
            throw;
    }
    const QString remoteDir = IncludeTrailingSlash(FTP->CurrentDir());
    // For "index.php" this gives a name like ".index.php.0a1b2c3d.part": eight hexadecimal digits,
    // padded with zeros, make a clash with an existing file unlikely.
    const QString temporary =
        QStringLiteral(".%1.%2.part")
            .arg(AName)
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    try {
        FTP->Put(local, temporary, false);
        FTP->RenameFile(remoteDir + temporary, remoteDir + AName);
    } catch (const EFTPClientError&) {
        try {
            FTP->Delete(temporary, false);
        } catch (const EFTPClientError&) {  // NOLINT(bugprone-empty-catch): it may not exist
        }
        // The inner handler has ended here, so this passes on the error of the upload or the
        // renaming, not that of the deletion.
        throw;
    }
}

void TRestoreFTPData::SetRecordedPermissions(const QStringList& AList, const QString& AName)
{
    // Trimmed because a recorded value may begin with blanks, which would shift the letters. The
    // type letter is then cut off: "drwxr-xr-x" becomes "rwxr-xr-x" and is sent as 755.
    const QString value = PermissionValue(AList, AName).trimmed();
    if (value.isEmpty())
        return;
    FTP->SetPermissions(
        IncludeTrailingSlash(FTP->CurrentDir()) + AName, PermissionNumber(value.mid(1)));
}

// Unlike the backup's, this method throws when a folder cannot be entered; the folder loop of the
// calling level logs it and goes on with the next folder.
void TRestoreFTPData::ProcessDir(const QString& ADir)
{
    TFolderScope scope(*this);
    if (!ADir.isEmpty()) {
        const QString local = LocalPath(ADir);
        const QFileInfo info(local);
        if (info.isSymLink() || !info.isDir())
            throw EInOutError(QStringLiteral("The folder \"%1\" cannot be entered.").arg(local));
        // The folder is left out, and said so: its files are not restored.
        if (!FTP->FTPForceDirectories(ADir, false))
            throw EFTPClientError(QStringLiteral("Cannot make the folder \"%1\" on the server: %2")
                                      .arg(ADir, FTP->LastErrorMessage()));
        scope.Entered();
        FLocalDir = local;
    }
    // Links are neither followed nor uploaded; each is named once.
    QStringList links;
    for (const QFileInfo& info : QDir(FLocalDir).entryInfoList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
             QDir::Name | QDir::IgnoreCase))
        if (info.isSymLink()) {
            links.append(info.fileName());
            LogRefusal(QStringLiteral("The symbolic link \"%1\" was not uploaded.")
                           .arg(info.absoluteFilePath()),
                backupRestoreContext("TRestoreFTPData.ProcessDir()"));
        }
    const QStringList files = KqFiles::ListFiles(QStringLiteral("*.*"), FLocalDir, false, false);
    const QStringList folders = KqFiles::ListFolders(FLocalDir, false, false);
    QStringList permissions;
    const QString listFile = FLocalDir + QLatin1Char('/') + PermissionListFileName();
    if (QFileInfo::exists(listFile)) {
        // The list only adds permissions. When it is missing or unreadable, the files are uploaded
        // all the same and none are set.
        try {
            permissions = ReadPermissionList(listFile);
        } catch (const std::exception& e) {
            LogError(e, backupRestoreContext("TRestoreFTPData.ProcessDir()"));
        }
    }
    for (const QString& name : files) {
        if (FCancelProcess)
            break;
        if (IsIgnored(name, {}) || links.contains(name))
            continue;
        CountHandled(name);
        try {
            // The permissions follow the upload, as they need the file to exist; when the upload
            // throws, they are not tried.
            PutFile(name);
            SetRecordedPermissions(permissions, name);
        } catch (const std::exception& e) {
            LogError(e, backupRestoreContext("TRestoreFTPData.ProcessDir().PutFile"));
        }
    }
    for (const QString& name : folders) {
        if (FCancelProcess)
            break;
        if (IsIgnored(name, {}))
            continue;
        try {
            try {
                // The folder must exist before its permissions can be set. A real failure to make
                // it is not lost: FTPForceDirectories in the recursion meets it again and throws.
                FTP->MakeDir(name);
            } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): it may exist
            }
            SetRecordedPermissions(permissions, name);
            ProcessDir(name);
        } catch (const std::exception& e) {
            LogError(e, backupRestoreContext("TRestoreFTPData.ProcessDir().MakeDir"));
        }
    }
}

}  // namespace tb
