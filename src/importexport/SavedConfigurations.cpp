/*
 * Keeps named configurations in registry values and text files, and moves the secrets inside their
 * FTP settings texts between an enciphered form and references into a secret store. Protecting,
 * revealing and stripping secrets all go through changeFtpSecrets, which finds the FTP texts in a
 * line and asks a callback for each secret's new value. Saving a collection protects its lists
 * first, then clears the earlier registry values and writes the stream in chunks; loading joins
 * the chunks again in index order. No state is held here between calls: it lives in the registry,
 * the store and the caller's lists.
 */
#include "importexport/SavedConfigurations.h"

#include "foundation/Base64.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/StringListCollection.h"
#include "platform/botan/Ciphers.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>
#include <optional>

namespace tb {

namespace {

// Ends every value of the older engine's compound option texts.
const QString kConfigCompoundSeparator = QStringLiteral("~|[{|}--->{|}]|~");
// Matched exactly and with case against the text before a line's first "=".
const QStringList kConfigFtpSecretNames = {QStringLiteral("FTPUserPassword"),
    QStringLiteral("FTPUserPrivateKey"), QStringLiteral("UseFTPProxyUserPassword")};

QString chunkName(const QString& AValueName, int AIndex)
{
    return QStringLiteral("%1_%2").arg(AValueName).arg(AIndex);
}

QString encodingFlagName(const QString& AValueName)
{
    return AValueName + QStringLiteral("_EncodingUtf8");
}

// A cheap test before decoding: "abc" fails on its length, "ab-=" on the hyphen. "=" is accepted
// at any position, so a text that passes can still make the decoder throw; ftpTextLines catches
// that.
bool isBase64Text(const QString& AText)
{
    if (AText.isEmpty() || AText.size() % 4 != 0)
        return false;
    // The limit of 128 keeps out letters and digits beyond ASCII, which isLetterOrNumber also
    // accepts.
    for (const QChar c : AText)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'/' && c != u'=')
            return false;
    return true;
}

// The lines of an FTP settings text; empty when the text is none.
std::optional<QStringList> ftpTextLines(const QString& AText)
{
    if (!isBase64Text(AText))
        return std::nullopt;
    try {
        // An ordinary value can look like Base64: "True" has four letters and passes the test
        // above. The first line must therefore start with "FTPProtocol=" before the text counts as
        // FTP settings.
        const QStringList lines = TTbIniFile::SplitLines(Base64ToUnicode(AText));
        if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("FTPProtocol=")))
            return lines;
    } catch (const EBase64Error&) {
    }
    return std::nullopt;
}

// Blank lines are dropped and each kept line ends in CR LF, the last one too.
QString ftpText(const QStringList& ALines)
{
    QString text;
    for (const QString& line : ALines)
        if (!line.isEmpty())
            text += line + QStringLiteral("\r\n");
    return UnicodeToBase64(text);
}

// A secret of an FTP text: the configuration line's name, the value's
// place in a compound text, the secret's name.
struct TSecretPlace {
    // Line name, index of the compound part and field name, such as "ftp/0/FTPUserPassword".
    // ProtectConfigSecrets matches a secret with its earlier reference by this key, so a part that
    // moves to another index no longer matches.
    QString key;
    // What follows the first "=" of the secret's line: an enciphered secret or a reference, as it
    // was stored.
    QString value;
};

// Each secret line of every FTP text in the line goes through AChange: its
// new value, or nothing to leave the secret out.
using TSecretChange = std::function<std::optional<QString>(const TSecretPlace& APlace)>;

// Returns the line exactly as it came when it has no "=" or no secret changed, so callers can
// compare the result with the input. A plain value is handled as a compound of one part with index
// 0.
QString changeFtpSecrets(const QString& ALine, const TSecretChange& AChange)
{
    const qsizetype eq = ALine.indexOf(u'=');
    if (eq < 0)
        return ALine;
    const QString name = ALine.left(eq);
    // Only the first "=" divides name and value; later ones can be Base64 padding and belong to
    // the value.
    QStringList parts = ALine.mid(eq + 1).split(kConfigCompoundSeparator);
    bool changed = false;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        auto lines = ftpTextLines(parts[p]);
        if (!lines)
            continue;
        QStringList kept;
        for (const QString& line : *lines) {
            const qsizetype at = line.indexOf(u'=');
            // A line without "=" gets an empty field name, which is no secret's name, so it is
            // kept.
            const QString field = at < 0 ? QString() : line.left(at);
            if (!kConfigFtpSecretNames.contains(field)) {
                kept.append(line);
                continue;
            }
            const auto value =
                AChange({name + QLatin1Char('/') + QString::number(p) + QLatin1Char('/') + field,
                    line.mid(at + 1)});
            // No value and an empty value both drop the line. A secret that is already empty
            // therefore disappears even if the callback returns it unchanged.
            if (value && !value->isEmpty())
                kept.append(field + QLatin1Char('=') + *value);
        }
        // A part is encoded again only when its lines differ, so untouched parts keep their stored
        // text.
        if (kept != *lines) {
            parts[p] = ftpText(kept);
            changed = true;
        }
    }
    return changed ? name + QLatin1Char('=') + parts.join(kConfigCompoundSeparator) : ALine;
}

// The references the lines hold, by their place.
QHash<QString, QString> referencesOf(const QStringList& ALines)
{
    QHash<QString, QString> refs;
    // Used for reading only: the callback hands every value back and the resulting line is
    // ignored. If a key occurs twice, the later reference replaces the earlier.
    for (const QString& line : ALines)
        changeFtpSecrets(line, [&](const TSecretPlace& APlace) -> std::optional<QString> {
            if (TSecretStore::isReference(APlace.value))
                refs.insert(APlace.key, APlace.value);
            return APlace.value;
        });
    return refs;
}

}  // namespace

QString SettingsListRegistryKey()
{
    return RegistryRootKey() + QStringLiteral("\\SettingsList");
}

bool IsValidConfigName(const QString& AName)
{
    // Two dots in a row are refused anywhere: "a..b" fails while "v1.2" passes.
    if (AName.trimmed().isEmpty() || AName.contains(QLatin1String("..")))
        return false;
    for (const QChar c : AName)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

void LoadConfigurationFromRegistry(TStringListCollection& AListConfiguration,
    const QString& ARegistryKeyValue, const QString& AKey)
{
    const TSettingsRegistry registry(AKey);
    if (!registry.KeyExists())
        return;
    const QString flag = encodingFlagName(ARegistryKeyValue);
    // Without the flag, or with a flag of 0, the stream is read as 8-bit strings.
    const bool wide = registry.ValueExists(flag) && registry.ReadValue(flag).toInt() != 0;
    QByteArray stream;
    // The single value wins over chunks, which is why saving has to delete it.
    if (registry.ValueExists(ARegistryKeyValue)) {
        stream = registry.ReadBinary(ARegistryKeyValue).value_or(QByteArray());
    } else {
        // A missing V_0 is passed over when V_1 is there; the first gap
        // after that ends the run.
        int i = 0;
        do {
            if (const auto chunk = registry.ReadBinary(chunkName(ARegistryKeyValue, i)))
                stream += *chunk;
            ++i;
        } while (registry.ValueExists(chunkName(ARegistryKeyValue, i)));
    }
    if (stream.isEmpty())
        return;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    AListConfiguration.LoadFromStream(buffer, !wide);
}

bool SaveConfigurationToRegistry(TStringListCollection& AListConfiguration,
    const QString& ARegistryKeyValue, TSecretStore* ASecrets, const QString& AKey)
{
    if (ASecrets != nullptr) {
        TStringList names;
        AListConfiguration.NamesToList(names);
        // Works on the collection's own lists and passes no earlier lines, so no reference is
        // forgotten here. It comes before the registry is touched: if the store throws, the saved
        // values are still the old ones.
        for (int i = 0; i < names.Count(); ++i)
            ProtectConfigSecrets(AListConfiguration.GetListByName(names[i]), *ASecrets);
    }
    TSettingsRegistry registry(AKey);
    // Loading looks for this value first, so one left behind would hide the chunks written below.
    if (registry.ValueExists(ARegistryKeyValue))
        registry.DeleteValue(ARegistryKeyValue);
    int i = 0;
    // Old chunks go before new ones are written. If three existed and the new stream needs one,
    // the remaining two would otherwise be read as its continuation. The first pass does not ask
    // whether chunk 0 exists, as the loader too goes on to chunk 1 without it.
    do {
        registry.DeleteValue(chunkName(ARegistryKeyValue, i));
        ++i;
    } while (registry.ValueExists(chunkName(ARegistryKeyValue, i)));
    QByteArray stream;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    // False selects the wide form and must agree with the flag value 1 written below.
    AListConfiguration.SaveToStream(buffer, false);
    // A stream of 250,000 bytes becomes chunks of 102,401, 102,401 and 45,198 bytes. An empty
    // stream writes no chunk, and loading then leaves the collection as it is.
    for (qsizetype at = 0, j = 0; at < stream.size(); at += kConfigChunkSize, ++j)
        registry.WriteBinary(
            chunkName(ARegistryKeyValue, int(j)), stream.mid(at, kConfigChunkSize));
    registry.WriteValue(encodingFlagName(ARegistryKeyValue), 1);
    return registry.Flush();
}

QString GetConfigNames(const QString& ARegistryKeyValue, const QString& AKey)
{
    TStringListCollection collection;
    LoadConfigurationFromRegistry(collection, ARegistryKeyValue, AKey);
    return collection.NamesToString();
}

QByteArray ConfigFileBytes(const QStringList& ALines)
{
    QString text;
    for (const QString& line : ALines)
        text += line + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QStringList ReadConfigFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = TTbIniFile::SplitLines(QString::fromUtf8(bytes));
    // Blank lines at the end are dropped, those in between stay.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WriteConfigFile(const QString& AFileName, const QStringList& ALines)
{
    WritePrivateFile(AFileName, ConfigFileBytes(ALines));
}

// "Daily.v2.cfg" gives "Daily.v2", since the suffix is what follows the last dot. A name without a
// suffix is returned whole.
QString ConfigNameOfFile(const QString& AFileName)
{
    const QString name = QFileInfo(AFileName).fileName();
    const QString extension = QFileInfo(AFileName).suffix();
    if (extension.isEmpty())
        return name;
    return name.left(name.indexOf(QLatin1Char('.') + extension));
}

// Lines are changed in place one after another. If the store throws, the lines before that point
// are already changed and no earlier reference has been forgotten.
void ProtectConfigSecrets(TStringList& ALines, TSecretStore& ASecrets, const QStringList& AReuse)
{
    const QHash<QString, QString> earlier = referencesOf(AReuse);
    QSet<QString> used;
    for (int i = 0; i < ALines.Count(); ++i) {
        const QString line =
            changeFtpSecrets(ALines[i], [&](const TSecretPlace& APlace) -> std::optional<QString> {
                if (TSecretStore::isReference(APlace.value)) {
                    // Marked as used so that the sweep at the end does not forget a reference the
                    // lines still hold.
                    used.insert(APlace.value);
                    return APlace.value;
                }
                // A value that deciphers to nothing is not stored; its line is left out of the FTP
                // text.
                const QString secret = DecryptStr(APlace.value);
                if (secret.isEmpty())
                    return std::nullopt;
                // The earlier reference is empty when AReuse had no secret at this key.
                const QString reference = ASecrets.store(earlier.value(APlace.key), secret);
                used.insert(reference);
                return reference;
            });
        if (line != ALines[i])
            ALines.SetStrings(i, line);
    }
    // Runs after all lines, because a reference missing from one line may turn up in a later one.
    for (const QString& reference : earlier)
        if (!used.contains(reference))
            ASecrets.forget(reference);
}

QStringList RevealConfigSecrets(const QStringList& ALines, TSecretStore& ASecrets)
{
    QStringList lines;
    for (const QString& line : ALines)
        lines.append(
            changeFtpSecrets(line, [&](const TSecretPlace& APlace) -> std::optional<QString> {
                if (!TSecretStore::isReference(APlace.value))
                    return APlace.value;
                try {
                    // The store yields the plain secret, so it is enciphered again before it goes
                    // into the line.
                    return EncryptStr(ASecrets.fetch(APlace.value));
                } catch (const std::exception& e) {
                    LogException(e, QStringLiteral("RevealConfigSecrets"));
                    // Drops this one secret line; the other settings of the FTP text stay.
                    return std::nullopt;
                }
            }));
    return lines;
}

// Removes enciphered secrets and references alike, without touching the store.
QStringList StripConfigSecrets(const QStringList& ALines)
{
    QStringList lines;
    for (const QString& line : ALines)
        lines.append(changeFtpSecrets(
            line, [](const TSecretPlace&) -> std::optional<QString> { return std::nullopt; }));
    return lines;
}

}  // namespace tb
