/*
 * Keeps the saved configurations of one operation as key=value texts, in memory and as files in a
 * folder of the profile. The constructor reads the folder into FEntries, keyed by file name;
 * loading copies an entry into FCurrentConfig, and storing fills FCurrentConfig and writes it to
 * both places. Without a usable folder the list works in memory alone. The free functions and the
 * source settings translate typed fields to and from such lines, leaving out empty values, and
 * passwords are written as references into the secret store.
 */
#include "importexport/ImportExportConfigList.h"

#include "foundation/LogFacade.h"
#include "importexport/SavedConfigurations.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace tb {

namespace {

const QString kConfigLineBreak = QStringLiteral("\r\n");

bool IsXmlSourceFile(const QString& AName)
{
    // Judges by the part after the last dot of the name, in any letter case, so "Orders.XML"
    // counts; the file itself is not opened.
    return QFileInfo(AName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
}

bool IsSpreadsheetSourceFile(const QString& AName)
{
    const QString suffix = QFileInfo(AName).suffix().toLower();
    return suffix == QLatin1String("ods") || suffix == QLatin1String("xls")
        || suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm");
}

QString FormatSeparatorConfigText(QChar A)
{
    // A null character becomes an empty text, for which AddConfigValue writes no line;
    // LoadFormatConfig then leaves the target's separator alone.
    return A.isNull() ? QString() : QString(A);
}

}  // namespace

QString ConfigFlag(bool A)
{
    return A ? QStringLiteral("1") : QStringLiteral("0");
}

void SaveFormatConfig(TStringList& AList, const TFormatSettings& AFormat)
{
    // These calls append lines without looking for an existing key, so the list should not hold
    // the format keys yet. StoreCurrentConfig clears its list before filling for the same reason.
    AddConfigValue(AList, QStringLiteral("long_date_format"), AFormat.LongDateFormat);
    AddConfigValue(AList, QStringLiteral("short_date_format"), AFormat.ShortDateFormat);
    AddConfigValue(AList, QStringLiteral("long_time_format"), AFormat.LongTimeFormat);
    AddConfigValue(AList, QStringLiteral("short_time_format"), AFormat.ShortTimeFormat);
    AddConfigValue(AList, QStringLiteral("thousand_separator"),
        FormatSeparatorConfigText(AFormat.ThousandSeparator));
    AddConfigValue(
        AList, QStringLiteral("date_separator"), FormatSeparatorConfigText(AFormat.DateSeparator));
    AddConfigValue(
        AList, QStringLiteral("time_separator"), FormatSeparatorConfigText(AFormat.TimeSeparator));
    AddConfigValue(AList, QStringLiteral("decimal_separator"),
        FormatSeparatorConfigText(AFormat.DecimalSeparator));
}

void LoadFormatConfig(const TStringList& AList, TFormatSettings& AFormat)
{
    // A missing or empty value keeps what AFormat already holds, so the caller passes settings
    // filled with the wanted defaults. A separator takes the first character of its text: ";;"
    // gives ";".
    const auto text = [&](const char* AKey, QString& ATarget) {
        const QString value = ConfigValue(AList, QLatin1String(AKey));
        if (!value.isEmpty())
            ATarget = value;
    };
    const auto separator = [&](const char* AKey, QChar& ATarget) {
        const QString value = ConfigValue(AList, QLatin1String(AKey));
        if (!value.isEmpty())
            ATarget = value.front();
    };
    text("long_date_format", AFormat.LongDateFormat);
    text("short_date_format", AFormat.ShortDateFormat);
    text("long_time_format", AFormat.LongTimeFormat);
    text("short_time_format", AFormat.ShortTimeFormat);
    separator("thousand_separator", AFormat.ThousandSeparator);
    separator("date_separator", AFormat.DateSeparator);
    separator("time_separator", AFormat.TimeSeparator);
    separator("decimal_separator", AFormat.DecimalSeparator);
}

void TConfigPassword::Save(TStringList& AList, const QString& AKey, TSecretStore* ASecrets)
{
    // The old reference is handed to the store with the password, and what comes back replaces it.
    // A password without a store writes no line, so clear text does not reach the list.
    if (!Password.isEmpty() && ASecrets != nullptr) {
        Reference = ASecrets->store(Reference, Password);
        Unread = false;
        AddConfigValue(AList, AKey, Reference);
    } else if (Password.isEmpty() && Unread) {
        // The password could not be read at loading and none was typed since, so the old reference
        // is written again; otherwise saving the other settings would lose the link to the stored
        // secret. An empty password that is not Unread writes no line, which is how a password is
        // removed.
        AddConfigValue(AList, AKey, Reference);
    }
}

void TConfigPassword::Load(const TStringList& AList, const QString& AKey, TSecretStore* ASecrets)
{
    const QString stored = ConfigValue(AList, AKey);
    // Resets the three fields first, so nothing of an earlier load stays when the key is missing.
    Password.clear();
    Reference.clear();
    Unread = false;
    if (TSecretStore::isReference(stored)) {
        Reference = stored;
        // Set before the fetch, so that a missing store or an exception leaves it true and a later
        // Save can write the reference back. Only a completed fetch clears it.
        Unread = true;
        if (ASecrets != nullptr) {
            try {
                Password = ASecrets->fetch(stored);
                Unread = false;
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TConfigPassword.Load: ") + AKey);
            }
        }
    } else {
        // A clear text of an older file, or a value protected on another
        // system, which is used as it stands.
        Password = stored;
    }
}

// The lists are not case-sensitive: a key matches in any letter case.
QString ConfigValue(const TStringList& AList, const QString& AKey)
{
    return AList.Values(AKey);
}

void AddConfigValue(TStringList& AList, const QString& AKey, const QString& AValue)
{
    // An empty value leaves no line at all; the loaders read a missing key as empty or as their
    // default.
    if (!AValue.isEmpty())
        AList.Add(AKey + QLatin1Char('=') + AValue);
}

void SetConfigValue(TStringList& AList, const QString& AKey, const QString& AValue)
{
    AList.SetValues(AKey, AValue);
}

int ConfigInt(const TStringList& AList, const QString& AKey, int ADefault)
{
    bool ok = false;
    // ADefault stands in for a missing key, for text that is no number and for a number outside
    // the int range; a stored "0" is a number and is returned as 0.
    const int value = ConfigValue(AList, AKey).trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

bool ConfigBool(const TStringList& AList, const QString& AKey, bool ADefault)
{
    const QString value = ConfigValue(AList, AKey).trimmed();
    if (value.isEmpty())
        return ADefault;
    // Both forms of true occur in the lists: ConfigFlag writes "1", while https_use_sni is saved
    // as "-1". ADefault applies to a blank value only, so other texts, such as "true" or "2", read
    // as false.
    return value == QLatin1String("1") || value == QLatin1String("-1");
}

// --- TImportExportConfigList ---------------------------------------------------------

TImportExportConfigList::TImportExportConfigList(const QString& AName, const QString& AExtension,
    const QString& AConfigDir, TConfigItem* AProfile)
    : FOperationName(AName), FConfigDir(AConfigDir), FExtension(AExtension), FProfile(AProfile)
{
    // An empty path also covers a missing profile, which is why profile is used below without a
    // null test.
    const QString folder = GetConfigListPath();
    if (folder.isEmpty())
        return;
    TConfigItem* profile = Profile();
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("*")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& file : files) {
        QStringList lines;
        profile->LoadFile(RelativePath(file), lines);
        const QString text = lines.join(kConfigLineBreak);
        // A blank file gets no entry, so HasConfig answers false for it and LoadConfig falls back
        // to the default.
        if (!text.trimmed().isEmpty())
            FEntries.insert(file, text);
    }
    FCurrentConfig.Clear();
}

TConfigItem* TImportExportConfigList::Profile() const
{
    // A profile given to the constructor wins; otherwise the current one is asked for at each call
    // and not kept. The result can be null, so callers test it or the path first.
    if (FProfile != nullptr)
        return FProfile;
    return ManagerSettings().CurrentConfigItem();
}

QString TImportExportConfigList::EntryName(const QString& AConfigName) const
{
    // With extension "cfg" the name "weekly" becomes "weekly.cfg", which is both the key in
    // FEntries and the file name.
    return AConfigName + QLatin1Char('.') + FExtension;
}

QString TImportExportConfigList::RelativePath(const QString& AEntryName) const
{
    return FConfigDir + QLatin1Char('/') + FOperationName + QLatin1Char('/') + AEntryName;
}

QString TImportExportConfigList::GetConfigListPath() const
{
    TConfigItem* profile = Profile();
    // Both names become parts of a path, so they have to pass the name check first. The empty
    // result means that there is no place on disk, and callers then skip the file work.
    if (profile == nullptr || !IsValidConfigName(FOperationName) || !IsValidConfigName(FConfigDir))
        return {};
    const QString folder = profile->GetFileDirectory();
    if (folder.isEmpty())
        return {};
    // The profile folder is joined without a slash and so has to end with one. absolutePath drops
    // the slash at the end, hence the one added after it.
    return QDir(folder + FConfigDir + QLatin1Char('/') + FOperationName).absolutePath()
        + QLatin1Char('/');
}

bool TImportExportConfigList::LoadConfig(const QString& AConfigName)
{
    const auto it = FEntries.constFind(EntryName(AConfigName));
    if (it == FEntries.constEnd()) {
        // The default is loaded as a fallback, yet the result stays false because the requested
        // name was not found. When there is no default either, FCurrentConfig keeps its earlier
        // content.
        LoadDefaultConfig();
        return false;
    }
    FCurrentConfig.SetText(*it);
    return true;
}

bool TImportExportConfigList::LoadDefaultConfig()
{
    const auto it = FEntries.constFind(DefaultName());
    if (it == FEntries.constEnd())
        return false;
    FCurrentConfig.SetText(*it);
    return true;
}

void TImportExportConfigList::WriteEntry(const QString& AEntryName)
{
    QStringList lines = FCurrentConfig.ToStringList();
    // Memory is updated before the file, and also when there is no folder to write to. If SaveFile
    // throws, the new entry is already in FEntries; StoreCurrentConfig then removes it for a named
    // configuration.
    FEntries.insert(AEntryName, lines.join(kConfigLineBreak));
    TConfigItem* profile = Profile();
    if (profile != nullptr && !GetConfigListPath().isEmpty())
        profile->SaveFile(RelativePath(AEntryName), lines);
}

bool TImportExportConfigList::SaveConfig(const QString& AConfigName)
{
    // The name becomes a file name, so a bad one is logged and refused before anything is written
    // to memory or disk.
    if (!IsValidConfigName(AConfigName)) {
        LogStr(QStringLiteral("The configuration name \"%1\" cannot name a file").arg(AConfigName),
            QStringLiteral("TImportExportConfigList.SaveConfig"));
        return false;
    }
    WriteEntry(EntryName(AConfigName));
    return true;
}

void TImportExportConfigList::SaveDefaultConfig()
{
    WriteEntry(DefaultName());
}

bool TImportExportConfigList::StoreCurrentConfig(const QString& AConfigName,
    const std::function<void(TStringList&)>& AFill, const QString& AContext)
{
    try {
        // AFill appends lines, so leftovers of the configuration loaded before would otherwise be
        // saved along with the new values.
        FCurrentConfig.Clear();
        AFill(FCurrentConfig);
        // A blank name means the default configuration, which needs no name check.
        if (AConfigName.trimmed().isEmpty()) {
            SaveDefaultConfig();
            return true;
        }
        if (SaveConfig(AConfigName))
            return true;
        // SaveConfig refuses only an invalid name, so this call touches no file and just drops a
        // possible entry in memory.
        DeleteConfig(AConfigName);
        return false;
    } catch (const std::exception& e) {
        LogException(e, AContext);
        // A failed store leaves no configuration of that name, neither a partly written one nor an
        // earlier one. The default entry is not deleted here.
        if (!AConfigName.trimmed().isEmpty())
            DeleteConfig(AConfigName);
        return false;
    }
}

void TImportExportConfigList::DeleteConfig(const QString& AConfigName)
{
    const QString entry = EntryName(AConfigName);
    // The check keeps a name that cannot be a file name away from RemoveFile. The entry in memory
    // goes in either case, but after the file, so an exception from RemoveFile leaves it in place.
    if (IsValidConfigName(AConfigName)) {
        TConfigItem* profile = Profile();
        if (profile != nullptr && !GetConfigListPath().isEmpty())
            profile->RemoveFile(RelativePath(entry));
    }
    FEntries.remove(entry);
}

bool TImportExportConfigList::HasConfig(const QString& AConfigName) const
{
    // Asks the entries in memory; a file added to the folder after construction is not seen.
    return FEntries.contains(EntryName(AConfigName));
}

QString TImportExportConfigList::GetConfigNames() const
{
    QStringList names;
    for (auto it = FEntries.constBegin(); it != FEntries.constEnd(); ++it)
        if (!IsDefault(it.key()))
            names.append(GetConfigName(it.key()));
    return names.join(kConfigLineBreak);
}

QString TImportExportConfigList::GetConfigName(const QString& AEntryName)
{
    // Cuts at the last dot, so dots inside a configuration name survive: "a.b.cfg" gives "a.b".
    // This reverses EntryName.
    const qsizetype dot = AEntryName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? AEntryName : AEntryName.left(dot);
}

// --- TImportSourceConfig -------------------------------------------------------------

void TImportSourceConfig::Save(TStringList& AList, TSecretStore* ASecrets)
{
    AddConfigValue(AList, QStringLiteral("import_source"), QString::number(int(ImportSource)));
    AddConfigValue(AList, QStringLiteral("source_file_name"), SourceFileName);
    AddConfigValue(
        AList, QStringLiteral("source_file_charset"), QString::number(SourceFileCharset));
    // The XML and spreadsheet settings are stored only for a local file with a matching suffix.
    // For other sources the key is absent, and Load then gives an empty text.
    const bool local = ImportSource == sharedimport::fsLocal;
    if (local && IsXmlSourceFile(SourceFileName))
        AddConfigValue(AList, QStringLiteral("xml_settings"), XmlSettings);
    if (local && IsSpreadsheetSourceFile(SourceFileName))
        AddConfigValue(AList, QStringLiteral("spreadsheet_settings"), SpreadsheetSettings);
    AddConfigValue(AList, QStringLiteral("delimiter"), Delimiter);
    AddConfigValue(AList, QStringLiteral("use_quote"), ConfigFlag(UseQuote));
    AddConfigValue(AList, QStringLiteral("quote"), Quote);
    AddConfigValue(AList, QStringLiteral("names_in_first_row"), ConfigFlag(NamesInFirstRow));
    AddConfigValue(AList, QStringLiteral("g_sheet_settings"), GSheetSettings);
    AddConfigValue(AList, QStringLiteral("https_use_sni"),
        HttpsUseSni ? QStringLiteral("-1") : QStringLiteral("0"));
    AddConfigValue(AList, QStringLiteral("https_ssl_version"), QString::number(HttpsSslVersion));
    AddConfigValue(AList, QStringLiteral("makesnapshots"), ConfigFlag(MakeSnapshots));
    AddConfigValue(AList, QStringLiteral("ftp_file_path"), FtpFilePath);
    AddConfigValue(AList, QStringLiteral("ftp_protocol"), QString::number(FtpProtocol));
    AddConfigValue(AList, QStringLiteral("ftp_server_address"), FtpServerAddress);
    AddConfigValue(AList, QStringLiteral("ftp_port"), QString::number(FtpPort));
    AddConfigValue(AList, QStringLiteral("ftp_login"), FtpLogin);
    // The initializer is positional: password, reference, unread flag. Save may change the last
    // two, so they are copied back below; without that, the next save would pass an outdated
    // reference to the store.
    TConfigPassword password{FtpPassword, FtpPasswordReference, FtpPasswordUnread};
    password.Save(AList, QStringLiteral("ftp_password"), ASecrets);
    FtpPasswordReference = password.Reference;
    FtpPasswordUnread = password.Unread;
    AddConfigValue(AList, QStringLiteral("ftp_use_passive_mode"), ConfigFlag(FtpUsePassiveMode));
    AddConfigValue(AList, QStringLiteral("ftp_timeout"), QString::number(FtpTimeout));
}

void TImportSourceConfig::Load(const TStringList& AList, TSecretStore* ASecrets)
{
    // The number is checked before the cast so that ImportSource holds a known kind; a stored "99"
    // falls back to fsLocal.
    const int source = ConfigInt(AList, QStringLiteral("import_source"), 0);
    ImportSource = source >= sharedimport::fsLocal && source <= sharedimport::fsGSheets
        ? sharedimport::TFileSource(source)
        : sharedimport::fsLocal;
    // Unlike LoadFormatConfig, this overwrites the field even when the key is missing, and so do
    // the assignments below; no value of an earlier load remains.
    SourceFileName = ConfigValue(AList, QStringLiteral("source_file_name"));
    SourceFileCharset = ConfigInt(AList, QStringLiteral("source_file_charset"), 0);
    XmlSettings = ConfigValue(AList, QStringLiteral("xml_settings"));
    SpreadsheetSettings = ConfigValue(AList, QStringLiteral("spreadsheet_settings"));
    Delimiter = ConfigValue(AList, QStringLiteral("delimiter"));
    UseQuote = ConfigBool(AList, QStringLiteral("use_quote"));
    Quote = ConfigValue(AList, QStringLiteral("quote"));
    NamesInFirstRow = ConfigBool(AList, QStringLiteral("names_in_first_row"));
    GSheetSettings = ConfigValue(AList, QStringLiteral("g_sheet_settings"));
    HttpsUseSni = ConfigBool(AList, QStringLiteral("https_use_sni"));
    HttpsSslVersion = ConfigInt(AList, QStringLiteral("https_ssl_version"), 0);
    MakeSnapshots = ConfigBool(AList, QStringLiteral("makesnapshots"));
    FtpFilePath = ConfigValue(AList, QStringLiteral("ftp_file_path"));
    FtpProtocol = ConfigInt(AList, QStringLiteral("ftp_protocol"), 0);
    FtpServerAddress = ConfigValue(AList, QStringLiteral("ftp_server_address"));
    // The port of the protocol, not the FTP data port, when the key is missing.
    constexpr int kSftp = 1;
    // Needs FtpProtocol, so the protocol has to be read first. With ftp_protocol=1 and no ftp_port
    // the result is 22, with ftp_protocol=0 it is 21; a stored port, even "0", is taken as it is.
    FtpPort = ConfigInt(AList, QStringLiteral("ftp_port"), FtpProtocol == kSftp ? 22 : 21);
    FtpLogin = ConfigValue(AList, QStringLiteral("ftp_login"));
    TConfigPassword password;
    // If the secret cannot be fetched, the password stays empty while the reference and the unread
    // flag are set. Both are copied below so that Save can write the same reference again.
    password.Load(AList, QStringLiteral("ftp_password"), ASecrets);
    FtpPassword = password.Password;
    FtpPasswordReference = password.Reference;
    FtpPasswordUnread = password.Unread;
    FtpUsePassiveMode = ConfigBool(AList, QStringLiteral("ftp_use_passive_mode"));
    FtpTimeout = ConfigInt(AList, QStringLiteral("ftp_timeout"), 0);
}

}  // namespace tb
