/*
 * Converts file-transfer records between the settings keys, a portable Base64 text and the SFTP
 * types, and holds the remote path and permission helpers. ReadFTPClientSettings fills a record
 * from a settings manager. FTPClientSettingsToString and FTPClientSettingsFromString write and
 * read the same key names as name=value lines, so a key renamed on one side must be renamed on the
 * other. Both readers settle the protocol before the port, because the default port depends on it,
 * and drop the proxy when its server name is blank.
 */
#include "settings/FileTransferSettings.h"

#include "foundation/Base64.h"
#include "platform/botan/Ciphers.h"
#include "settings/ConnectionConversions.h"
#include "settings/IniFile.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsText.h"

namespace tb {

void TFTPClientListItem::AssignFromSFTPFileInfo(const TSftpFileInfo& AFileInfo)
{
    FileName = AFileInfo.Filename;
    Data = AFileInfo.Longname;
    Size = AFileInfo.Size;
    SizeAvail = true;
    ModifiedDate = AFileInfo.ModifyTime;
    AccessedDate = AFileInfo.AccessTime;
    CreatedDate = AFileInfo.CreateTime;
    // The entry type comes from the first character of the long listing line: "drwxr-xr-x 2 ..."
    // is a directory, a leading l is a symbolic link, and anything else, an empty line included,
    // counts as a file.
    if (AFileInfo.Longname.startsWith(QLatin1Char('d')))
        ItemType = TFTPItemType::ditDirectory;
    else if (AFileInfo.Longname.startsWith(QLatin1Char('l')))
        ItemType = TFTPItemType::ditSymbolicLink;
    else
        ItemType = TFTPItemType::ditFile;
    // The permission text is everything before the first blank, type letter included, such as
    // "drwxr-xr-x". A line without a blank gives an empty text.
    const qsizetype blank = AFileInfo.Longname.indexOf(QLatin1Char(' '));
    PermissionDisplay = blank < 0 ? QString() : AFileInfo.Longname.left(blank);
}

bool TFTPClientListItem::IsDirectory() const
{
    // Symbolic links count as folders whatever they point to, since the item type does not tell.
    // The entries . and .. are excluded, so code that descends into folders does not loop on them.
    const bool folderLike = ItemType == TFTPItemType::ditDirectory
        || ItemType == TFTPItemType::ditSymbolicLink
        || ItemType == TFTPItemType::ditSymbolicLinkDir;
    return folderLike && FileName != QLatin1String(".") && FileName != QLatin1String("..");
}

// Returns the folder with forward slashes, no doubled ones and exactly one at the end. Blank input
// means the current folder, "./".
QString NormalizeFtpDir(const QString& APath)
{
    QString path = TrimText(APath);
    if (path.isEmpty())
        return QStringLiteral("./");
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // Backslashes are turned after the final slash was added, so "a\b\" becomes "a/b//" here and
    // the loop below brings it to "a/b/". The conversion must come before that loop, or doubled
    // slashes made from backslashes would remain.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One pass of replace does not rescan its own result: "////" becomes "//" first, so the loop
    // repeats until no pair is left.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

// Joins the parts into one path without a final slash; empty parts are skipped, so "shop", "" and
// "img/" give "shop/img". With no parts left the result is the current folder, ".".
QString BuildFtpPath(const QStringList& AParts)
{
    QStringList parts;
    for (const QString& part : AParts)
        if (!part.isEmpty())
            parts.append(part);
    if (parts.isEmpty())
        return QStringLiteral(".");
    QString path = NormalizeFtpDir(parts.join(QLatin1Char('/')));
    // NormalizeFtpDir always ends its result with a slash, so exactly one character can be cut
    // here.
    path.chop(1);
    return path;
}

QString ExtractFtpDir(const QString& APath)
{
    // The slash stays with the folder: "a/b.txt" gives "a/", and a bare file name gives an empty
    // folder.
    const qsizetype slash = APath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : APath.left(slash + 1);
}

QString ExtractFtpFileName(const QString& APath)
{
    // Without a slash lastIndexOf returns -1, so mid starts at 0 and the whole text is the file
    // name.
    return APath.mid(APath.lastIndexOf(QLatin1Char('/')) + 1);
}

TSftpPermissions PermissionsToSftpAttributes(const QString& APermissions)
{
    // Padding on the left makes the special digit optional: "775" becomes "0775", so the last
    // three digits always line up with owner, group and others. Characters after the fourth are
    // ignored.
    const QString digits = APermissions.left(4).rightJustified(4, QLatin1Char('0'));
    static const TSftpPermission parts[4][3] = {
        {TSftpPermission::SetUserId, TSftpPermission::SetGroupId, TSftpPermission::Sticky},
        {TSftpPermission::OwnerRead, TSftpPermission::OwnerWrite, TSftpPermission::OwnerExecute},
        {TSftpPermission::GroupRead, TSftpPermission::GroupWrite, TSftpPermission::GroupExecute},
        {TSftpPermission::OthersRead, TSftpPermission::OthersWrite,
            TSftpPermission::OthersExecute}};
    TSftpPermissions result;
    for (int i = 0; i < 4; ++i) {
        // A character outside 1 to 7 adds no permission, which covers 0 as well as 8, 9 and
        // letters. For the others the bits 4, 2 and 1 pick the columns of the table, so 5 sets
        // read and execute.
        const int d = digits.at(i).unicode() - '0';
        if (d < 1 || d > 7)
            continue;
        if (d & 4)
            result |= parts[i][0];
        if (d & 2)
            result |= parts[i][1];
        if (d & 1)
            result |= parts[i][2];
    }
    return result;
}

TSftpPermissions IntPermissionsToSftpAttributes(int APermissions)
{
    // The number is taken by its decimal digits, not as an octal value: 775 means rwxrwxr-x, and
    // 75 is padded to 0075.
    return PermissionsToSftpAttributes(QString::number(APermissions));
}

unsigned SftpPermissionsToMode(TSftpPermissions APermissions)
{
    const unsigned bits = unsigned(APermissions.toInt());
    // Owner/group/others bits go to rwx positions, the three special bits above.
    unsigned mode = 0;
    // The table is indexed by bit number in the flag value, from owner read at bit 0 to others
    // execute at bit 8, so flags 0x007 give mode 0700. It depends on the numeric values of
    // TSftpPermission and must change with them.
    const unsigned rwx[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
    for (int i = 0; i < 9; ++i)
        if (bits & (1u << i))
            mode |= rwx[i];
    if (bits & 0x200)
        mode |= 04000;
    if (bits & 0x400)
        mode |= 02000;
    if (bits & 0x800)
        mode |= 01000;
    return mode;
}

void ClearFTPClientSettings(TFTPClientSettings& ASettings)
{
    ASettings.SetDefaultValue();
}

int DefaultFtpPort(TFileProtocol AProtocol)
{
    return AProtocol == TFileProtocol::fpSFTP ? SFTPDefaultPort : FTPDefaultPort;
}

void ReadFTPClientSettings(TFTPClientSettings& ASettings, const TCustomManagerSettings* AManager)
{
    // Without a manager given, the application's own settings are read.
    const TCustomManagerSettings& m = AManager != nullptr ? *AManager : ManagerSettings();
    auto text = [&m](const char* key) { return m.GetSettings(QString::fromLatin1(key)); };
    ASettings.FileProtocol = StrToFileProtocol(text("FTPProtocol"));
    ASettings.FSslVersion =
        SSLVersionFromInteger(m.GetIntegerSettings(QStringLiteral("FTPSslVersion")));
    ASettings.FSftpCiphers = IntToSftpCiphers(m.GetIntegerSettings(QStringLiteral("SftpCiphers")));
    ASettings.Server = text("FTPAddress");
    ASettings.Port = TextToIntDef(text("FTPPort"), DefaultFtpPort(ASettings.FileProtocol));
    ASettings.Username = text("FTPUserName");
    ASettings.AuthType = StrToAuthType(text("FTPAuthType"));
    ASettings.Password = text("FTPUserPassword");
    ASettings.PrivateKey = text("FTPUserPrivateKey");
    ASettings.PassiveMode = m.GetBooleanSettings(QStringLiteral("FTPPassiveMode"));
    ASettings.ConnectTimeout = m.GetIntegerSettings(QStringLiteral("FTPConnectTimeOut"));
    ASettings.FolderPermissions = text("FTPFolderPermissions");
    ASettings.FilePermissions = text("FTPFilePermissions");
    ASettings.Proxy.Using = m.GetBooleanSettings(QStringLiteral("UseFTPProxyServer"));
    if (ASettings.Proxy.Using) {
        ASettings.Proxy.Server = TrimText(text("UseFTPProxyServerName"));
        // A proxy switched on without a server name is treated as off, so Using being true
        // guarantees a non-empty server. The remaining proxy fields are filled only in that case.
        ASettings.Proxy.Using = !ASettings.Proxy.Server.isEmpty();
        if (ASettings.Proxy.Using) {
            ASettings.Proxy.Port =
                TextToIntDef(TrimText(text("UseFTPProxyServerPort")), FTPProxyDefaultPort);
            ASettings.Proxy.Username = text("UseFTPProxyUserName");
            ASettings.Proxy.Password = text("UseFTPProxyUserPassword");
        }
    }
}

namespace {

QString boolText(bool A)
{
    return A ? QStringLiteral("-1") : QStringLiteral("0");
}

bool textBool(const QString& AText, bool ADefault)
{
    bool value = false;
    return TryTextToBool(AText, value) ? value : ADefault;
}

}  // namespace

QString FTPClientSettingsToString(const TFTPClientSettings& ASettings)
{
    QStringList lines;
    // Empty values are left out. The reader gets an empty text for a missing key, so both cases
    // come back the same.
    auto add = [&lines](const char* name, const QString& value) {
        if (!value.isEmpty())
            lines.append(QString::fromLatin1(name) + QLatin1Char('=') + value);
    };
    add("FTPProtocol", FileProtocolToStr(ASettings.FileProtocol));
    add("FTPSslVersion", QString::number(SSLVersionToInt(ASettings.FSslVersion)));
    add("FTPAddress", ASettings.Server);
    add("FTPPort", QString::number(ASettings.Port));
    add("FTPUserName", ASettings.Username);
    add("FTPAuthType", AuthTypeToStr(ASettings.AuthType));
    // The password and the private key are enciphered one by one, because the Base64 around the
    // whole text is only an encoding that anyone can undo.
    add("FTPUserPassword", EncryptStr(ASettings.Password));
    add("FTPUserPrivateKey", EncryptStr(ASettings.PrivateKey));
    add("FTPPassiveMode", boolText(ASettings.PassiveMode));
    add("FTPConnectTimeOut", QString::number(ASettings.ConnectTimeout));
    add("FTPFolderPermissions", ASettings.FolderPermissions);
    add("FTPFilePermissions", ASettings.FilePermissions);
    add("UseFTPProxyServer", boolText(ASettings.Proxy.Using));
    if (ASettings.Proxy.Using) {
        add("UseFTPProxyServerName", TrimText(ASettings.Proxy.Server));
        add("UseFTPProxyServerPort", QString::number(ASettings.Proxy.Port));
        add("UseFTPProxyUserName", ASettings.Proxy.Username);
        add("UseFTPProxyUserPassword", EncryptStr(ASettings.Proxy.Password));
    }
    QString text;
    for (const QString& line : std::as_const(lines))
        text += line + QLatin1String("\r\n");
    return UnicodeToBase64(text);
}

void FTPClientSettingsFromString(const QString& AText, TFTPClientSettings& ASettings)
{
    // Defaults are set first so that nothing from the caller's earlier record survives, for
    // instance proxy details when the text has the proxy off.
    ClearFTPClientSettings(ASettings);
    QHash<QString, QString> values;
    for (const QString& line : TTbIniFile::SplitLines(Base64ToUnicode(AText))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Names are compared in lower case and the first line of a name wins. The split is at the
        // first equals sign only, so "FTPAddress=a=b" gives "a=b" and padding at the end of a
        // value survives. Lines without a name or an equals sign are skipped.
        if (eq > 0 && !values.contains(line.left(eq).toLower()))
            values.insert(line.left(eq).toLower(), line.mid(eq + 1));
    }
    auto value = [&values](const char* name) {
        return values.value(QString::fromLatin1(name).toLower());
    };
    ASettings.FileProtocol = StrToFileProtocol(value("FTPProtocol"));
    ASettings.FSslVersion = StrToSSLVersion(value("FTPSslVersion"));
    ASettings.Server = value("FTPAddress");
    ASettings.Port = TextToIntDef(value("FTPPort"), DefaultFtpPort(ASettings.FileProtocol));
    ASettings.Username = value("FTPUserName");
    ASettings.AuthType = StrToAuthType(value("FTPAuthType"));
    ASettings.Password = DecryptStr(value("FTPUserPassword"));
    ASettings.PrivateKey = DecryptStr(value("FTPUserPrivateKey"));
    // An unreadable or missing flag falls back to passive mode on, and further down to no proxy; a
    // missing timeout becomes 10.
    ASettings.PassiveMode = textBool(value("FTPPassiveMode"), true);
    ASettings.ConnectTimeout = TextToIntDef(value("FTPConnectTimeOut"), 10);
    ASettings.FolderPermissions = value("FTPFolderPermissions");
    ASettings.FilePermissions = value("FTPFilePermissions");
    ASettings.Proxy.Using = textBool(value("UseFTPProxyServer"), false);
    if (ASettings.Proxy.Using) {
        ASettings.Proxy.Server = TrimText(value("UseFTPProxyServerName"));
        ASettings.Proxy.Using = !ASettings.Proxy.Server.isEmpty();
        if (ASettings.Proxy.Using) {
            ASettings.Proxy.Port =
                TextToIntDef(value("UseFTPProxyServerPort"), FTPProxyDefaultPort);
            ASettings.Proxy.Username = value("UseFTPProxyUserName");
            ASettings.Proxy.Password = DecryptStr(value("UseFTPProxyUserPassword"));
        }
    }
}

}  // namespace tb
