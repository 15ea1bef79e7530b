#pragma once
// One declared settings key (TRegValueInfo) and one stored value
// (TSettingValue): a value of a connection profile or a global value of the
// settings manager, with its typed reads and writes and its stored text in
// ini sections. The classes hold no lock: profile values are reached under
// the profile's lock, global values under the manager's.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace tb {

class TConfigItem;
class TCustomManagerSettings;
class TSecretStore;
class TTbIniFile;

enum class TCongifValueDataType {
    cvdtString = 0,
    cvdtCodeString = 1,
    cvdtBoolean = 2,
    cvdtInteger = 3,
    cvdtStream = 4
};
enum class TConfigValueType { cvtDatabase = 0, cvtConfigList = 1, cvtIniFile = 2, cvtRegistry = 3 };

inline bool IsConfigListTypes(TConfigValueType A)
{
    return A == TConfigValueType::cvtDatabase || A == TConfigValueType::cvtConfigList;
}
inline bool IsDatabaseItemTypes(TConfigValueType A)
{
    return A == TConfigValueType::cvtDatabase;
}
inline bool IsIniFileItemTypes(TConfigValueType A)
{
    return A != TConfigValueType::cvtRegistry;
}

class TRegValueInfo {
public:
    TRegValueInfo(const QString& AName, const QVariant& AValueDef, TCongifValueDataType ADataType,
        TConfigValueType ACongifType)
        : fValueName(AName), fValueDef(AValueDef), fDataType(ADataType), fCongifType(ACongifType)
    {
    }

    QString fValueName;
    QVariant fValueDef;
    TCongifValueDataType fDataType;
    TConfigValueType fCongifType;

    bool IsConfigListTypes() const { return tb::IsConfigListTypes(fCongifType); }
    bool IsDatabaseItemTypes() const { return tb::IsDatabaseItemTypes(fCongifType); }
    bool IsIniFileItemTypes() const { return tb::IsIniFileItemTypes(fCongifType); }
};

// The section of a profile in an ini file: "[" and "]" become "(" and ")".
QString ConfigItemSectionName(const QString& AConfigItemName);

// The Delphi-style text of a variant: Booleans "True"/"False", null empty.
QString VariantText(const QVariant& AValue);

class TSettingValue {
public:
    TSettingValue(TConfigItem* AConfigItem, const QString& AName, const QVariant& AValueDef,
        TCongifValueDataType ADataType, TConfigValueType ACongifType);
    TSettingValue(TConfigItem* AConfigItem, const TRegValueInfo& ATRegValue);
    explicit TSettingValue(const TRegValueInfo& ATRegValue);

    TConfigItem* ConfigItem() const { return FConfigItem; }
    TCustomManagerSettings* ManagerSettings() const { return FManagerSettings; }
    TCongifValueDataType DataTypeValue() const { return FDataType; }
    void SetDataTypeValue(TCongifValueDataType A) { FDataType = A; }
    TConfigValueType CongifType() const { return FCongifType; }
    void SetCongifType(TConfigValueType A) { FCongifType = A; }
    const QString& NameValue() const { return FNameValue; }
    void SetNameValue(const QString& A) { FNameValue = A; }

    // For code strings Value gives the deciphered text and takes plain text;
    // the object only ever holds the enciphered form. A code string read from
    // the profile text is a reference into the manager's secret store, whose
    // secret is fetched on the first read: Value then throws ESecretError
    // when the store cannot give it.
    QVariant Value() const;
    void SetValue(const QVariant& AValue);
    const QVariant& ValueDef() const { return FValueDef; }
    // The raw stored variant (for code strings the cipher text).
    const QVariant& StoredVariant() const { return FValue; }

    QString AsString() const;
    // "#13#10" becomes a line break; DatabaseConnectionType also sets the
    // owning profile's connection kind.
    void SetAsString(const QString& AValue);
    bool AsBoolean() const;
    void SetAsBoolean(bool AValue);
    int AsInteger() const;
    void SetAsInteger(int AValue);
    QByteArray& Stream() { return FStream; }
    const QByteArray& Stream() const { return FStream; }

    bool IsString() const { return FDataType == TCongifValueDataType::cvdtString; }
    bool IsCodeString() const { return FDataType == TCongifValueDataType::cvdtCodeString; }
    bool IsBoolean() const { return FDataType == TCongifValueDataType::cvdtBoolean; }
    bool IsInteger() const { return FDataType == TCongifValueDataType::cvdtInteger; }
    bool IsStream() const { return FDataType == TCongifValueDataType::cvdtStream; }
    bool IsConfigListTypes() const { return tb::IsConfigListTypes(FCongifType); }
    bool IsDatabaseItemTypes() const { return tb::IsDatabaseItemTypes(FCongifType); }
    bool IsIniFileItemTypes() const { return tb::IsIniFileItemTypes(FCongifType); }

    bool ValueEquals(const QVariant& AValue) const;

    // The stored text of the value in ini sections and the profile text.
    // Any line break (CR LF, or a lone CR or LF) is stored as "/r/n". A code
    // string gives its reference in the secret store (empty for an empty
    // text): StoreSecret puts a changed one there first.
    QString StoredText() const;
    // Exported ini files hold no code strings unless the user asked for
    // them (AWithSecrets): then a password or key is written enciphered, as
    // earlier code strings were stored, never as plain text or as a
    // reference into this installation's store. Throws ESecretError when a
    // secret asked for cannot be read.
    void SaveToIniFile(
        TTbIniFile& AIniFile, const QString& AConfigItemName, bool AWithSecrets = false) const;
    // The profile text: code strings are stored first (throws ESecretError).
    void SaveToIniFile(QStringList& AStrList, const QString& AConfigItemName) const;
    // Code strings take a reference (fetched when first read), an earlier
    // code string (moved into the store by the next save) or an empty text.
    void LoadFromIniFile(const TTbIniFile& AIniFile, const QString& AConfigItemName);
    // The entry's text as LoadFromIniFile finds it; empty when missing.
    std::optional<QString> StoredEntry(
        const TTbIniFile& AIniFile, const QString& AConfigItemName) const;

    // Code strings. The reference under which the store keeps (or will be
    // asked for) the value; empty when none.
    const QString& SecretReference() const { return FSecretReference; }
    // Read from the profile text and not fetched yet.
    bool SecretPending() const { return FSecretPending; }
    // Puts a changed, non-empty text into the store (an empty one gives up
    // its reference to ForgetSecrets of the manager). Throws ESecretError.
    void StoreSecret() const;
    // What change monitoring compares: the text, or for a code string that
    // the store holds its reference (so that watching never fetches it).
    QString MonitoredText() const;

private:
    QString FindEntryName(
        const TTbIniFile& AIniFile, const QString& ASection, const QString& AName) const;
    void FetchSecret() const;
    TSecretStore& Store() const;

    TConfigItem* FConfigItem = nullptr;
    TCustomManagerSettings* FManagerSettings = nullptr;
    // Code strings fetch and store lazily, from const reads and saves.
    mutable QVariant FValue;
    mutable QString FSecretReference;
    mutable bool FSecretPending = false;
    // The store holds the current text under FSecretReference.
    mutable bool FSecretStored = false;
    QVariant FValueDef;
    QByteArray FStream;
    TCongifValueDataType FDataType;
    TConfigValueType FCongifType;
    QString FNameValue;
};

}  // namespace tb
