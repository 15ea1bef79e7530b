#pragma once
// Named configurations of one import, export or backup operation as the
// program keeps them: one collection per operation in the registry's
// "SettingsList" key (the collection stream cut into values V_0, V_1, ... of
// at most 102,401 bytes, beside V_EncodingUtf8 = 1; an older single value V
// or a stream of 8-bit strings is still read), and one configuration per
// .cfg file (UTF-8 with byte-order mark, CR LF). The FTP passwords that
// configurations carry in their FTP settings texts are kept in the secret
// store: a stored configuration holds its reference in the password's
// place. GUI thread (the registry object is not shared).

#include "foundation/StringList.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TSecretStore;
class TStringListCollection;

// The largest registry value of one chunk of the collection stream.
constexpr int kConfigChunkSize = 102401;

// "\Software\<program>\SettingsList".
QString SettingsListRegistryKey();

// Whether a configuration name can also name a file: not blank, no path
// separator, no "..", no control character.
bool IsValidConfigName(const QString& AName);

// Reads the operation's values into the collection; a missing key or
// stream leaves it as it is.
void LoadConfigurationFromRegistry(TStringListCollection& AListConfiguration,
    const QString& ARegistryKeyValue, const QString& AKey = SettingsListRegistryKey());
// Writes the whole collection (wide form), removing the older single value
// and every earlier chunk; false (the registry unchanged) when the registry
// file cannot be written. FTP passwords still in the enciphered form move
// into ASecrets first (when given), in the collection too.
bool SaveConfigurationToRegistry(TStringListCollection& AListConfiguration,
    const QString& ARegistryKeyValue, TSecretStore* ASecrets,
    const QString& AKey = SettingsListRegistryKey());
// The sorted names of the operation's configurations, joined by CR LF.
QString GetConfigNames(
    const QString& ARegistryKeyValue, const QString& AKey = SettingsListRegistryKey());

// The .cfg form: every line ended by CR LF, UTF-8 with byte-order mark.
QByteArray ConfigFileBytes(const QStringList& ALines);
// A .cfg file's lines (a byte-order mark skipped). Throws EInOutError when
// it cannot be read.
QStringList ReadConfigFile(const QString& AFileName);
// Writes atomically. Throws EInOutError.
void WriteConfigFile(const QString& AFileName, const QStringList& ALines);
// The configuration name of a .cfg file: its name without folder, cut where
// its extension starts.
QString ConfigNameOfFile(const QString& AFileName);

// The FTP settings texts of the lines (a whole value, or one value of a
// compound option text) with their secrets moved into the store: each
// enciphered secret becomes a reference, the one AReuse held for the same
// key when there is one. References no longer used in a line of AReuse
// are forgotten. Throws ESecretError when the store refuses.
void ProtectConfigSecrets(
    TStringList& ALines, TSecretStore& ASecrets, const QStringList& AReuse = {});
// The lines as their clients read them: references back in the enciphered
// form (a secret that cannot be read is left out, and logged).
QStringList RevealConfigSecrets(const QStringList& ALines, TSecretStore& ASecrets);
// The lines without the FTP secrets (for a file that leaves them out).
QStringList StripConfigSecrets(const QStringList& ALines);

}  // namespace tb
