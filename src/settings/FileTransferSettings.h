#pragma once
// What the file-transfer clients (FTP, FTPS, FTPES, SFTP), the transfer
// queue and the FTP import sources share: the remote listing item, remote
// path rules ("/" always), octal permission texts as SFTP permission bits,
// reading the file-transfer settings into a record and the record's portable
// text form. Stateless helpers: any thread.

#include "settings/SettingsTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QFlags>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TCustomManagerSettings;

enum class TFTPItemType {
    ditDirectory,
    ditFile,
    ditSymbolicLink,
    ditSymbolicLinkDir,
    ditBlockDev,
    ditCharDev,
    ditFIFO,
    ditSocket
};

// One SFTP directory entry as the SSH layer reads it.
struct TSftpFileInfo {
    QString Filename;
    QString Longname;  // the long listing line the server sends
    qint64 Size = 0;
    QDateTime ModifyTime;
    QDateTime AccessTime;
    QDateTime CreateTime;
};

class TFTPClientListItem {
public:
    qint64 Size = 0;
    QString Data;  // the raw listing line
    QString FileName;
    QString LocalFileName;
    bool SizeAvail = false;
    QDateTime ModifiedDate;
    TFTPItemType ItemType = TFTPItemType::ditFile;
    QString PermissionDisplay;
    QDateTime AccessedDate;  // invalid when unknown
    QDateTime CreatedDate;

    void Assign(const TFTPClientListItem& Source) { *this = Source; }
    void AssignFromSFTPFileInfo(const TSftpFileInfo& AFileInfo);
    // Directories and links, but not "." and "..".
    bool IsDirectory() const;
};

using TFTPClientListItems = QList<TFTPClientListItem>;

QString NormalizeFtpDir(const QString& APath);
QString BuildFtpPath(const QStringList& AParts);
QString ExtractFtpDir(const QString& APath);
QString ExtractFtpFileName(const QString& APath);

// The twelve SFTP permission members, bit 0 first.
enum class TSftpPermission {
    OwnerRead = 0x1,
    OwnerWrite = 0x2,
    OwnerExecute = 0x4,
    GroupRead = 0x8,
    GroupWrite = 0x10,
    GroupExecute = 0x20,
    OthersRead = 0x40,
    OthersWrite = 0x80,
    OthersExecute = 0x100,
    SetUserId = 0x200,
    SetGroupId = 0x400,
    Sticky = 0x800
};
Q_DECLARE_FLAGS(TSftpPermissions, TSftpPermission)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSftpPermissions)

// From an octal text ("775"): cut to four characters, padded with "0" on the
// left; characters other than 1..7 add nothing.
TSftpPermissions PermissionsToSftpAttributes(const QString& APermissions);
// The same for an integer whose decimal digits are the octal digits (775).
TSftpPermissions IntPermissionsToSftpAttributes(int APermissions);
// The POSIX mode bits (0775) that libssh takes.
unsigned SftpPermissionsToMode(TSftpPermissions APermissions);

void ClearFTPClientSettings(TFTPClientSettings& ASettings);
int DefaultFtpPort(TFileProtocol AProtocol);
// Reads the file-transfer keys of the settings manager (the process-wide one
// when none is given) into the record; other fields keep their values.
void ReadFTPClientSettings(
    TFTPClientSettings& ASettings, const TCustomManagerSettings* AManager = nullptr);
// Base64 of the UTF-16LE name=value lines; the secrets are code strings.
// The SFTP cipher and the proxy kind are not part of the text.
QString FTPClientSettingsToString(const TFTPClientSettings& ASettings);
// Throws EBase64Error for a text that is not Base64.
void FTPClientSettingsFromString(const QString& AText, TFTPClientSettings& ASettings);

}  // namespace tb
