/*
 * Writes a profile's users to a sealed file and checks logins against it. Write() stores one line
 * with the HMAC in hex, then the users as JSON keyed by login name. Login() verifies that seal
 * with the same key file before it parses anything, then checks the password and the account's
 * status, and builds the permissions through UserFromRow like a row of the table.
 */
#include "access/OfflineCopy.h"

#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "platform/botan/Ciphers.h"
#include "platform/botan/PasswordHash.h"
#include "settings/IniFile.h"
#include "settings/SettingsEnvironment.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tb {

namespace {

const QString kOfflineCopyMethod = QStringLiteral("TOfflineCopy.Login()");
constexpr int kOfflineKeyBytes = 32;

// A missing or unreadable file gives the same empty result as an empty one; callers treat all
// three alike.
QByteArray ReadWholeFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

TOfflineCopy::TOfflineCopy(const QString& AProfileName, QString AFolder)
    : folder_(std::move(AFolder))
{
    if (folder_.isEmpty())
        folder_ = SettingsDataFolder() + QStringLiteral("UserAccess");
    // The profile name may leave nothing usable as a file name, so a fixed one stands in.
    QString name = ProfileFolderName(AProfileName);
    if (name.isEmpty())
        name = QStringLiteral("profile");
    fileName_ = folder_ + u'/' + name + QStringLiteral(".hashdata");
}

QString TOfflineCopy::KeyFileName() const
{
    return folder_ + QStringLiteral("/hashdata.key");
}

QByteArray TOfflineCopy::Key(bool ACreate) const
{
    QByteArray key = ReadWholeFile(KeyFileName());
    // A key of the wrong length counts as missing. Only Write() asks for a new one, and that ends
    // the validity of every copy in this folder sealed under the old key, since all profiles share
    // it.
    if (key.size() == kOfflineKeyBytes || !ACreate)
        return key.size() == kOfflineKeyBytes ? key : QByteArray();
    key = SystemRandomBytes(kOfflineKeyBytes);
    WritePrivateFile(KeyFileName(), key);
    return key;
}

void TOfflineCopy::Write(const std::vector<TUserRow>& AUsers)
{
    QDir().mkpath(folder_);
    // The owner needs the execute bit to reach the files inside the folder.
    QFile::setPermissions(
        folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject users;
    for (const TUserRow& row : AUsers) {
        // Only hashes leave the database; a legacy record waits for its rehash.
        if (!IsPasswordHash(row.UserPassword))
            continue;
        QJsonObject user;
        user[QStringLiteral("user_password")] = row.UserPassword;
        user[QStringLiteral("user_status")] = row.UserStatus;
        user[QStringLiteral("role_name")] = row.RoleName;
        user[QStringLiteral("user_permissions")] = row.UserPermissions;
        user[QStringLiteral("enable_plugins_list")] = row.EnabledPluginsList;
        user[QStringLiteral("is_logout")] = row.IsLogout;
        user[QStringLiteral("logout_time")] = row.LogoutTime;
        // Login() normalises the typed name the same way, so both must change together. Of two
        // names that differ only in case or outer spaces, the later row replaces the earlier.
        users[row.UserName.trimmed().toLower()] = user;
    }
    const QByteArray body = QJsonDocument(users).toJson(QJsonDocument::Compact);
    // The HMAC covers exactly the bytes written after the newline. Hex contains no newline, so the
    // first one in the file always marks the border.
    const QByteArray mac = HmacSha256(Key(true), body).toHex();
    WritePrivateFile(fileName_, mac + '\n' + body);
}

void TOfflineCopy::Clear()
{
    QFile::remove(fileName_);
}

bool TOfflineCopy::Present() const
{
    return QFile::exists(fileName_);
}

std::optional<TUserPermissions> TOfflineCopy::Login(
    const QString& ALogin, const QString& APassword) const
{
    const QByteArray content = ReadWholeFile(fileName_);
    if (content.isEmpty())
        return std::nullopt;
    const qsizetype end = content.indexOf('\n');
    const QByteArray key = Key(false);
    // Without a newline or a key the copy is refused like one with a wrong seal. The HMAC is
    // computed over the raw bytes, not over re-written JSON, whose form could differ.
    if (end < 0 || key.isEmpty()
        || !ConstantTimeEquals(
            QByteArray::fromHex(content.left(end)), HmacSha256(key, content.mid(end + 1)))) {
        WriteLog(QStringLiteral("The offline copy of the users \"%1\" was changed or damaged: it "
                                "is not used")
                     .arg(fileName_),
            kOfflineCopyMethod);
        return std::nullopt;
    }
    const QJsonObject users = QJsonDocument::fromJson(content.mid(end + 1)).object();
    const QString name = ALogin.trimmed().toLower();
    const auto found = users.constFind(name);
    if (found == users.constEnd())
        return std::nullopt;
    const QJsonObject user = found->toObject();
    // The password comes before the status, so an inactive account is only told apart after a
    // correct password, and both cases return the same nullopt.
    if (!CheckPasswordHash(APassword, user.value(QStringLiteral("user_password")).toString()))
        return std::nullopt;
    // An inactive account is refused offline as it is online.
    if (user.value(QStringLiteral("user_status")).toInt() != 1)
        return std::nullopt;
    TUserRow row;
    row.UserName = name;
    row.UserPassword = user.value(QStringLiteral("user_password")).toString();
    row.UserStatus = 1;
    row.RoleName = user.value(QStringLiteral("role_name")).toString();
    row.UserPermissions = user.value(QStringLiteral("user_permissions")).toString();
    row.EnabledPluginsList = user.value(QStringLiteral("enable_plugins_list")).toString();
    row.IsLogout = user.value(QStringLiteral("is_logout")).toInt();
    // A copy without this field gets 5; the other missing numbers read as 0.
    row.LogoutTime = user.value(QStringLiteral("logout_time")).toInt(5);
    return UserFromRow(row);
}

}  // namespace tb
