/*
 * Converts one settings value between its typed form, its text in ini sections and, for code
 * strings, an entry in the secret store. Typed reads and writes go through Value and SetValue,
 * which decipher and encipher code strings; the bytes of a stream are held apart in FStream. Two
 * flags steer a code string: loading a reference sets both pending and stored, the first read
 * clears pending, and a changed text clears stored. StoreSecret must therefore run before
 * StoredText, which throws for a changed text that is not stored yet.
 */
#include "settings/SettingValue.h"

#include "foundation/Base64.h"
#include "settings/CodeString.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/SettingsText.h"

namespace tb {

namespace {

const QLatin1String kStoredBreak("/r/n");

bool isNumericVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Gives false for an invalid variant or a type it does not convert, so that the callers can turn
// to the default.
bool variantToBool(const QVariant& v, bool& out)
{
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool();
        return true;
    }
    if (isNumericVariant(v)) {
        int asInt = 0;
        if (!TryTextToInt(VariantText(v), asInt))
            return false;
        out = asInt != 0;
        return true;
    }
    if (v.typeId() == QMetaType::QString)
        return TryTextToBool(v.toString(), out);
    return false;
}

}  // namespace

QString ConfigItemSectionName(const QString& AConfigItemName)
{
    QString section = AConfigItemName;
    // Brackets delimit section headers in an ini file, so "Base [test]" gets the section "Base
    // (test)". Reads and writes must both use this name to meet in the same section.
    section.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return section;
}

QString VariantText(const QVariant& AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return {};
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
    // "0.30000000000000004".
    if (AValue.typeId() == QMetaType::Double)
        return QString::number(AValue.toDouble(), 'g', 15);
    return AValue.toString();
}

TSettingValue::TSettingValue(TConfigItem* AConfigItem, const QString& AName,
    const QVariant& AValueDef, TCongifValueDataType ADataType, TConfigValueType ACongifType)
    : FConfigItem(AConfigItem),
      FManagerSettings(AConfigItem != nullptr ? AConfigItem->ManagerSettings() : nullptr),
      FValueDef(AValueDef), FDataType(ADataType), FCongifType(ACongifType), FNameValue(AName)
{
    // Runs in the body, once FDataType is set, because SetValue chooses by it whether the default
    // is enciphered.
    SetValue(AValueDef);
}

TSettingValue::TSettingValue(TConfigItem* AConfigItem, const TRegValueInfo& ATRegValue)
    : TSettingValue(AConfigItem, ATRegValue.fValueName, ATRegValue.fValueDef, ATRegValue.fDataType,
        ATRegValue.fCongifType)
{
}

TSettingValue::TSettingValue(const TRegValueInfo& ATRegValue) : TSettingValue(nullptr, ATRegValue)
{
}

QVariant TSettingValue::Value() const
{
    if (IsCodeString()) {
        FetchSecret();
        return DecryptCodeString(VariantText(FValue));
    }
    return FValue;
}

void TSettingValue::SetValue(const QVariant& AValue)
{
    if (!IsCodeString()) {
        FValue = AValue;
        return;
    }
    const QString code = EncryptCodeString(VariantText(AValue));
    // The same text again (a page filled back) stays stored as it is.
    if (!FSecretPending && FValue.isValid() && VariantText(FValue) == code)
        return;
    // The old reference stays in FSecretReference, so that StoreSecret can offer it to the store
    // again or give it up. A pending secret that is overwritten here is never fetched.
    FValue = code;
    FSecretPending = false;
    // An emptied text that still has a reference counts as not stored, which makes the next
    // StoreSecret release that reference.
    FSecretStored = code.isEmpty() && FSecretReference.isEmpty();  // nothing to store
}

TSecretStore& TSettingValue::Store() const
{
    if (FManagerSettings == nullptr)
        throw ESecretError(
            QStringLiteral("The %1 belongs to no settings manager, which keeps the passwords")
                .arg(FNameValue));
    return FManagerSettings->SecretStore();
}

void TSettingValue::FetchSecret() const
{
    if (!FSecretPending)
        return;
    QString text;
    try {
        text = Store().fetch(FSecretReference);
    } catch (const ESecretError& e) {
        const QString profile = FConfigItem != nullptr ? FConfigItem->Name() : QString();
        throw ESecretError(QStringLiteral("The stored %1 of the profile \"%2\" cannot be read. %3")
                               .arg(FNameValue, profile, e.message()));
    }
    // Set only after the fetch succeeded: a failed one leaves the secret pending, and the next
    // read tries again. SetValue is not used, as it would mark the text as changed and have it
    // stored once more.
    FValue = EncryptCodeString(text);
    FSecretPending = false;
    FSecretStored = true;
}

void TSettingValue::StoreSecret() const
{
    if (!IsCodeString() || FSecretPending || FSecretStored)
        return;
    const QString text = DecryptCodeString(VariantText(FValue));
    const QString previous = FSecretReference;
    if (text.isEmpty()) {
        FSecretReference.clear();
    } else {
        // The store may answer with another reference than the one offered. If it throws, the old
        // reference stays and FSecretStored remains false, so the next save tries again.
        FSecretReference = Store().store(previous, text);
    }
    // The old entry is handed to the manager instead of being removed here, because the profile
    // text naming the new reference has not been written yet at this point.
    if (!previous.isEmpty() && previous != FSecretReference && FManagerSettings != nullptr)
        FManagerSettings->ForgetSecretLater(previous);
    FSecretStored = true;
}

QString TSettingValue::MonitoredText() const
{
    // The leading control character keeps a reference apart from a plain text that reads the same.
    if (IsCodeString() && (FSecretPending || FSecretStored))
        return QLatin1Char('\1') + FSecretReference;
    return AsString();
}

QString TSettingValue::AsString() const
{
    const QVariant v = Value();
    // Only a variant without a value falls back to the default; an empty string is a value and
    // stays empty.
    if (!v.isValid() || v.isNull())
        return VariantText(FValueDef);
    return VariantText(v);
}

void TSettingValue::SetAsString(const QString& AValue)
{
    QString text = AValue;
    text.replace(QLatin1String("#13#10"), QLatin1String("\r\n"));
    SetValue(text);
    // LoadFromIniFile passes string values through here too, so reading a profile also sets its
    // connection kind.
    if (FNameValue == QLatin1String("DatabaseConnectionType") && FConfigItem != nullptr)
        FConfigItem->SetDatabaseConnectionType(StrToDatabaseConnectionType(text));
}

bool TSettingValue::AsBoolean() const
{
    bool fallback = false;
    if (!variantToBool(FValueDef, fallback))
        fallback = false;
    bool result = false;
    return variantToBool(Value(), result) ? result : fallback;
}

void TSettingValue::SetAsBoolean(bool AValue)
{
    SetValue(AValue);
}

int TSettingValue::AsInteger() const
{
    int result = 0;
    // A value that does not read as an integer gives the default, and 0 when the default does not
    // read as one either.
    if (TryTextToInt(VariantText(Value()), result))
        return result;
    return TextToIntDef(VariantText(FValueDef), 0);
}

void TSettingValue::SetAsInteger(int AValue)
{
    SetValue(AValue);
}

// Compares in the type of the key. A text that does not parse as that type equals nothing, even
// where the value itself falls back to its default. For a code string this fetches a pending
// secret and can throw.
bool TSettingValue::ValueEquals(const QVariant& AValue) const
{
    const QString text = VariantText(AValue);
    switch (FDataType) {
    case TCongifValueDataType::cvdtBoolean: {
        bool b = false;
        return TryTextToBool(text, b) && b == AsBoolean();
    }
    case TCongifValueDataType::cvdtInteger: {
        int i = 0;
        return TryTextToInt(text, i) && i == AsInteger();
    }
    case TCongifValueDataType::cvdtStream:
        return Value() == AValue;
    case TCongifValueDataType::cvdtString:
    case TCongifValueDataType::cvdtCodeString:
        break;
    }
    return AsString() == text;
}

QString TSettingValue::StoredText() const
{
    switch (FDataType) {
    case TCongifValueDataType::cvdtString:
        return CrLfTo(NormaliseLineBreaks(AsString()), kStoredBreak);
    case TCongifValueDataType::cvdtCodeString:
        // A reference not fetched yet is written back as it was read, so saving an untouched
        // password needs no answer from the store.
        if (FSecretPending)
            return FSecretReference;
        if (VariantText(FValue).isEmpty())
            return {};
        // Without this stop, a changed password would be saved under a reference that still leads
        // to the old one, or under none.
        if (!FSecretStored)
            throw EProgrammingError(
                QStringLiteral("The %1 has not been put into the secret store").arg(FNameValue));
        return FSecretReference;
    case TCongifValueDataType::cvdtBoolean:
        return AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
    case TCongifValueDataType::cvdtInteger:
        return QString::number(AsInteger());
    case TCongifValueDataType::cvdtStream:
        break;
    }
    if (FStream.isEmpty())
        return {};
    // The stream's bytes followed by as many zero bytes: the stored form
    // reads them as UTF-16 code units.
    return QString::fromLatin1((FStream + QByteArray(FStream.size(), '\0')).toBase64());
}

void TSettingValue::SaveToIniFile(
    TTbIniFile& AIniFile, const QString& AConfigItemName, bool AWithSecrets) const
{
    if (!IsCodeString()) {
        AIniFile.WriteString(ConfigItemSectionName(AConfigItemName), FNameValue, StoredText());
        return;
    }
    if (!AWithSecrets)
        return;
    // A pending secret has no value in FValue yet; without the fetch the export would silently
    // leave it out.
    FetchSecret();
    const QString code = VariantText(FValue);
    if (!code.isEmpty())
        AIniFile.WriteString(ConfigItemSectionName(AConfigItemName), FNameValue, code);
}

void TSettingValue::SaveToIniFile(QStringList& AStrList, const QString& /*AConfigItemName*/) const
{
    // Does nothing for types other than code strings.
    StoreSecret();
    AStrList.append(FNameValue + QLatin1Char('=') + StoredText());
}

std::optional<QString> TSettingValue::StoredEntry(
    const TTbIniFile& AIniFile, const QString& AConfigItemName) const
{
    const QString section = ConfigItemSectionName(AConfigItemName);
    const QString entry = FindEntryName(AIniFile, section, FNameValue);
    if (!AIniFile.ValueExists(section, entry))
        return std::nullopt;
    return AIniFile.ReadString(section, entry, QString());
}

QString TSettingValue::FindEntryName(
    const TTbIniFile& AIniFile, const QString& ASection, const QString& AName) const
{
    // The key's own name wins over its pseudonyms, which are tried in list order. When none exists
    // the own name comes back, so that a following ReadString gives its default.
    if (AIniFile.ValueExists(ASection, AName) || FManagerSettings == nullptr)
        return AName;
    for (const QString& alt : FManagerSettings->PseudonymList(AName))
        if (AIniFile.ValueExists(ASection, alt))
            return alt;
    return AName;
}

void TSettingValue::LoadFromIniFile(const TTbIniFile& AIniFile, const QString& AConfigItemName)
{
    const QString section = ConfigItemSectionName(AConfigItemName);
    const QString entry = FindEntryName(AIniFile, section, FNameValue);
    const QString defText = VariantText(FValueDef);
    switch (FDataType) {
    case TCongifValueDataType::cvdtBoolean: {
        // Without an entry of its own, this key is derived from DatabaseVersion: a blank version
        // or one containing "embedded" in any case gives true. So "5.0 Embedded" gives true and
        // "5.0" false.
        if (FNameValue.compare(QLatin1String("UseEmbeddedServer"), Qt::CaseInsensitive) == 0
            && !AIniFile.ValueExists(section, QStringLiteral("UseEmbeddedServer"))) {
            const QString version = TrimText(AIniFile.ReadString(section,
                FindEntryName(AIniFile, section, QStringLiteral("DatabaseVersion")), defText));
            SetAsBoolean(version.isEmpty()
                || version.contains(QLatin1String("embedded"), Qt::CaseInsensitive));
            return;
        }
        bool fallback = false;
        variantToBool(FValueDef, fallback);
        bool b = false;
        SetAsBoolean(TryTextToBool(AIniFile.ReadString(section, entry, defText), b) ? b : fallback);
        return;
    }
    case TCongifValueDataType::cvdtInteger: {
        int i = 0;
        SetAsInteger(TryTextToInt(AIniFile.ReadString(section, entry, defText), i)
                ? i
                : TextToIntDef(defText, 0));
        return;
    }
    case TCongifValueDataType::cvdtString:
        SetAsString(ToCrLf(AIniFile.ReadString(section, entry, defText), kStoredBreak));
        return;
    case TCongifValueDataType::cvdtCodeString: {
        const QString text = AIniFile.ReadString(section, entry, defText);
        if (TSecretStore::isReference(text)) {
            // The former value is dropped so that nothing stale can be read before the fetch.
            // Stored is set as well, since the store already holds this secret and a save has
            // nothing to put there.
            FValue = QVariant();
            FSecretReference = text;
            FSecretPending = true;
            FSecretStored = true;
            return;
        }
        // An earlier code string: the next save moves it into the store.
        SetAsString(ToCrLf(DecryptCodeString(text), kStoredBreak));
        return;
    }
    case TCongifValueDataType::cvdtStream:
        break;
    }
    const QString text = ToCrLf(AIniFile.ReadString(section, entry, defText), kStoredBreak);
    // Cleared first, so that a failed decode does not leave the bytes of an earlier load.
    FStream.clear();
    try {
        const QByteArray decoded = DecodeBase64Checked(text);
        // Drops the zero bytes that StoredText appended: a stream of 2 bytes is stored as 4, and
        // the first 2 are kept.
        FStream = decoded.left(decoded.size() / 2);
    } catch (const EBase64Error&) {
        // an undecodable text leaves the stream empty
    }
}

}  // namespace tb
