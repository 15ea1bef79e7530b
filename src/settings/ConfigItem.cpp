/*
 * Keeps the settings of one connection profile and moves them between memory, ini files and the
 * profile's own folder. FValues owns the values in the order they were added, and FValueByName
 * indexes the same objects by normalized name, so both must change together. The accessors by name
 * take csItemSettings for the length of one call. The "CustomSettings" value is itself a list of
 * name=value lines, parsed on first use into FCustomSettings and written back by
 * StoreCustomSettings before the item is saved or printed. Most questions about the connection
 * depend first on its type: bridge, cloud, SSH or direct.
 */
#include "settings/ConfigItem.h"

#include "foundation/LogFacade.h"
#include "settings/CodeString.h"
#include "settings/CustomManagerSettings.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsError.h"
#include "settings/SettingsText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

namespace tb {

namespace {

ESettingsError notFound(const QString& AName)
{
    return ESettingsError(QStringLiteral("Not found registered constants \"%1\"").arg(AName));
}

}  // namespace

// The manager fills the item while it is being constructed; with a null manager the item starts
// without values, and ConnectionTypeOfSection has no pseudonyms to ask for.
TConfigItem::TConfigItem(const QString& AConfigItemName, TCustomManagerSettings* AConfigList)
    : FManagerSettings(AConfigList), fConfigItemName(AConfigItemName)
{
    if (FManagerSettings != nullptr)
        FManagerSettings->FillConfigItem(*this);
}

TConfigItem::~TConfigItem()
{
    // The handler runs before the members are destroyed, so it can still read the item's values.
    if (OnFree)
        OnFree(this);
}

// Takes no lock itself; the accessors by name call it with csItemSettings already held. Index
// entries are made with the same SettingKeyOf, so a lookup with the raw name could miss.
TSettingValue* TConfigItem::Find(const QString& AValueName) const
{
    return FValueByName.value(SettingKeyOf(AValueName), nullptr);
}

TSettingValue* TConfigItem::FindOrThrow(const QString& AValueName) const
{
    TSettingValue* value = Find(AValueName);
    if (value == nullptr)
        throw notFound(AValueName);
    return value;
}

// Reading a name the item does not hold is no error: this getter returns an empty string, the
// integer one 0 and the boolean one false. Use ValueExists or BoolIfHeld where absent and empty
// must differ.
QString TConfigItem::GetSettings(const QString& index) const
{
    QMutexLocker lock(&csItemSettings);
    const TSettingValue* value = Find(index);
    return value != nullptr ? value->AsString() : QString();
}

int TConfigItem::GetIntegerSettings(const QString& index) const
{
    QMutexLocker lock(&csItemSettings);
    const TSettingValue* value = Find(index);
    return value != nullptr ? value->AsInteger() : 0;
}

bool TConfigItem::GetBooleanSettings(const QString& index) const
{
    QMutexLocker lock(&csItemSettings);
    const TSettingValue* value = Find(index);
    return value != nullptr && value->AsBoolean();
}

// Setters never create a value. Unlike the getters they throw ESettingsError for an unknown name,
// so a caller that is not sure of the name checks ValueExists first.
void TConfigItem::SetSettings(const QString& index, const QString& Value)
{
    QMutexLocker lock(&csItemSettings);
    FindOrThrow(index)->SetAsString(Value);
}

void TConfigItem::SetIntegerSettings(const QString& index, int Value)
{
    QMutexLocker lock(&csItemSettings);
    FindOrThrow(index)->SetAsInteger(Value);
}

void TConfigItem::SetBooleanSettings(const QString& index, bool Value)
{
    QMutexLocker lock(&csItemSettings);
    FindOrThrow(index)->SetAsBoolean(Value);
}

// The lock covers only the lookup. The item keeps ownership of the returned value, and the pointer
// dies with Clear or with the item.
TSettingValue* TConfigItem::ValueByName(const QString& AValueName) const
{
    QMutexLocker lock(&csItemSettings);
    return FindOrThrow(AValueName);
}

bool TConfigItem::ValueExists(const QString& AValueName) const
{
    QMutexLocker lock(&csItemSettings);
    return Find(AValueName) != nullptr;
}

// Positions follow the order of adding, not the names; an index outside 0 to ValueCount() - 1
// gives null.
TSettingValue* TConfigItem::GetValue(int index) const
{
    if (index < 0 || index >= ValueCount())
        return nullptr;
    return FValues.at(size_t(index)).get();
}

TSettingValue* TConfigItem::AddNewValue(const TRegValueInfo& ARegInfo)
{
    FValues.push_back(std::make_unique<TSettingValue>(this, ARegInfo));
    TSettingValue* value = FValues.back().get();
    // During an update the value is only appended: it cannot be found by name, and a duplicate
    // goes unnoticed, until the closing EndUpdate rebuilds the index.
    if (FUpdateCount == 0) {
        const QString key = SettingKeyOf(value->NameValue());
        if (FValueByName.contains(key))
            throw ESettingsError(
                QStringLiteral("Duplicates not allowed: \"%1\"").arg(value->NameValue()));
        FValueByName.insert(key, value);
    }
    return value;
}

void TConfigItem::Clear()
{
    // The index holds plain pointers into FValues, so it is emptied before the values are
    // destroyed.
    FValueByName.clear();
    FValues.clear();
}

void TConfigItem::EndUpdate()
{
    // Updates nest: with a count of 2 the first call only lowers it to 1, and the second reaches 0
    // and rebuilds the index. A surplus call at 0 does nothing, so the count cannot go negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        ReIndex();
}

// Builds the index anew from FValues and throws at the first name that repeats after normalizing,
// which is where duplicates added during an update come to light.
void TConfigItem::ReIndex()
{
    FValueByName.clear();
    for (const auto& value : FValues) {
        const QString key = SettingKeyOf(value->NameValue());
        if (FValueByName.contains(key))
            throw ESettingsError(
                QStringLiteral("Duplicates not allowed: \"%1\"").arg(value->NameValue()));
        FValueByName.insert(key, value.get());
    }
}

QString TConfigItem::GetCustomSetting(const QString& AName)
{
    // Parsed once and then kept: a later direct write to "CustomSettings" is not seen here until
    // Assign or LoadFromIniFile drops the parsed list.
    if (!FCustomSettings)
        FCustomSettings = std::make_unique<QStringList>(
            TTbIniFile::SplitLines(GetSettings(QStringLiteral("CustomSettings"))));
    for (const QString& line : std::as_const(*FCustomSettings)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first matching line wins, and only its first "=" separates: "Path=a=b" yields "a=b"
        // for "path". Lines without "=" are passed over.
        if (eq >= 0 && QStringView(line).left(eq).compare(AName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Changes the parsed list only; the "CustomSettings" value follows when StoreCustomSettings runs.
// An empty AValue removes the entry, so an entry cannot be set to empty this way.
void TConfigItem::SetCustomSetting(const QString& AName, const QString& AValue)
{
    GetCustomSetting(AName);  // parses the key on first use
    for (qsizetype i = 0; i < FCustomSettings->size(); ++i) {
        const QString& line = FCustomSettings->at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // An existing entry keeps its place and the spelling of its name: setting "foo" to "2"
        // turns "Foo=1" into "Foo=2".
        if (eq >= 0 && QStringView(line).left(eq).compare(AName, Qt::CaseInsensitive) == 0) {
            if (AValue.isEmpty())
                FCustomSettings->removeAt(i);
            else
                (*FCustomSettings)[i] = line.left(eq + 1) + AValue;
            return;
        }
    }
    if (!AValue.isEmpty())
        FCustomSettings->append(AName + QLatin1Char('=') + AValue);
}

void TConfigItem::StoreCustomSettings()
{
    // A list that was never parsed has no changes, so the stored text stays exactly as it was. The
    // existence check matters because SetSettings throws for a missing name.
    if (!FCustomSettings || !ValueExists(QStringLiteral("CustomSettings")))
        return;
    QString text;
    for (const QString& line : std::as_const(*FCustomSettings))
        text += line + QLatin1String("\r\n");
    SetSettings(QStringLiteral("CustomSettings"), text);
}

void TConfigItem::Assign(const TConfigItem* AItem)
{
    if (AItem == nullptr)
        return;
    // Copies only what both items hold: a name missing here is not added, and a value missing in
    // AItem keeps its present content.
    for (const auto& source : AItem->FValues)
        if (TSettingValue* mine = Find(source->NameValue())) {
            mine->SetValue(source->Value());
            if (mine->IsStream())
                mine->Stream() = source->Stream();
        }
    // The connection type is also cached as a field, and the parsed custom settings belong to the
    // old text; both have to follow the values just copied.
    FDatabaseConnectionType =
        StrToDatabaseConnectionType(GetSettings(QStringLiteral("DatabaseConnectionType")));
    FCustomSettings.reset();
}

void TConfigItem::SaveToIniFile(QStringList& AStrList)
{
    // Runs before the early return, so pending custom settings reach their value even when nothing
    // is written. An item without values or with a blank name adds no section at all.
    StoreCustomSettings();
    if (FValues.empty() || TrimText(fConfigItemName).isEmpty())
        return;
    AStrList.append(QLatin1Char('[') + ConfigItemSectionName(fConfigItemName) + QLatin1Char(']'));
    for (const auto& value : FValues)
        value->SaveToIniFile(AStrList, fConfigItemName);
}

void TConfigItem::SaveToIniFile(TTbIniFile& AIniFile, bool AWithSecrets)
{
    StoreCustomSettings();
    for (const auto& value : FValues)
        value->SaveToIniFile(AIniFile, fConfigItemName, AWithSecrets);
}

// Names that LoadFromIniFile passes over. "EnablePHPPostGet" still counts in
// ConnectionTypeOfSection, as a hint for sections that state no connection type. The comparison is
// case sensitive.
bool TConfigItem::SkippedValues(const QString& AValueName)
{
    return AValueName == QLatin1String("EnablePHPPostGet")
        || AValueName == QLatin1String("Use_HTTP_Tunnel");
}

// Finds the connection type for a section, whether it names one or only has flags. An explicit
// "DatabaseConnectionType" wins, then the PHP flag gives "bridge", then the tunnel flag "tunnel",
// else "direct". With both flags set to 1 and no explicit type the result is "bridge".
QString TConfigItem::ConnectionTypeOfSection(const TTbIniFile& AIniFile) const
{
    const QString section = ConfigItemSectionName(fConfigItemName);
    if (AIniFile.ValueExists(section, QStringLiteral("DatabaseConnectionType")))
        return ToCrLf(AIniFile.ReadString(section, QStringLiteral("DatabaseConnectionType"),
                          QStringLiteral("direct")),
            QStringLiteral("/r/n"));
    auto flag = [&](const QString& name) {
        // A missing entry reads as empty text and falls back to 0, so it counts as off.
        return TextToIntDef(AIniFile.ReadString(section, name, QString()), 0) != 0;
    };
    QString phpEntry = QStringLiteral("EnablePHPPostGet");
    // When the section lacks the entry, the manager may know it under another name; without such a
    // pseudonym the name becomes empty and the bridge test is skipped.
    if (!AIniFile.ValueExists(section, phpEntry) && FManagerSettings != nullptr) {
        const QString alt = TrimText(FManagerSettings->GetPseudonyms(phpEntry));
        phpEntry = alt.isEmpty() ? QString() : alt;
    }
    if (!phpEntry.isEmpty() && flag(phpEntry))
        return QStringLiteral("bridge");
    if (AIniFile.ValueExists(section, QStringLiteral("UseHTTPTunel"))
        && flag(QStringLiteral("UseHTTPTunel")))
        return QStringLiteral("tunnel");
    return QStringLiteral("direct");
}

void TConfigItem::LoadFromIniFile(const TTbIniFile& AIniFile, bool AFromRegistry)
{
    for (const auto& value : FValues) {
        // The registry may only fill items made up of config list types. The test comes before any
        // skipping, so even a value that would be passed over can raise the error.
        if (AFromRegistry && !value->IsConfigListTypes())
            throw ESettingsError(QStringLiteral("not IsConfigListTypes"));
        if (SkippedValues(value->NameValue()))
            continue;
        if (!AFromRegistry && value->IsCodeString()) {
            // Exported files hold no passwords: a profile that is replaced
            // keeps its own. A reference names another installation's store
            // (or, forged, another profile's secret here) and is not taken.
            const std::optional<QString> entry = value->StoredEntry(AIniFile, fConfigItemName);
            // No entry means the file says nothing about this secret, so the present one stays.
            if (!entry || TSecretStore::isReference(*entry))
                continue;
        }
        // Set even when the section has no such entry, because the type can come from the flags; a
        // section with neither ends up as "direct".
        if (value->NameValue() == QLatin1String("DatabaseConnectionType"))
            SetSettings(value->NameValue(), ConnectionTypeOfSection(AIniFile));
        else
            value->LoadFromIniFile(AIniFile, fConfigItemName);
    }
    // The "CustomSettings" text may just have been replaced, so the parsed list is dropped and
    // read again on next use.
    FCustomSettings.reset();
}

// The ini starts out empty and receives only what this item writes. Errors go to the log and not
// to the caller, who cannot tell from the call whether the file was written.
void TConfigItem::SaveToIniFile(const QString& AIniFileName)
{
    try {
        TTbIniFile ini;
        SaveToIniFile(ini);
        ini.SaveToFile(AIniFileName, TIniEncoding::Utf16LeBom, TIniLayout::WindowsProfile);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConfigItem.SaveToIniFile()"));
    }
}

void TConfigItem::LoadFromIniFile(const QString& AIniFileName, bool AFromRegistry)
{
    try {
        // A missing file is silently accepted and leaves the item unchanged. An error during
        // loading is logged, and values loaded before it keep their new content.
        if (!QFileInfo::exists(AIniFileName))
            return;
        const TTbIniFile ini(AIniFileName);
        LoadFromIniFile(ini, AFromRegistry);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConfigItem.LoadFromIniFile()"));
    }
}

// Empty when the profile name yields no folder name. Callers must test for that, since an empty
// folder joined with APath would point outside the profile's folder. The trailing slash lets them
// append a relative path directly.
QString TConfigItem::GetFileDirectory() const
{
    const QString folder = ProfileFolderName(fConfigItemName);
    if (folder.isEmpty())
        return {};
    return SettingsDataFolder() + QStringLiteral("ManagerSettings/") + folder + QLatin1Char('/');
}

void TConfigItem::SaveFile(const QString& APath, const QStringList& AStringList)
{
    try {
        const QString folder = GetFileDirectory();
        if (folder.isEmpty())
            throw ESettingsError(
                QStringLiteral("The profile name \"%1\" is no folder name").arg(fConfigItemName));
        // APath may contain subfolders; cleaning the joined path gives the plain parent folder
        // that is created next.
        const QString file = QDir::cleanPath(folder + APath);
        const QString parent = QFileInfo(file).absolutePath();
        if (!QDir().mkpath(parent))
            throw ESettingsError(QStringLiteral("Cannot create the folder \"%1\"").arg(parent));
        // Every folder of the profile is the user's only.
        for (QString f = parent; f.size() >= QDir::cleanPath(SettingsDataFolder()).size();
             f = QFileInfo(f).absolutePath()) {
            // Works upwards from the file's folder to the data folder itself. With a data folder
            // "/home/u/tb" (10 characters) and a profile "Shop1" it treats Shop1, ManagerSettings
            // and tb, then stops at "/home/u" because 7 is less than 10.
            QFile::setPermissions(
                f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // At the root a folder is its own parent; without this break the loop would never end
            // if the data folder were the root.
            if (f == QFileInfo(f).absolutePath())
                break;
        }
        QString text;
        for (const QString& line : AStringList)
            text += line + QLatin1String("\r\n");
        // The three leading bytes are the UTF-8 byte order mark, and every line, the last
        // included, ends in CR LF.
        WritePrivateFile(file, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConfigItem.SaveFile"));
    }
}

// AStringList is replaced only after a successful read. With no profile folder, no file or a read
// error it keeps what the caller passed in, so clear it first if old lines must not remain.
void TConfigItem::LoadFile(const QString& APath, QStringList& AStringList)
{
    try {
        const QString folder = GetFileDirectory();
        if (folder.isEmpty())
            return;
        QFile file(folder + APath);
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly))
            throw ESettingsError(
                QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
        AStringList = TTbIniFile::SplitLines(TTbIniFile::DecodeText(file.readAll()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConfigItem.LoadFile"));
    }
}

void TConfigItem::RemoveFile(const QString& APath)
{
    // A file that is already gone is no error, and the result of the removal is not reported.
    const QString folder = GetFileDirectory();
    if (!folder.isEmpty() && QFile::exists(folder + APath))
        QFile::remove(folder + APath);
}

void TConfigItem::GetFileList(
    const QString& APath, QStringList& AStringList, const QString& AExtension)
{
    const QString folder = GetFileDirectory();
    if (folder.isEmpty())
        return;
    const QDir dir(folder + APath);
    // Appends to the caller's list instead of replacing it. The entries are bare file names sorted
    // by name, without APath and without subfolders; AExtension comes without its dot, so "txt"
    // searches for "*.txt".
    AStringList.append(dir.entryList(
        {QStringLiteral("*.") + AExtension}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name));
}

QString TConfigItem::GetHintInfo() const
{
    const QString br = QStringLiteral("\r\n");
    // Cloud and bridge profiles show their link only. Every other connection type falls through to
    // the text for a direct connection, with either the embedded database or server and port, then
    // the database name.
    if (IsCloud() || IsBridge())
        return QStringLiteral("Bridge connection") + br + QStringLiteral("Link:") + QLatin1Char(' ')
            + GetSettings(
                IsCloud() ? QStringLiteral("CloudHost") : QStringLiteral("BridgeAddress"));
    QString hint = QStringLiteral("Direct connection") + br;
    if (GetBooleanSettings(QStringLiteral("UseEmbeddedServer")))
        hint += QStringLiteral("Local (Embedded) Database") + br;
    else
        hint += QStringLiteral("Server: ") + GetSettings(QStringLiteral("DatabaseUrl")) + br
            + QStringLiteral("Port: ") + GetSettings(QStringLiteral("DatabasePort")) + br;
    return hint + QStringLiteral("Database name: ") + GetSettings(QStringLiteral("DatabaseName"));
}

// One line of name="value"; pairs in the order of the values, with custom settings stored first so
// that pending changes show. After an error it returns the pairs gathered so far.
QString TConfigItem::ConfigItemToString()
{
    QString text;
    try {
        StoreCustomSettings();
        for (const auto& value : FValues) {
            QString shown;
            // A filled secret prints as "***" and an empty one as "", so the text still tells
            // whether one is set.
            if (value->IsCodeString() || value->NameValue() == QLatin1String("CloudSessionKey"))
                // One not fetched yet holds only its reference.
                shown = MaskSecret(VariantText(value->StoredVariant()) + value->SecretReference());
            else
                shown = VariantText(value->StoredVariant());
            text += value->NameValue() + QStringLiteral("=\"") + shown + QStringLiteral("\";");
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConfigItem.GetConfigToString()"));
    }
    return text;
}

// Keeps "not held" apart from "held and false", which GetBooleanSettings merges, so that each
// caller can choose its own default with value_or.
std::optional<bool> TConfigItem::BoolIfHeld(const QString& AKey) const
{
    if (!ValueExists(AKey))
        return std::nullopt;
    return GetBooleanSettings(AKey);
}

bool TConfigItem::IsEmbedded() const
{
    // A bridge connection counts as embedded whatever "UseEmbeddedServer" says; for the other
    // types the setting decides, and a missing one means no.
    return IsBridge() || BoolIfHeld(QStringLiteral("UseEmbeddedServer")).value_or(false);
}

bool TConfigItem::UsingSSH() const
{
    // "UseSSH" matters only for a direct connection; left on in a bridge or cloud profile it has
    // no effect.
    return IsSsh() || (IsDirect() && GetBooleanSettings(QStringLiteral("UseSSH")));
}

bool TConfigItem::IsSandbox() const
{
    return BoolIfHeld(QStringLiteral("IsSandboxConnection")).value_or(false);
}

// Throws when the item holds no "IsSandboxConnection", while IsSandbox simply reads false in that
// case.
void TConfigItem::SetIsSandbox(bool AValue)
{
    SetBooleanSettings(QStringLiteral("IsSandboxConnection"), AValue);
}

// On unless a bridge or cloud profile turns it off through its own setting; for the other types it
// is fixed to true.
bool TConfigItem::IsOptimizeSpeed() const
{
    if (IsBridge())
        return BoolIfHeld(QStringLiteral("BridgeOptimizeSpeed")).value_or(true);
    if (IsCloud())
        return BoolIfHeld(QStringLiteral("CloudOptimizeSpeed")).value_or(true);
    return true;
}

void TConfigItem::SetIsOptimizeSpeed(bool AValue)
{
    const QString key = IsBridge() ? QStringLiteral("BridgeOptimizeSpeed")
        : IsCloud()                ? QStringLiteral("CloudOptimizeSpeed")
                                   : QString();
    // Does nothing for types without such a setting, or when the item does not hold it, where
    // SetBooleanSettings would throw.
    if (!key.isEmpty() && ValueExists(key))
        SetBooleanSettings(key, AValue);
}

bool TConfigItem::IsNotificationListMaxEntityId() const
{
    return BoolIfHeld(QStringLiteral("NewListMaxEntityIdNotification")).value_or(true);
}

bool TConfigItem::HasAfterConnectionScript() const
{
    // A script of blanks only counts as none.
    return ValueExists(QStringLiteral("AfterConnectionScript"))
        && !TrimText(AfterConnectionScript()).isEmpty();
}

// Each connection type keeps its database name under its own key, so changing the type can change
// the result without any name being edited.
QString TConfigItem::Database() const
{
    if (IsCloud())
        return TrimText(GetSettings(QStringLiteral("CloudDatabaseName")));
    if (IsBridge())
        return TrimText(GetSettings(QStringLiteral("BridgeDatabaseName")));
    return TrimText(GetSettings(QStringLiteral("DatabaseName")));
}

}  // namespace tb
