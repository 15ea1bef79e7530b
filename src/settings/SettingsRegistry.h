#pragma once
// The program's registry: string and binary values under keys such as
// "\Software\Vantrope Tillbay for OpenCart\Settings", kept in one QSettings
// ini file per program name in $XDG_CONFIG_HOME/<program name>/registry.ini
// (folder 0700, file 0600, replaced atomically on Flush). Keys below the
// program name become groups ("Settings", "SettingsList", "Plugins/...").
// An object belongs to one thread; changes reach the file on Flush.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace tb {

// "Vantrope Tillbay for OpenCart": the company name, a blank, the short name.
QString InternalProjectName();
// "\Software\<internal project name>"
QString RegistryRootKey();
// $XDG_CONFIG_HOME (~/.config when unset or relative).
QString ConfigHomeFolder();

class TSettingsRegistry {
public:
    // AKey: a full key path "\Software\<program>\<sub key>".
    explicit TSettingsRegistry(const QString& AKey);
    ~TSettingsRegistry();
    TSettingsRegistry(const TSettingsRegistry&) = delete;
    TSettingsRegistry& operator=(const TSettingsRegistry&) = delete;

    const QString& FileName() const { return FFileName; }
    bool KeyExists() const;  // the key holds values or sub keys
    QStringList ValueNames() const;
    bool ValueExists(const QString& AName) const;
    // Empty when missing or not a string.
    std::optional<QString> ReadString(const QString& AName) const;
    // Empty when missing or not binary.
    std::optional<QByteArray> ReadBinary(const QString& AName) const;
    void WriteString(const QString& AName, const QString& AValue);
    void WriteBinary(const QString& AName, const QByteArray& AValue);
    void DeleteValue(const QString& AName);
    // A value as stored, whatever its type (for copies).
    QVariant ReadValue(const QString& AName) const;
    void WriteValue(const QString& AName, const QVariant& AValue);
    // Writes the file; false (and the previous file kept whole) when that
    // fails.
    bool Flush();

private:
    QString FFileName;
    QString FGroup;
    std::unique_ptr<QSettings> FSettings;
};

}  // namespace tb
