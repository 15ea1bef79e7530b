/*
 * Holds one choice of where a file is read from or written to (a local path, a web address, an FTP
 * server or Google Sheets) and moves it to and from name=value lines, QSettings, a key-value
 * dictionary and a form store. The first three loaders share RestoreSource and then
 * RestoreSaveMode, in that order, because the second overrides what the first set in save mode;
 * the form store has its own loader, with a combo history beside each combo text. FTP passwords
 * and passwords inside web addresses go to the secret store while a save runs, so even the const
 * save methods write there. An FTP password leaves a reference in the saved text, whereas an
 * address leaves none, since its reference is worked out again from the address itself.
 */
#include "sources/FileSourceSettings.h"

#include "foundation/Base64.h"
#include "foundation/KeyValueDictionary.h"
#include "foundation/LogFacade.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "platform/botan/Ciphers.h"
#include "settings/FileTransferSettings.h"
#include "settings/IniFile.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"
#include "sources/FileSourceTexts.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>

#include <algorithm>

namespace tb {

namespace {

// Must equal the field name that FTPClientSettingsToString writes: FtpSettingsString finds the
// password line by it, and a line under another name would be passed on with its value as it is.
const QString kFtpPasswordField = QStringLiteral("FTPUserPassword");

// "scheme://" then the user information up to its "@".
const QRegularExpression& urlUserInfoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)([^/\\s?#]*)@"));
    return pattern;
}

QString sourceBoolText(bool AValue)
{
    return AValue ? QStringLiteral("1") : QStringLiteral("0");
}

// The value of "name=value" lines; absent: a null text.
QString lineValue(const QStringList& ALines, const QString& AName)
{
    // The "=" belongs to the prefix so that a name is not mistaken for a longer one that starts
    // with it. The match is case-sensitive, and the first fitting line wins.
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : ALines)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

// Tells an absent line from an empty one, which lineValue followed by toInt() cannot: both would
// give 0, and 0 is a valid source number.
bool hasLine(const QStringList& ALines, const QString& AName)
{
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : ALines)
        if (line.startsWith(prefix))
            return true;
    return false;
}

// Replaces the first line of that name in place, or appends one, so lines of other components in
// the same list stay untouched and saving twice does not pile up duplicates.
void setLine(QStringList& ALines, const QString& AName, const QString& AValue)
{
    const QString prefix = AName + QLatin1Char('=');
    for (QString& line : ALines)
        if (line.startsWith(prefix)) {
            line = prefix + AValue;
            return;
        }
    ALines.append(prefix + AValue);
}

// Base64 turns the multi-line list into a single value without line breaks; historyOf is the
// reverse.
QString historyText(const QStringList& AHistory)
{
    TStringList list(AHistory);
    return UnicodeToBase64(list.Text());
}

QStringList historyOf(const QString& ABase64)
{
    TStringList list;
    list.SetText(Base64ToUnicode(ABase64));
    return list.ToStringList();
}

// The password text of a stored place: a reference of the store, or the
// earlier enciphered form.
QString revealPassword(TSecretStore& ASecrets, const QString& AStored)
{
    // Both fetch and DecryptStr run without a catch here, so a failure reaches the caller; the two
    // callers handle it differently.
    if (AStored.isEmpty())
        return {};
    if (TSecretStore::isReference(AStored))
        return ASecrets.fetch(AStored);
    return DecryptStr(AStored);
}

}  // namespace

TFileSourceSettings::TFileSourceSettings(QString AComponentName, TSecretStore* ASecrets)
    : ComponentName(std::move(AComponentName)), FSecrets(ASecrets)
{
}

TSecretStore& TFileSourceSettings::Secrets() const
{
    // With no store handed to the constructor, the manager's store is looked up at each call
    // rather than remembered.
    return FSecrets != nullptr ? *FSecrets : ManagerSettings().SecretStore();
}

QStringList& TFileSourceSettings::History(TFileSourceHistory AWhich)
{
    switch (AWhich) {
    case TFileSourceHistory::FileName:
        return LocalHistory;
    case TFileSourceHistory::HttpFilePath:
        return HttpHistory;
    case TFileSourceHistory::FtpServerAddress:
        return ServerHistory;
    case TFileSourceHistory::FtpLogin:
        // The login case leaves the switch and shares the final return, which gives the compiler a
        // result on every path.
        break;
    }
    return LoginHistory;
}

const QStringList& TFileSourceSettings::History(TFileSourceHistory AWhich) const
{
    // The cast is harmless because the other overload only picks a member and changes nothing.
    return const_cast<TFileSourceSettings*>(this)->History(AWhich);
}

// In save mode the path is the local one whatever Source says. Google Sheets has no path in open
// mode, so the result is empty.
QString TFileSourceSettings::FilePath() const
{
    if (DialogType == stSave)
        return LocalPath;
    switch (Source) {
    case fsLocal:
        return LocalPath;
    case fsHttp:
        return HttpUrl;
    case fsFtp:
        return FtpFilePath;
    case fsGSheets:
        break;
    }
    return {};
}

// Writes to the member that FilePath would read, so DialogType and Source must already have their
// final values. With Google Sheets as the source the value is dropped.
void TFileSourceSettings::SetFilePath(const QString& AValue)
{
    if (DialogType == stSave) {
        LocalPath = AValue;
        return;
    }
    switch (Source) {
    case fsLocal:
        LocalPath = AValue;
        break;
    case fsHttp:
        HttpUrl = AValue;
        break;
    case fsFtp:
        FtpFilePath = AValue;
        break;
    case fsGSheets:
        break;
    }
}

// In save mode the answer comes from TargetIndex instead of Source: 1 means Google Sheets,
// anything else a local file. HTTP and FTP are therefore possible results in open mode only.
TFileSource TFileSourceSettings::FileSource() const
{
    if (DialogType == stSave)
        return TargetIndex == 1 ? fsGSheets : fsLocal;
    return Source;
}

TFTPClientSettings TFileSourceSettings::FtpSettings() const
{
    TFTPClientSettings settings;
    // Cleared first because only some of the fields are assigned below; the rest keep what the
    // clear left in them.
    ClearFTPClientSettings(settings);
    settings.FileProtocol = FtpProtocol;
    settings.Server = FtpServer;
    settings.Port = FtpPort;
    settings.Username = FtpLogin;
    settings.Password = FtpPassword;
    settings.PassiveMode = PassiveMode;
    // TimeoutSec counts seconds while this form carries thousandths: 30 becomes 30000, and
    // SetFtpSettings divides it back.
    settings.ConnectTimeout = TimeoutSec * 1000;
    return settings;
}

// The same settings with the timeout left in seconds. Do not feed the result to SetFtpSettings: a
// timeout of 30 would be divided by 1000 and end as 0.
TFTPClientSettings TFileSourceSettings::FtpConnectionSettings() const
{
    TFTPClientSettings settings = FtpSettings();
    settings.ConnectTimeout = TimeoutSec;
    return settings;
}

void TFileSourceSettings::SetFtpSettings(const TFTPClientSettings& AValue)
{
    FtpProtocol = AValue.FileProtocol;
    FtpServer = AValue.Server;
    FtpPort = AValue.Port;
    FtpLogin = AValue.Username;
    FtpPassword = AValue.Password;
    PassiveMode = AValue.PassiveMode;
    // Integer division drops the fraction: 1500 gives 1, and anything below 1000 gives 0.
    TimeoutSec = AValue.ConnectTimeout / 1000;
}

QString TFileSourceSettings::FtpSettingsString() const
{
    // The text is Base64 over name=value lines, so it has to be decoded before the password line
    // can be swapped for the reference from FTPPassword(), and encoded again afterwards. That call
    // also writes the password to the secret store.
    const QString text = FTPClientSettingsToString(FtpSettings());
    QStringList lines = TTbIniFile::SplitLines(Base64ToUnicode(text));
    for (QString& line : lines)
        if (line.startsWith(kFtpPasswordField + QLatin1Char('=')))
            line = kFtpPasswordField + QLatin1Char('=') + FTPPassword();
    QString joined;
    for (const QString& line : std::as_const(lines))
        if (!line.isEmpty())
            joined += line + QStringLiteral("\r\n");
    return UnicodeToBase64(joined);
}

void TFileSourceSettings::SetFtpSettingsString(const QString& AText)
{
    try {
        QStringList lines = TTbIniFile::SplitLines(Base64ToUnicode(AText));
        QString password;
        // The password line is taken out before parsing, so that the parser does not take a
        // reference for the password itself. Clearing it is enough, because the joining loop below
        // skips empty lines. A text without such a line leaves the password empty.
        for (QString& line : lines)
            if (line.startsWith(kFtpPasswordField + QLatin1Char('='))) {
                const QString stored = line.mid(kFtpPasswordField.size() + 1);
                password = revealPassword(Secrets(), stored);
                if (TSecretStore::isReference(stored))
                    FPasswordReference = stored;  // the next save keeps the same entry
                line.clear();
            }
        QString joined;
        for (const QString& line : std::as_const(lines))
            if (!line.isEmpty())
                joined += line + QStringLiteral("\r\n");
        TFTPClientSettings settings;
        FTPClientSettingsFromString(UnicodeToBase64(joined), settings);
        settings.Password = password;
        // Comes last on purpose: if decoding, fetching or parsing throws, the connection fields
        // keep their former values and the error is only logged.
        SetFtpSettings(settings);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFileSource.SetFtpSettingsString"));
    }
}

// Returns the reference to be saved, not the password. An empty password returns early, so it
// neither creates a store entry nor touches the existing one.
QString TFileSourceSettings::FTPPassword() const
{
    if (FtpPassword.isEmpty())
        return {};
    // One reference per settings object: saving again replaces its secret.
    FPasswordReference = Secrets().store(FPasswordReference, FtpPassword);
    return FPasswordReference;
}

void TFileSourceSettings::SetFTPPassword(const QString& AValue)
{
    try {
        // The reference is remembered before the fetch, so it survives a store that cannot
        // deliver; a password entered later is then saved under the same entry. The password
        // itself is cleared on failure, so the former one is not used with it.
        if (TSecretStore::isReference(AValue))
            FPasswordReference = AValue;
        FtpPassword = revealPassword(Secrets(), AValue);
    } catch (const std::exception& e) {
        FtpPassword.clear();
        LogException(e, QStringLiteral("TFrameSelectFileSource.SetFTPPassword"));
    }
}

// The order must match the values in CharsetOfItem, since the index links the two lists, and the
// count of five is repeated in the loops and bounds there. The captions are also what gets saved
// as the charset.
QStringList TFileSourceSettings::CharsetCaptions()
{
    return {FileSourceText(QStringLiteral("frameAutoDetect")), QStringLiteral("ANSI"),
        QStringLiteral("UTF-7"), QStringLiteral("UTF-8"), QStringLiteral("UTF-16")};
}

TFileCharset TFileSourceSettings::CharsetOfItem(int AIndex)
{
    static const TFileCharset values[] = {fcsAuto, fcsAnsi, fcsUtf7, fcsUtf8, fcsUnicode};
    // An index out of range, such as the -1 of an empty selection, counts as automatic detection.
    return AIndex >= 0 && AIndex < 5 ? values[AIndex] : fcsAuto;
}

int TFileSourceSettings::ItemOfCharset(TFileCharset AValue)
{
    for (int i = 0; i < 5; ++i)
        if (CharsetOfItem(i) == AValue)
            return i;
    return -1;
}

QString TFileSourceSettings::GetCharsetAsString() const
{
    const int item = ItemOfCharset(Charset);
    // A charset without an item is shown as item 0, automatic detection.
    return CharsetCaptions().value(item < 0 ? 0 : item);
}

void TFileSourceSettings::SetCharsetAsString(const QString& AText)
{
    const QStringList captions = CharsetCaptions();
    // Case is ignored. A text that equals no caption, an empty one included, leaves Charset as it
    // was.
    for (int i = 0; i < captions.size(); ++i)
        if (captions[i].compare(AText, Qt::CaseInsensitive) == 0) {
            Charset = CharsetOfItem(i);
            return;
        }
}

void TFileSourceSettings::AddCurrentTextsToHistories()
{
    // AddToHistoryList works on a TStringList, so each history is copied into one and back. All
    // four texts are added, whichever source is selected.
    const auto add = [](QStringList& AHistory, const QString& AText) {
        TStringList list(AHistory);
        AddToHistoryList(list, AText, kHistoryMax);
        AHistory = list.ToStringList();
    };
    add(LocalHistory, LocalPath);
    add(HttpHistory, HttpUrl);
    add(ServerHistory, FtpServer);
    add(LoginHistory, FtpLogin);
}

// Only a web address needs its password taken out, and that password is put in the secret store on
// the way. RestoreSource puts it back with RevealUrl.
QString TFileSourceSettings::StoredFilePath() const
{
    return FileSource() == fsHttp ? ProtectUrl(FilePath()) : FilePath();
}

// Save mode keeps the FTP settings whatever the source, because the saved file may also be
// uploaded. Elsewhere an empty text is written, which RestoreSource ignores when loading.
bool TFileSourceSettings::StoresFtpText() const
{
    return DialogType == stSave || Source == fsFtp;
}

void TFileSourceSettings::SaveToStrings(QStringList& ALines) const
{
    // The component name prefixes each key, so several settings objects can share one list.
    const QString f = ComponentName + QLatin1Char('_');
    setLine(ALines, f + QStringLiteral("FilePath"), StoredFilePath());
    setLine(ALines, f + QStringLiteral("FileSource"), QString::number(int(FileSource())));
    setLine(ALines, f + QStringLiteral("FtpSettings"),
        StoresFtpText() ? FtpSettingsString() : QString());
    setLine(ALines, f + QStringLiteral("CharsetAsString"), GetCharsetAsString());
    setLine(ALines, f + QStringLiteral("UploadToFTP"), sourceBoolText(UploadToFTP));
    setLine(ALines, f + QStringLiteral("UploadFTPPath"), UploadFTPPath);
    setLine(ALines, f + QStringLiteral("ChoiceTargetCB_ItemIndex"), QString::number(TargetIndex));
    setLine(ALines, f + QStringLiteral("GSheets"), GSheetsSettings);
}

void TFileSourceSettings::RestoreSource(
    int ASource, const QString& APath, const QString& AFtpText, bool AAlwaysSetPath)
{
    // A negative number means that no source was saved; source, path and FTP settings then stay as
    // they are. Larger numbers are clamped to the four known sources, so 7 becomes 3.
    if (ASource >= 0) {
        Source = TFileSource(std::clamp(ASource, 0, 3));
        // Source is set first because SetFilePath and StoresFtpText choose by it. A blank path
        // keeps the current one unless the caller asks for it to be set. In save mode the path is
        // a local file, so no password is looked up for it.
        if (AAlwaysSetPath || !APath.trimmed().isEmpty())
            SetFilePath(Source == fsHttp && DialogType == stOpen ? RevealUrl(APath) : APath);
        if (StoresFtpText() && !AFtpText.trimmed().isEmpty())
            SetFtpSettingsString(AFtpText);
    }
}

// Has to run after RestoreSource and the charset, because save mode forces a local source and
// UTF-8 over whatever they loaded. The upload fields are taken in save mode only.
void TFileSourceSettings::RestoreSaveMode(bool AUpload, const QString& AUploadPath, int ATarget)
{
    if (DialogType == stSave) {
        Source = fsLocal;
        Charset = fcsUtf8;
        UploadToFTP = AUpload;
        UploadFTPPath = AUploadPath;
    }
    // A component without a visible target choice keeps its TargetIndex, whatever was stored.
    if (TargetVisible)
        TargetIndex = ATarget < 0 ? 0 : ATarget;
}

void TFileSourceSettings::LoadFromStrings(const QStringList& ALines)
{
    const QString f = ComponentName + QLatin1Char('_');
    const QString sourceKey = f + QStringLiteral("FileSource");
    const int source = hasLine(ALines, sourceKey) ? lineValue(ALines, sourceKey).toInt() : -1;
    RestoreSource(source, lineValue(ALines, f + QStringLiteral("FilePath")),
        lineValue(ALines, f + QStringLiteral("FtpSettings")), false);
    // Without a saved source the charset is left alone too, whereas the Google Sheets text below
    // is replaced in any case, even by an empty one.
    if (source >= 0)
        SetCharsetAsString(lineValue(ALines, f + QStringLiteral("CharsetAsString")));
    const QString targetKey = f + QStringLiteral("ChoiceTargetCB_ItemIndex");
    RestoreSaveMode(lineValue(ALines, f + QStringLiteral("UploadToFTP")) == QLatin1String("1"),
        lineValue(ALines, f + QStringLiteral("UploadFTPPath")),
        hasLine(ALines, targetKey) ? lineValue(ALines, targetKey).toInt() : 0);
    GSheetsSettings = lineValue(ALines, f + QStringLiteral("GSheets"));
}

void TFileSourceSettings::SaveToIni(QSettings& AIni) const
{
    // The component name is both the group and the key prefix, as in "frame1/frame1_FilePath".
    // LoadFromIni builds the same names, so the two must change together.
    AIni.beginGroup(ComponentName);
    const QString f = ComponentName + QLatin1Char('_');
    AIni.setValue(f + QStringLiteral("FilePath"), StoredFilePath());
    AIni.setValue(f + QStringLiteral("FileSource"), int(FileSource()));
    AIni.setValue(
        f + QStringLiteral("FtpSettings"), StoresFtpText() ? FtpSettingsString() : QString());
    AIni.setValue(f + QStringLiteral("CharsetAsString"), GetCharsetAsString());
    AIni.setValue(f + QStringLiteral("UploadToFTP"), sourceBoolText(UploadToFTP));
    AIni.setValue(f + QStringLiteral("UploadFTPPath"), UploadFTPPath);
    AIni.setValue(f + QStringLiteral("ChoiceTargetCB_ItemIndex"), TargetIndex);
    AIni.setValue(f + QStringLiteral("GSheets"), GSheetsSettings);
    AIni.endGroup();
}

void TFileSourceSettings::LoadFromIni(QSettings* AIni)
{
    if (AIni == nullptr)
        return;
    AIni->beginGroup(ComponentName);
    const QString f = ComponentName + QLatin1Char('_');
    const auto text = [&](const QString& AKey, const QString& ADefault = {}) {
        return AIni->value(f + AKey, ADefault).toString();
    };
    RestoreSource(AIni->value(f + QStringLiteral("FileSource"), -1).toInt(),
        text(QStringLiteral("FilePath")), text(QStringLiteral("FtpSettings")), false);
    // The current charset serves as the default, so a missing key changes nothing.
    SetCharsetAsString(text(QStringLiteral("CharsetAsString"), GetCharsetAsString()));
    RestoreSaveMode(text(QStringLiteral("UploadToFTP")) == QLatin1String("1"),
        text(QStringLiteral("UploadFTPPath")),
        AIni->value(f + QStringLiteral("ChoiceTargetCB_ItemIndex"), 0).toInt());
    GSheetsSettings = text(QStringLiteral("GSheets"));
    AIni->endGroup();
}

// These keys carry no component name, so one dictionary can hold the settings of only one
// component.
void TFileSourceSettings::SaveToKeyValue(TKeyValueDic& AStore) const
{
    AStore.SetValueAsInteger(QStringLiteral("fs_import_source"), int(FileSource()));
    AStore.SetValueAsString(QStringLiteral("fs_file_path"), StoredFilePath());
    AStore.SetValueAsString(QStringLiteral("fs_file_charset"), GetCharsetAsString());
    AStore.SetValueAsString(
        QStringLiteral("fs_ftp_settings"), StoresFtpText() ? FtpSettingsString() : QString());
    AStore.SetValueAsBoolean(QStringLiteral("fs_upload_to_ftp"), UploadToFTP);
    AStore.SetValueAsString(QStringLiteral("fs_upload_ftp_path"), UploadFTPPath);
    AStore.SetValueAsInteger(QStringLiteral("fs_export_source"), TargetIndex);
    AStore.SetValueAsString(QStringLiteral("fs_google_sheet_params"), GSheetsSettings);
}

void TFileSourceSettings::LoadFromKeyValue(const TKeyValueDic& AStore)
{
    // The true at the end makes a blank stored path clear the current one, unlike the loaders for
    // lines and QSettings, which keep it.
    RestoreSource(AStore.GetValueAsIntegerDef(QStringLiteral("fs_import_source"), -1),
        AStore.GetValueAsString(QStringLiteral("fs_file_path")),
        AStore.GetValueAsString(QStringLiteral("fs_ftp_settings")), true);
    SetCharsetAsString(AStore.GetValueAsString(QStringLiteral("fs_file_charset")));
    RestoreSaveMode(AStore.GetValueAsBoolean(QStringLiteral("fs_upload_to_ftp")),
        AStore.GetValueAsString(QStringLiteral("fs_upload_ftp_path")),
        AStore.GetValueAsIntegerDef(QStringLiteral("fs_export_source"), 0));
    GSheetsSettings = AStore.GetValueAsString(QStringLiteral("fs_google_sheet_params"));
}

namespace {

struct TFileSourceHistoryKey {
    TFileSourceHistory which;
    const char* combo;
};

// The combo names are part of the stored key names; after renaming one, its saved text and history
// would no longer be found. Saving and restoring both walk this table.
constexpr TFileSourceHistoryKey kFileSourceHistoryKeys[] = {
    {TFileSourceHistory::FileName, "editFileName"},
    {TFileSourceHistory::HttpFilePath, "edtHTTPFilePath"},
    {TFileSourceHistory::FtpServerAddress, "edtFTPServerAddress"},
    {TFileSourceHistory::FtpLogin, "edtFTPLogin"},
};

}  // namespace

QString TFileSourceSettings::HistoryText(TFileSourceHistory AWhich) const
{
    return historyText(History(AWhich));
}

// Returns a reference because restoring assigns through it; saving reads the same member.
QString& TFileSourceSettings::ComboText(TFileSourceHistory AWhich)
{
    switch (AWhich) {
    case TFileSourceHistory::FileName:
        return LocalPath;
    case TFileSourceHistory::HttpFilePath:
        return HttpUrl;
    case TFileSourceHistory::FtpServerAddress:
        return FtpServer;
    case TFileSourceHistory::FtpLogin:
        break;
    }
    return FtpLogin;
}

void TFileSourceSettings::SaveToFormStorage(const TFileSourceFormStore& AStore)
{
    // Done before the histories are written, so that the texts now in the fields are among the
    // saved entries. This changes the object, which is why the method is not const.
    AddCurrentTextsToHistories();
    const QString f = ComponentName + QLatin1Char('_');
    for (const auto& key : kFileSourceHistoryKeys) {
        const QString combo = f + QLatin1String(key.combo);
        const bool isUrl = key.which == TFileSourceHistory::HttpFilePath;
        // Works on a copy: the passwords are taken out of what is written, while the history in
        // memory keeps its full addresses.
        QStringList history = History(key.which);
        if (isUrl)
            for (QString& entry : history)
                entry = ProtectUrl(entry);
        AStore.write(combo + QStringLiteral("_Properties_Items_Text"), historyText(history));
        const QString text = ComboText(key.which);
        AStore.write(combo + QStringLiteral("_Text"), isUrl ? ProtectUrl(text) : text);
    }
    AStore.write(f + QStringLiteral("cbUsePassiveMode_Checked"), PassiveMode);
    // Source itself is written here, not FileSource() as in the other savers; the target has its
    // own key below.
    AStore.write(f + QStringLiteral("ChoiceSourceCB_ItemIndex"), int(Source));
    AStore.write(f + QStringLiteral("cbFTPProtocol_ItemIndex"), int(FtpProtocol));
    AStore.write(f + QStringLiteral("edtFTPPassword_Text"), FTPPassword());
    AStore.write(f + QStringLiteral("seFTPPort_Value"), FtpPort);
    AStore.write(f + QStringLiteral("edtFTPFilePath_Text"), FtpFilePath);
    AStore.write(f + QStringLiteral("CharsetAsString"), GetCharsetAsString());
    AStore.write(f + QStringLiteral("editTimeout_Text"), TimeoutSec);
    AStore.write(f + QStringLiteral("UploadToFTP"), UploadToFTP);
    AStore.write(f + QStringLiteral("UploadFTPPath"), UploadFTPPath);
    AStore.write(f + QStringLiteral("ChoiceTargetCB_ItemIndex"), TargetIndex);
    AStore.write(f + QStringLiteral("GSheets"), GSheetsSettings);
    AStore.write(f + QStringLiteral("cbSSLVersion_ItemIndex"), SSLVersionToInt(SslVersion));
    AStore.write(f + QStringLiteral("cbServerNameIndication"), ServerNameIndication);
}

void TFileSourceSettings::RestoreFromFormStorage(const TFileSourceFormStore& AStore)
{
    const QString f = ComponentName + QLatin1Char('_');
    const auto read = [&](const QString& AKey, const QVariant& ADefault) {
        return AStore.read(f + AKey, ADefault);
    };
    // An exception in the middle is logged, and the fields read before it keep their new values
    // while the later ones stay unchanged.
    try {
        for (const auto& key : kFileSourceHistoryKeys) {
            const QString combo = QLatin1String(key.combo);
            const bool isUrl = key.which == TFileSourceHistory::HttpFilePath;
            QStringList history;
            try {
                history = historyOf(
                    read(combo + QStringLiteral("_Properties_Items_Text"), QString()).toString());
            } catch (const std::exception&) {
                history.clear();  // an unreadable history starts afresh
            }
            if (isUrl)
                for (QString& entry : history)
                    entry = RevealUrl(entry);
            History(key.which) = history;
            const QString text = read(combo + QStringLiteral("_Text"), QString()).toString();
            ComboText(key.which) = isUrl ? RevealUrl(text) : text;
        }
        PassiveMode = read(QStringLiteral("cbUsePassiveMode_Checked"), true).toBool();
        Source = TFileSource(
            std::clamp(read(QStringLiteral("ChoiceSourceCB_ItemIndex"), 0).toInt(), 0, 3));
        FtpProtocol = TFileProtocol(
            std::clamp(read(QStringLiteral("cbFTPProtocol_ItemIndex"), 0).toInt(), 0, 3));
        SetFTPPassword(read(QStringLiteral("edtFTPPassword_Text"), QString()).toString());
        // The protocol must be read before this, since the default port depends on it. A stored 0,
        // or a text that is not a number, also turns into the default.
        const int defaultPort = DefaultFtpPort(FtpProtocol);
        FtpPort = read(QStringLiteral("seFTPPort_Value"), defaultPort).toInt();
        if (FtpPort == 0)
            FtpPort = defaultPort;
        FtpFilePath = read(QStringLiteral("edtFTPFilePath_Text"), QString()).toString();
        SetCharsetAsString(
            read(QStringLiteral("CharsetAsString"), GetCharsetAsString()).toString());
        TimeoutSec = read(QStringLiteral("editTimeout_Text"), 0).toInt();
        UploadToFTP = read(QStringLiteral("UploadToFTP"), false).toBool();
        UploadFTPPath = read(QStringLiteral("UploadFTPPath"), QString()).toString();
        // Placed after the source and charset were read, since save mode overrides both.
        if (DialogType == stSave) {
            Source = fsLocal;
            Charset = fcsUtf8;
        }
        if (TargetVisible)
            TargetIndex = read(QStringLiteral("ChoiceTargetCB_ItemIndex"), 0).toInt();
        GSheetsSettings = read(QStringLiteral("GSheets"), QString()).toString();
        SslVersion = IntToSSLVersion(read(QStringLiteral("cbSSLVersion_ItemIndex"), 0).toInt());
        ServerNameIndication = read(QStringLiteral("cbServerNameIndication"), false).toBool();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSelectFileSource.RestoreFormStorage"));
    }
}

namespace {

// The store's entry of an address's password: named after the address
// without it, so that nothing but the address needs to be kept.
QString urlSecretId(const QString& AStrippedUrl)
{
    // The SHA-256 digest has 64 hex digits, of which the first 32 are kept. Prefix, trimming and
    // length all shape the name, so changing one of them would leave the passwords already stored
    // out of reach.
    return QString::fromLatin1(QCryptographicHash::hash(
        QByteArray("tillbay-source-url\n") + AStrippedUrl.trimmed().toUtf8(),
        QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(32));
}

QString urlSecretReference(const QString& AKind, const QString& AStrippedUrl)
{
    return QStringLiteral("secret:%1:%2").arg(AKind, urlSecretId(AStrippedUrl));
}

}  // namespace

QString TFileSourceSettings::ProtectUrl(const QString& AUrl) const
{
    const QRegularExpressionMatch match = urlUserInfoPattern().match(AUrl);
    if (!match.hasMatch())
        return AUrl;
    const QString userInfo = match.captured(2);
    // The first colon separates, so a password may contain further ones: "me:a:b" gives the user
    // "me" and the password "a:b".
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return AUrl;
    const QString password = userInfo.mid(colon + 1);
    const QString stripped =
        AUrl.left(match.capturedStart(2)) + userInfo.left(colon) + AUrl.mid(match.capturedEnd(2));
    // There is nothing to keep for "me:@", so only the colon is dropped.
    if (password.isEmpty())
        return stripped;
    TSecretStore& secrets = Secrets();
    const QString kind = secrets.usesKeyring() ? QStringLiteral("keyring") : QStringLiteral("file");
    // The returned reference is not needed, because RevealUrl computes it again from the kind and
    // the stripped address.
    secrets.store(urlSecretReference(kind, stripped), password);
    return stripped;
}

QString TFileSourceSettings::RevealUrl(const QString& AUrl) const
{
    const QRegularExpressionMatch match = urlUserInfoPattern().match(AUrl);
    // Without a user name there is nothing to look up, and a colon means that the address already
    // carries a password, which must not be added twice.
    if (!match.hasMatch() || match.captured(2).isEmpty() || match.captured(2).contains(u':'))
        return AUrl;
    TSecretStore& secrets = Secrets();
    // The file entry is tried after the keyring one, so a password saved while no keyring was in
    // use is still found.
    const QStringList kinds = secrets.usesKeyring()
        ? QStringList{QStringLiteral("keyring"), QStringLiteral("file")}
        : QStringList{QStringLiteral("file")};
    for (const QString& kind : kinds) {
        try {
            const QString password = secrets.fetch(urlSecretReference(kind, AUrl));
            return AUrl.left(match.capturedEnd(2)) + QLatin1Char(':') + password
                + AUrl.mid(match.capturedEnd(2));
        } catch (const ESecretError&) {
            // No password kept for this address (or not in this store).
        }
    }
    return AUrl;
}

QString StripUrlCredentials(const QString& AUrl)
{
    QString text = AUrl;
    text.replace(urlUserInfoPattern(), QStringLiteral("\\1"));
    return text;
}

QString StripUrlCredentialsInText(const QString& AText)
{
    // The same call serves running text, since the pattern matches anywhere and each address found
    // is treated.
    return StripUrlCredentials(AText);
}

}  // namespace tb
