// Keeping the settings manager in the registry and exchanging profiles
// through exported ini files.
#include "foundation/Base64.h"
#include "foundation/LogFacade.h"
#include "settings/CustomManagerSettings.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/SettingsError.h"
#include "settings/SettingsRegistry.h"
#include "settings/SettingsText.h"

#include <QtCore/QMutexLocker>

namespace tb {

namespace {

// The encoded list is cut into registry values of at most this many bytes. 250000 bytes become
// ConfigList_2_0 and ConfigList_2_1 with 102401 bytes each and ConfigList_2_2 with the remaining
// 45198. Loading joins pieces of whatever length it finds, so it does not depend on this number.
const qsizetype kPieceSize = 102401;
const QString kGlobalSection = QStringLiteral("GlobalManagerSettingsSection");

// Whether a profile's section in an imported file brought any password or
// key along (files of earlier versions do; ours leave them out).
bool HoldsSecrets(const TTbIniFile& AIni, const TConfigItem& AItem)
{
    // Only values marked as code strings are looked at, and the first one with a real secret
    // settles the answer. A missing entry or a mere reference into the secret store does not
    // count, since a reference carries no secret itself.
    for (int i = 0; i < AItem.ValueCount(); ++i) {
        const TSettingValue* value = AItem.GetValue(i);
        if (!value->IsCodeString())
            continue;
        const std::optional<QString> entry = value->StoredEntry(AIni, AItem.Name());
        if (entry && !TSecretStore::isReference(*entry))
            return true;
    }
    return false;
}

// Pieces are numbered from 0 without gaps. Loading, saving and clearing all walk the numbers until
// the first missing one, so a piece behind a gap would be neither read nor removed.
QString pieceName(int i)
{
    return QStringLiteral("ConfigList_2_%1").arg(i);
}

}  // namespace

// Loads the global values, then the profiles, then picks the current profile, with the whole
// sequence held inside one BeginUpdate/EndUpdate pair. The result is true only when both parts
// loaded, yet one failing part does not stop the other.
bool TCustomManagerSettings::LoadFromRegistry()
{
    BeginUpdate();
    const bool globalsOk = LoadFromRegistryGlobalSettings();
    // The profiles are read even when the global values are not, so that a
    // later save cannot write an empty list over them.
    const bool profilesOk = LoadFromRegistryConfigList();
    {
        // Secrets given up since the last save belong to values that were
        // dropped in memory only (a profile deleted in a cancelled dialog):
        // the stored profiles just read still name them.
        QMutexLocker lock(&FSecretLock);
        FSecretsToForget.clear();
    }
    // Has to follow the profile load, which empties the list and builds new items.
    InitCurrentConfigItem();
    // One part that loaded is enough to rule out a first run; global values without any profile
    // still count as an earlier run.
    FIsFirstAppRun = !globalsOk && !profilesOk;
    FModified = false;
    EndUpdate();
    return globalsOk && profilesOk;
}

// Works in two passes: first every stored text is collected, then the texts are handed to the
// settings. A value of the wrong type throws during the first pass, so in that case no global
// value has been changed yet.
bool TCustomManagerSettings::LoadFromRegistryGlobalSettings()
{
    try {
        TSettingsRegistry registry(GetRegistrySettingsKey());
        const QStringList names = registry.ValueNames();
        if (names.isEmpty())
            return false;
        QList<QPair<QString, QString>> pairs;
        for (const QString& name : names) {
            if (IsConfigListValue(name))
                continue;
            const std::optional<QString> text = registry.ReadString(name);
            if (!text)
                throw ESettingsError(QStringLiteral("The value \"%1\" is not a string").arg(name));
            // An empty stored text is passed over, which leaves the setting at the value it
            // already has in memory.
            if (!text->isEmpty())
                pairs.append({name, *text});
        }
        // Hands out a pair and removes it from the list, so whatever is left after the declared
        // settings have been served is a name none of them asked for.
        auto takePair = [&pairs](const QString& AName, QString& AText) {
            for (qsizetype i = 0; i < pairs.size(); ++i)
                if (pairs.at(i).first.compare(AName, Qt::CaseInsensitive) == 0) {
                    AText = pairs.takeAt(i).second;
                    return true;
                }
            return false;
        };
        // The count is taken once, before the second loop registers further values, and limits
        // this loop to the settings known up front.
        const size_t declared = FGlobalValues.size();
        for (size_t i = 0; i < declared; ++i) {
            const QString name = FGlobalValues.at(i)->NameValue();
            QString text;
            // The setting's own name is tried first and its pseudonyms after it. The first hit
            // wins, because a true "found" short-circuits the remaining lookups.
            bool found = takePair(SettingKeyOf(name), text);
            for (const QString& alt : PseudonymList(name))
                found = found || takePair(SettingKeyOf(alt), text);
            if (found)
                SetSettings(name, text);
        }
        // Left-over names are registered as string settings of the registry kind before their text
        // is set, so values this program does not declare are still taken over.
        for (const auto& pair : std::as_const(pairs)) {
            RegValue(pair.first, TConfigValueType::cvtRegistry, TCongifValueDataType::cvdtString,
                QString());
            SetSettings(pair.first, pair.second);
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomManagerSettings.LoadFromRegistryGlobalSettings()"));
        return false;
    }
}

// Rebuilds the profile list from the numbered pieces or, when these give no bytes, from the single
// Base64 text in ConfigList_1. FStoredProfilesUnreadable tells the next SaveConfigList whether
// stored data must be put aside before it is replaced.
bool TCustomManagerSettings::LoadFromRegistryConfigList()
{
    ConfigListClear();
    FStoredProfilesUnreadable = false;
    try {
        TSettingsRegistry registry(GetRegistrySettingsListKey());
        // With neither format present nothing is stored at all. The flag is still false here, so a
        // later save has nothing to put aside.
        if (!registry.ValueExists(pieceName(0))
            && !registry.ValueExists(QStringLiteral("ConfigList_1")))
            return false;
        // From here on the stored text counts as unreadable until parsed.
        FStoredProfilesUnreadable = true;
        QByteArray bytes;
        for (int i = 0; registry.ValueExists(pieceName(i)); ++i) {
            const std::optional<QByteArray> piece = registry.ReadBinary(pieceName(i));
            if (!piece)
                throw ESettingsError(
                    QStringLiteral("The value \"%1\" is not binary").arg(pieceName(i)));
            bytes += *piece;
        }
        // Decoding waits until all pieces are joined, because the cuts fall on byte counts and may
        // split a multi-byte character between two pieces.
        QString text;
        if (!bytes.isEmpty()) {
            text = TTbIniFile::DecodeText(bytes);
        } else {
            const std::optional<QString> legacy =
                registry.ReadString(QStringLiteral("ConfigList_1"));
            if (!legacy)
                throw ESettingsError(QStringLiteral("The value \"ConfigList_1\" is not a string"));
            // Throws for a text whose length is not a multiple of four.
            const QByteArray decoded =
                DecodeBase64Checked(QString::fromLocal8Bit(legacy->toLocal8Bit()));
            text = QString::fromLocal8Bit(decoded);
        }
        TTbIniFile ini;
        ini.SetText(text);
        const QStringList sections = ini.ReadSections();
        if (sections.isEmpty()) {
            // Text without a single section is treated as damaged only if it holds something
            // besides blanks; a blank text is simply an empty list and needs no copy.
            FStoredProfilesUnreadable = !TrimText(text).isEmpty();
            return false;
        }
        FStoredProfilesUnreadable = false;
        for (const QString& section : sections) {
            if (TrimText(section).isEmpty())
                continue;
            auto item = std::make_unique<TConfigItem>(section, this);
            item->LoadFromIniFile(ini, true);
            AddConfigItem(std::move(item));
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomManagerSettings.LoadFromRegistryConfigList()"));
        return false;
    }
}

// Writes the profiles in the order of the index list and reports whether they reached the file.
// The unreadable flag and the list of secrets to forget are settled only after a successful flush,
// so after a failed one both are still there for the next attempt.
bool TCustomManagerSettings::SaveConfigList(TSettingsRegistry& ARegistry)
{
    if (FStoredProfilesUnreadable) {
        // Kept under other names before new profiles are written.
        for (int i = 0; ARegistry.ValueExists(pieceName(i)); ++i)
            if (!ARegistry.ValueExists(QStringLiteral("Unreadable_") + pieceName(i)))
                ARegistry.WriteValue(QStringLiteral("Unreadable_") + pieceName(i),
                    ARegistry.ReadValue(pieceName(i)));
        if (ARegistry.ValueExists(QStringLiteral("ConfigList_1"))
            && !ARegistry.ValueExists(QStringLiteral("Unreadable_ConfigList_1")))
            ARegistry.WriteValue(QStringLiteral("Unreadable_ConfigList_1"),
                ARegistry.ReadValue(QStringLiteral("ConfigList_1")));
        LogStr(QStringLiteral("The stored profiles could not be read; they are kept as "
                              "Unreadable_ConfigList values"),
            QStringLiteral("TCustomManagerSettings.SaveToRegistry()"));
    }
    // Profiles with a blank name are left out, as loading skips blank sections too. With no lines
    // left, bytes stays empty, no piece is written and the loop below removes all the old ones.
    QStringList lines;
    for (TConfigItem* item : FConfigItemListIndex)
        if (!TrimText(item->Name()).isEmpty())
            item->SaveToIniFile(lines);
    QByteArray bytes;
    if (!lines.isEmpty())
        bytes = QByteArray("\xEF\xBB\xBF")
            + (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    // New pieces first, stale ones after: the save replaces the file as a
    // whole, and nothing is removed before its replacement is in place.
    int count = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kPieceSize)
        ARegistry.WriteBinary(pieceName(count++), bytes.mid(at, kPieceSize));
    // Clears pieces of a longer earlier list. If three were stored and one is written now, count
    // is 1 and ConfigList_2_1 and ConfigList_2_2 go; left in place, they would be appended to the
    // new text on the next load.
    for (int i = count; ARegistry.ValueExists(pieceName(i)); ++i)
        ARegistry.DeleteValue(pieceName(i));
    ARegistry.DeleteValue(QStringLiteral("ConfigList_2"));
    // Must go as well: an empty list writes no piece 0, and loading would then fall back to
    // ConfigList_1 and bring the old profiles back.
    ARegistry.DeleteValue(QStringLiteral("ConfigList_1"));
    if (!ARegistry.Flush())
        return false;
    FStoredProfilesUnreadable = false;
    // Only now does no stored profile name them.
    QStringList forget;
    {
        // The list is swapped out under the lock and worked off outside it, so no other thread
        // waits on the secret store. References added meanwhile land in the emptied member and are
        // kept for the next save.
        QMutexLocker lock(&FSecretLock);
        forget.swap(FSecretsToForget);
    }
    for (const QString& reference : std::as_const(forget))
        SecretStore().forget(reference);
    return true;
}

// Writes the global values in one go while holding the lock, then flushes after releasing it so
// that file access does not block readers. Line breaks are first unified and then spelled out:
// "a", LF, "b" is stored as "a#13#10b".
bool TCustomManagerSettings::SaveGlobalSettings(TSettingsRegistry& ARegistry)
{
    {
        QMutexLocker lock(&csCurrentSettings);
        for (const auto& value : FGlobalValues)
            ARegistry.WriteString(SettingKeyOf(value->NameValue()),
                CrLfTo(NormaliseLineBreaks(value->AsString()), QStringLiteral("#13#10")));
    }
    const bool ok = ARegistry.Flush();
    FModified = false;
    return ok;
}

// Stores a single global value without touching the others or FModified. Key and text are copied
// under the lock and written after it is released; an unknown name gives false and no registry
// access.
bool TCustomManagerSettings::SaveGlobalValueToRegistry(const QString& index)
{
    try {
        QString key;
        QString text;
        {
            QMutexLocker lock(&csCurrentSettings);
            const TSettingValue* value = FGlobalSettings.value(SettingKeyOf(index), nullptr);
            if (value == nullptr)
                return false;
            key = SettingKeyOf(value->NameValue());
            text = CrLfTo(NormaliseLineBreaks(value->AsString()), QStringLiteral("#13#10"));
        }
        TSettingsRegistry settings(GetRegistrySettingsKey());
        settings.WriteString(key, text);
        return settings.Flush();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomManagerSettings.SaveGlobalValueToRegistry()"));
        return false;
    }
}

// Profiles go first, and the global values are written only if that worked. Handlers are notified
// with null, not with a profile, and only when both parts reached the file.
bool TCustomManagerSettings::SaveToRegistry()
{
    try {
        TSettingsRegistry list(GetRegistrySettingsListKey());
        if (!SaveConfigList(list))
            return false;
        TSettingsRegistry settings(GetRegistrySettingsKey());
        if (!SaveGlobalSettings(settings))
            return false;
        fSaveSettingsNotification.Notify(nullptr);
        return true;
    } catch (const std::exception& e) {
        FModified = false;
        LogException(e, QStringLiteral("TCustomManagerSettings.SaveToRegistry()"));
        return false;
    }
}

// Takes the setting out of memory and out of the registry file at once, without waiting for a
// save. An unknown name does nothing. If the registry part throws, the failure is logged and the
// setting stays removed from memory.
void TCustomManagerSettings::Delete(const QString& index)
{
    QMutexLocker lock(&csCurrentSettings);
    const QString key = SettingKeyOf(index);
    TSettingValue* value = FGlobalSettings.value(key, nullptr);
    if (value == nullptr)
        return;
    FModified = true;
    // The lookup table holds plain pointers, so its entry goes before the owning list drops the
    // object.
    FGlobalSettings.remove(key);
    std::erase_if(FGlobalValues, [value](const auto& v) { return v.get() == value; });
    try {
        TSettingsRegistry registry(GetRegistrySettingsKey());
        // The name is removed both as the caller spelled it and in its trimmed lower-case form,
        // since registry names are matched by exact spelling.
        registry.DeleteValue(index);
        registry.DeleteValue(key);
        registry.Flush();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomManagerSettings.Delete()"));
    }
}

// A blank name exports the profiles that are not sandboxes plus the global values; a given name
// exports just that profile, even a sandbox, without the global values.
void TCustomManagerSettings::SaveToIniFile(const QString& AFileName, const QString& AConfigName,
    const TUpdateProgressHandlerObj& AProgressHandler, bool AWithSecrets)
{
    TTbIniFile ini;
    if (TrimText(AConfigName).isEmpty()) {
        const int count = ConfigListCount();
        int position = 1;
        for (const auto& entry : FConfigItemListName) {
            if (!entry.second->IsSandbox())
                entry.second->SaveToIniFile(ini, AWithSecrets);
            // A true answer from the handler ends the profile loop, but the profiles gathered so
            // far and the global values are still written. Sandboxes count towards the position,
            // which keeps it in step with the total.
            if (AProgressHandler && AProgressHandler(position, count))
                break;
            ++position;
        }
        QMutexLocker lock(&csCurrentSettings);
        for (const auto& value : FGlobalValues)
            value->SaveToIniFile(ini, kGlobalSection);
    } else if (TConfigItem* item = FindConfigItemByName(AConfigName)) {
        item->SaveToIniFile(ini, AWithSecrets);
    }
    ini.SaveToFile(AFileName, TIniEncoding::Utf16LeBom, TIniLayout::WindowsProfile);
}

// Imports the profiles of a file and returns the names taken over, separated by CR LF. After an
// exception the names imported up to then are still returned.
QString TCustomManagerSettings::LoadFromIniFile(const QString& AFileName)
{
    QStringList imported;
    try {
        const TTbIniFile ini(AFileName);
        QStringList sections = ini.ReadSections();
        if (sections.isEmpty()) {
            const QString warning = QStringLiteral("File \"%1\" is incorrect.").arg(AFileName);
            if (FDialogs != nullptr)
                FDialogs->ShowMessageWarning(warning);
            else
                LogStr(warning, QStringLiteral("TCustomManagerSettings.LoadFromIniFile()"));
            return {};
        }
        // Taken out of the section list so that it is not imported as a profile; the number
        // removed also tells whether the file has global values.
        const bool hasGlobal = sections.removeAll(kGlobalSection) > 0;
        QStringList withoutSecrets;
        for (const QString& section : std::as_const(sections)) {
            if (TrimText(section).isEmpty())
                continue;
            if (TConfigItem* existing = FindConfigItemByName(section)) {
                const QString question =
                    QStringLiteral("Replace existing configuration \"%1\"?").arg(section);
                // Replacing needs a yes from the user, so without dialogs an existing profile is
                // kept as it is and its name is not in the result.
                if (FDialogs == nullptr || !FDialogs->ShowConfirmation(question))
                    continue;
                existing->LoadFromIniFile(ini, false);
            } else {
                TConfigItem* added = AddConfigItem(section);
                added->LoadFromIniFile(ini, false);
                // Checked only for added profiles; a replaced one is never listed in the note
                // about missing passwords.
                if (!HoldsSecrets(ini, *added))
                    withoutSecrets.append(section);
            }
            imported.append(section);
        }
        if (!withoutSecrets.isEmpty()) {
            const QString note =
                QStringLiteral("Exported settings hold no passwords or keys; enter them again "
                               "for: %1")
                    .arg(withoutSecrets.join(QLatin1String(", ")));
            if (FDialogs != nullptr)
                FDialogs->ShowMessageWarning(note);
            else
                LogStr(note, QStringLiteral("TCustomManagerSettings.LoadFromIniFile()"));
        }
        if (hasGlobal) {
            QMutexLocker lock(&csCurrentSettings);
            // Goes through the registered settings, not the file's entries: unknown names in the
            // file are ignored, and settings the file lacks keep their value.
            for (const auto& value : FGlobalValues)
                if (ini.ValueExists(kGlobalSection, value->NameValue()))
                    value->SetAsString(
                        ToCrLf(ini.ReadString(kGlobalSection, value->NameValue(), QString()),
                            QStringLiteral("/r/n")));
            FModified = true;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomManagerSettings.LoadFromIniFile()"));
    }
    return imported.join(QLatin1String("\r\n"));
}

}  // namespace tb
