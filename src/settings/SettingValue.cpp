#include "settings/SettingValue.h"

#include "foundation/Base64.h"
#include "settings/CodeString.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/IniFile.h"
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
    section.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return section;
}

QString VariantText(const QVariant& AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return {};
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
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
    if (IsCodeString())
        return DecryptCodeString(VariantText(FValue));
    return FValue;
}

void TSettingValue::SetValue(const QVariant& AValue)
{
    if (IsCodeString())
        FValue = EncryptCodeString(VariantText(AValue));
    else
        FValue = AValue;
}

QString TSettingValue::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return VariantText(FValueDef);
    return VariantText(v);
}

void TSettingValue::SetAsString(const QString& AValue)
{
    QString text = AValue;
    text.replace(QLatin1String("#13#10"), QLatin1String("\r\n"));
    SetValue(text);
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
    if (TryTextToInt(VariantText(Value()), result))
        return result;
    return TextToIntDef(VariantText(FValueDef), 0);
}

void TSettingValue::SetAsInteger(int AValue)
{
    SetValue(AValue);
}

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
        return EncryptCodeString(CrLfTo(NormaliseLineBreaks(AsString()), kStoredBreak));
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

void TSettingValue::SaveToIniFile(TTbIniFile& AIniFile, const QString& AConfigItemName) const
{
    AIniFile.WriteString(ConfigItemSectionName(AConfigItemName), FNameValue, StoredText());
}

void TSettingValue::SaveToIniFile(QStringList& AStrList, const QString& /*AConfigItemName*/) const
{
    AStrList.append(FNameValue + QLatin1Char('=') + StoredText());
}

QString TSettingValue::FindEntryName(
    const TTbIniFile& AIniFile, const QString& ASection, const QString& AName) const
{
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
    case TCongifValueDataType::cvdtCodeString:
        SetAsString(
            ToCrLf(DecryptCodeString(AIniFile.ReadString(section, entry, defText)), kStoredBreak));
        return;
    case TCongifValueDataType::cvdtStream:
        break;
    }
    const QString text = ToCrLf(AIniFile.ReadString(section, entry, defText), kStoredBreak);
    FStream.clear();
    try {
        const QByteArray decoded = DecodeBase64Checked(text);
        FStream = decoded.left(decoded.size() / 2);
    } catch (const EBase64Error&) {
        // an undecodable text leaves the stream empty
    }
}

}  // namespace tb
