#pragma once
// The values the source frame shows (TFileSourceSettings), and the four forms
// hosts keep them in: key=value lines of a named configuration, an ini
// section named after the frame, a key-value store with fixed keys, and the
// wizard window's form storage. Keys of the first, second and fourth form
// begin with the frame's component name and "_".
//
// Secrets: the FTP password is kept in every stored form as a reference into
// the secret store, in the password's place; a password in the earlier
// enciphered form is still read (and stored as a reference on the next
// save). The password of a web address ("user:password@") goes into the
// secret store too, under an entry named after the address without it: the
// stored address and history keep "user@" only, and the password is put
// back when the address is restored.
// One thread at a time (the frame's, or a scheduled run's).

#include "foundation/FileCharset.h"
#include "settings/SettingsTypes.h"
#include "sources/FileSourceTypes.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

class QSettings;

namespace tb {

class TKeyValueDic;
class TSecretStore;

// The window's form storage as the settings see it (the frame adapts its
// TFormStorage).
struct TFileSourceFormStore {
    std::function<QVariant(const QString& name, const QVariant& defaultValue)> read;
    std::function<void(const QString& name, const QVariant& value)> write;
};

// The history boxes of the frame, in the order their keys are written.
enum class TFileSourceHistory { FileName, HttpFilePath, FtpServerAddress, FtpLogin };

class TFileSourceSettings {
public:
    // The most entries a history keeps.
    static constexpr int kHistoryMax = 30;

    // AComponentName is "<F>" of the keys. ASecrets: where passwords go;
    // null takes the process settings' store.
    explicit TFileSourceSettings(QString AComponentName = QStringLiteral("FrameSelectFileSource"),
        TSecretStore* ASecrets = nullptr);

    QString ComponentName;
    TDialogType DialogType = stOpen;
    TFileSource Source = fsLocal;  // the source choice (open mode)
    int TargetIndex = 0;  // the target choice (save mode): 1 the sheet source
    // Whether the target choice is shown (a sheet source that saves is attached).
    bool TargetVisible = false;

    QString LocalPath;  // editFileName
    QString HttpUrl;  // edtHTTPFilePath
    QString FtpFilePath;  // edtFTPFilePath
    QStringList LocalHistory, HttpHistory, ServerHistory, LoginHistory;

    TFileProtocol FtpProtocol = TFileProtocol::fpFTP;  // list position
    QString FtpServer;
    int FtpPort = 21;
    QString FtpLogin;
    QString FtpPassword;  // in the clear, in memory only
    bool PassiveMode = true;
    int TimeoutSec = 0;

    TFileCharset Charset = fcsAuto;  // the charset choice

    bool UploadToFTP = false;
    QString UploadFTPPath;

    QString GSheetsSettings;  // the sheet source's settings text

    TSSLVersion SslVersion = TSSLVersion::Auto;
    bool ServerNameIndication = false;

    QStringList& History(TFileSourceHistory AWhich);
    const QStringList& History(TFileSourceHistory AWhich) const;

    // FilePath of the current source: local box, URL box or FTP file box
    // (empty for a sheet); save mode uses the local box.
    QString FilePath() const;
    void SetFilePath(const QString& AValue);
    // FileSource as hosts read it: in save mode fsGSheets for the second
    // target item, else fsLocal.
    TFileSource FileSource() const;

    // The record in its stored form: defaults, then the FTP values, the
    // connect time-out as seconds x 1000 (what saved configurations hold).
    TFTPClientSettings FtpSettings() const;
    // The record a transfer connects with: the same values with the connect
    // time-out in seconds, the unit the file-transfer clients read.
    TFTPClientSettings FtpConnectionSettings() const;
    void SetFtpSettings(const TFTPClientSettings& AValue);
    // The record's text form, with the password as a secret-store reference.
    // Throws ESecretError when the store refuses.
    QString FtpSettingsString() const;
    // Reads the text form; a reference or an enciphered password is put back
    // in the clear. A text that cannot be read leaves the values (logged).
    void SetFtpSettingsString(const QString& AText);
    // The named configurations' "FTPPasswordName": a reference (write also
    // takes the earlier enciphered form).
    QString FTPPassword() const;
    void SetFTPPassword(const QString& AValue);

    // Captions of the charset list in order: "Auto detect", "ANSI",
    // "UTF-7", "UTF-8", "UTF-16", and their values.
    static QStringList CharsetCaptions();
    static TFileCharset CharsetOfItem(int AIndex);
    // -1 when the value is not in the list.
    static int ItemOfCharset(TFileCharset AValue);
    QString GetCharsetAsString() const;
    // Selects the first item whose caption equals the text (any case); an
    // unknown caption leaves the charset as it is.
    void SetCharsetAsString(const QString& AText);

    // The form storage's history boxes: adds the current texts to their
    // histories (trimmed, no duplicates, at most kHistoryMax, oldest dropped).
    void AddCurrentTextsToHistories();

    // Form 1: key=value lines (replaces the frame's keys, keeps the others).
    // Throws ESecretError when a password cannot be stored.
    void SaveToStrings(QStringList& ALines) const;
    void LoadFromStrings(const QStringList& ALines);
    // Form 2: section ComponentName of an ini file. Null reads nothing.
    void SaveToIni(QSettings& AIni) const;
    void LoadFromIni(QSettings* AIni);
    // Form 3: the fixed "fs_..." keys.
    void SaveToKeyValue(TKeyValueDic& AStore) const;
    void LoadFromKeyValue(const TKeyValueDic& AStore);
    // Form 4: the window's form storage, histories as Base64 of UTF-16LE.
    // Saving adds the current texts to the histories first.
    void SaveToFormStorage(const TFileSourceFormStore& AStore);
    void RestoreFromFormStorage(const TFileSourceFormStore& AStore);

    // A web address without its password (the password stored under the
    // address), and back with it; addresses without one pass unchanged.
    QString ProtectUrl(const QString& AUrl) const;
    QString RevealUrl(const QString& AUrl) const;

    // The text of a history as the form storage keeps it.
    QString HistoryText(TFileSourceHistory AWhich) const;

private:
    TSecretStore& Secrets() const;
    QString StoredFilePath() const;
    bool StoresFtpText() const;
    QString& ComboText(TFileSourceHistory AWhich);
    void RestoreSource(
        int ASource, const QString& APath, const QString& AFtpText, bool AAlwaysSetPath);
    void RestoreSaveMode(bool AUpload, const QString& AUploadPath, int ATarget);

    TSecretStore* FSecrets;
    // The references this object stored, reused when it saves again.
    mutable QString FPasswordReference;
};

// The address with "user:password@" removed, for every text shown or logged.
QString StripUrlCredentials(const QString& AUrl);
// Every web address inside the text stripped the same way.
QString StripUrlCredentialsInText(const QString& AText);

}  // namespace tb
