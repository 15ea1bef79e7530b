#pragma once
// The named configurations of one import, export or bulk-change operation
// of one entity, as files of the current connection profile:
// <profile folder>/<Import|Export|MassChanger>/<operation>/<name>.<icf|ecf|mcf>,
// and "Default" (no extension) for the settings of the last run. A file is
// one "key=value" line per key (the key ends at the first "="; keys match in
// any letter case, the first line wins; an empty value is not written), in
// UTF-8 with byte-order mark and CR LF. Also the key set of an import
// configuration's source and the configuration-text helpers the engine's
// classes write their keys with.
// Thread: main thread (the settings store's files).

#include "foundation/FormatSettings.h"
#include "foundation/StringList.h"
#include "importexport/SharedImportTypes.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

class TConfigItem;
class TSecretStore;

// The value of the first line whose key is AKey (any letter case); empty
// when none.
QString ConfigValue(const TStringList& AList, const QString& AKey);
// Appends "AKey=AValue" unless the value is empty.
void AddConfigValue(TStringList& AList, const QString& AKey, const QString& AValue);
// Replaces the value of the first line of that key, or appends it; an empty
// value removes the line.
void SetConfigValue(TStringList& AList, const QString& AKey, const QString& AValue);
// The integer of the key's value; ADefault when missing or not a number.
int ConfigInt(const TStringList& AList, const QString& AKey, int ADefault);
// "1" (or "-1") is true; missing or anything else gives ADefault for a
// missing key and false otherwise.
bool ConfigBool(const TStringList& AList, const QString& AKey, bool ADefault = false);
// "1" or "0".
QString ConfigFlag(bool A);

// The eight format keys (long_date_format, short_date_format,
// long_time_format, short_time_format, thousand_separator, date_separator,
// time_separator, decimal_separator) in that order; a null separator is
// not written.
void SaveFormatConfig(TStringList& AList, const TFormatSettings& AFormat);
// Each non-empty key overrides its member of AFormat (a separator takes the
// value's first character); a missing key leaves the member as it is.
void LoadFormatConfig(const TStringList& AList, TFormatSettings& AFormat);

// A password key of a configuration: the file keeps a reference into the
// secret store, never the clear text.
struct TConfigPassword {
    // In clear while in memory.
    QString Password;
    // The reference it was read from or last stored under; the next save
    // reuses it.
    QString Reference;
    // The secret store did not give the password at Load: with Password
    // still empty, Save writes the reference back unchanged, so a keyring
    // that does not answer for once costs no stored password.
    bool Unread = false;

    // Stores the password in ASecrets (when given; else the key is left
    // out) and writes its reference under AKey. Throws ESecretError when
    // the store refuses.
    void Save(TStringList& AList, const QString& AKey, TSecretStore* ASecrets);
    // A reference is read from ASecrets (a secret that cannot be read is
    // logged and left empty); a clear or foreign value of an older file is
    // used unchanged.
    void Load(const TStringList& AList, const QString& AKey, TSecretStore* ASecrets);
};

class TImportExportConfigList {
public:
    static QString DefaultName() { return QStringLiteral("Default"); }

    // Reads every file of the operation's folder of the profile (AProfile,
    // else the current one) into memory; blank files are not listed.
    TImportExportConfigList(const QString& AName, const QString& AExtension,
        const QString& AConfigDir, TConfigItem* AProfile = nullptr);

    const QString& OperationName() const { return FOperationName; }
    const QString& ConfigDir() const { return FConfigDir; }
    const QString& Extension() const { return FExtension; }
    TStringList& CurrentConfig() { return FCurrentConfig; }
    const TStringList& CurrentConfig() const { return FCurrentConfig; }

    // The entry of that name and the extension becomes the current list
    // (true); otherwise LoadDefaultConfig and false.
    bool LoadConfig(const QString& AConfigName);
    // "Default" becomes the current list when it exists.
    bool LoadDefaultConfig();
    // Stores the current list under "<name>.<extension>" and writes its file.
    // False (nothing stored) when the name cannot be a file name.
    bool SaveConfig(const QString& AConfigName);
    void SaveDefaultConfig();
    // The current list filled by AFill stored under the name, or as "Default"
    // for an empty name. A name whose entry could not be stored, or whose
    // filling or storing threw (logged under AContext), is removed again, so
    // no half-written configuration stays listed. False when it failed.
    bool StoreCurrentConfig(const QString& AConfigName,
        const std::function<void(TStringList&)>& AFill, const QString& AContext);
    void DeleteConfig(const QString& AConfigName);
    bool HasConfig(const QString& AConfigName) const;
    // The display names of every entry except "Default", CR LF between.
    QString GetConfigNames() const;
    // The operation's folder, absolute, with a trailing "/"; empty without
    // a profile folder.
    QString GetConfigListPath() const;
    // The entry name without its last extension.
    static QString GetConfigName(const QString& AEntryName);
    static bool IsDefault(const QString& AEntryName) { return AEntryName == DefaultName(); }
    // Entry names in the list's order.
    QStringList EntryNames() const { return FEntries.keys(); }
    // The whole text of an entry; empty when none.
    QString EntryText(const QString& AEntryName) const { return FEntries.value(AEntryName); }

private:
    QString EntryName(const QString& AConfigName) const;
    QString RelativePath(const QString& AEntryName) const;
    void WriteEntry(const QString& AEntryName);
    TConfigItem* Profile() const;

    QString FOperationName;
    QString FConfigDir;
    QString FExtension;
    TConfigItem* FProfile;
    TStringList FCurrentConfig;
    QMap<QString, QString> FEntries;
};

// What the configuration frames need of a job that keeps configurations.
class IConfigListUser {
public:
    virtual ~IConfigListUser() = default;
    virtual TImportExportConfigList& GetConfigList() = 0;
    virtual bool LoadConfig(const QString& AName, bool AFromFile) = 0;
    virtual bool SaveConfig(const QString& AName) = 0;
    virtual QString GetOperationName() const = 0;
    virtual QString GetCurrentConfig() const = 0;
};

// The source keys of an import configuration, from import_source to
// ftp_timeout, in the order they are written.
struct TImportSourceConfig {
    sharedimport::TFileSource ImportSource = sharedimport::fsLocal;
    QString SourceFileName;
    int SourceFileCharset = 0;  // TFileCharset
    QString XmlSettings;  // written only for a local XML file
    QString SpreadsheetSettings;  // written only for a local ODS, XLS, XLSX or XLSM file
    QString Delimiter;
    bool UseQuote = false;
    QString Quote;
    bool NamesInFirstRow = false;
    QString GSheetSettings;
    bool HttpsUseSni = false;  // written as "-1" / "0"
    int HttpsSslVersion = 0;  // TSSLVersion
    bool MakeSnapshots = false;
    QString FtpFilePath;
    int FtpProtocol = 0;  // TFileProtocol
    QString FtpServerAddress;
    // A configuration without the key: 21, or 22 for SFTP.
    int FtpPort = 21;
    QString FtpLogin;
    // In clear while in memory; the file keeps a reference into the secret
    // store (a clear or foreign value of an older file is read unchanged).
    QString FtpPassword;
    bool FtpUsePassiveMode = false;
    int FtpTimeout = 0;

    // The reference the password was read from or last stored under; the
    // next save reuses it.
    QString FtpPasswordReference;
    // The secret store did not give the password at Load: with FtpPassword
    // still empty, Save writes the reference back unchanged, so a keyring
    // that does not answer for once costs no stored password.
    bool FtpPasswordUnread = false;

    // Appends the keys. The password goes into ASecrets (when given; else
    // it is left out) and its reference into the list. Throws ESecretError
    // when the store refuses.
    void Save(TStringList& AList, TSecretStore* ASecrets);
    // Reads the keys with their defaults. A reference is read from ASecrets
    // (a secret that cannot be read is logged and left empty).
    void Load(const TStringList& AList, TSecretStore* ASecrets);
};

}  // namespace tb
