/*
 * Holds the wizard's rules for names, URLs and texts: checking and proposing profile names,
 * deriving a local database name and the bridge URL, and building the summary and field hints. The
 * functions keep no state; the name checks read the existing profiles through the manager settings
 * unless the caller passes its own test. Proposed names are cleaned by replacing unwanted
 * characters with "_" and then collapsing runs of it, in that order, because the replacing creates
 * the runs.
 */
#include "connsetup/WizardRules.h"

#include "connsetup/WizardTexts.h"
#include "platform/curl/InternetUtils.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsText.h"

#include <QtCore/QUrl>

namespace tb {

namespace {

// The mask has one fixed length, so it does not show how long the password is, or whether there is
// one.
const QString kWizardRulesMaskedPassword = QStringLiteral("**********");

// Profiles live in an ini file whose section look-ups ignore letter case, so
// two names that differ only in case would be one section there.
bool wizardRulesNameTaken(const QString& AName)
{
    // The list is compared without regard to letter case first. A name that matches nothing there
    // is still put to the manager's own look-up.
    QStringList names;
    ManagerSettings().GetConfigNames(names, true);
    for (const QString& name : names)
        if (name.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return ManagerSettings().ConfigNameExists(AName);
}

void wizardRulesReplaceEach(QString& AText, QStringView AChars, QChar ABy)
{
    for (QChar& c : AText)
        if (AChars.contains(c))
            c = ABy;
}

// One pass of replace only halves a run, so it repeats until no pair is left: "____" becomes "__"
// and then "_". Every pass shortens the text, so the loop ends.
void wizardRulesCollapse(QString& AText)
{
    const QString pair = QStringLiteral("__");
    while (AText.contains(pair))
        AText.replace(pair, QStringLiteral("_"));
}

QString wizardRulesYesNo(bool AValue)
{
    return AValue ? QStringLiteral("Yes") : QStringLiteral("No");
}

// An empty password is masked too when AShow is false, so the summary does not reveal that it is
// missing.
QString wizardRulesPassword(const QString& APassword, bool AShow)
{
    return AShow ? APassword : kWizardRulesMaskedPassword;
}

QString wizardRulesLine(const char* ALabel, const QString& AValue)
{
    return QString::fromLatin1(ALabel) + AValue;
}

// The overload for numbers. A bool handed over directly would land here and print 1 or 0, so the
// summary passes its flags through wizardRulesYesNo.
QString wizardRulesLine(const char* ALabel, int AValue)
{
    return QString::fromLatin1(ALabel) + QString::number(AValue);
}

}  // namespace

// The check and the hint both read this set, so a character added here is refused and listed at
// once.
QString kConfigNameForbiddenChars()
{
    return QStringLiteral("\"*/:<=>?\\|");
}

bool IsConfigNameCharForbidden(QChar AChar)
{
    return kConfigNameForbiddenChars().contains(AChar);
}

QString ConfigNameForbiddenCharsHint()
{
    QStringList chars;
    for (QChar c : kConfigNameForbiddenChars())
        chars.append(QString(c));
    return QString(8, QLatin1Char(' ')) + chars.join(QStringLiteral(", "));
}

// An empty result means the name is accepted; otherwise it is the text to show. AName is trimmed
// in place even when the check fails, so the caller goes on with the name that was tested.
QString CheckConfigName(
    QString& AName, bool AIsNew, const QString& AEditedName, const TConfigNameExists& ANameExists)
{
    AName = TrimText(AName);
    if (AName.isEmpty())
        return kcvSpecifyConfigName;
    if (AName.size() > kMaxConfigNameLength)
        return kcvConfigNameTooLong + QLatin1Char('\n');
    // Typed characters are dropped by the field; pasted ones end up here.
    for (QChar c : AName)
        if (IsConfigNameCharForbidden(c))
            return kcvConfigNameForbiddenChars + QLatin1Char('\n') + ConfigNameForbiddenCharsHint();
    // A profile must not collide with itself. When "Shop" is edited, both "Shop" and "shop" pass
    // without a look-up, while a new profile goes through it.
    if (!AIsNew && AName.compare(TrimText(AEditedName), Qt::CaseInsensitive) == 0)
        return QString();
    // The caller's test replaces the look-up in the stored profiles completely; it is not asked in
    // addition.
    const bool taken = ANameExists ? ANameExists(AName) : wizardRulesNameTaken(AName);
    return taken ? kcvConfigNameExists : QString();
}

QString DefaultConfigName(const QString& AStoreUrl, TDatabaseConnectionType AKind)
{
    const QString kind = AKind == TDatabaseConnectionType::dctBridge ? QStringLiteral("Bridge")
                                                                     : QStringLiteral("Direct");
    // The kind is part of the name so that a bridge profile and a direct one for the same store
    // get different proposals.
    QString name = TrimText(AStoreUrl) + QStringLiteral(" (") + kind + QLatin1Char(')');
    for (const char* part : {"https://", "http://", "www."})
        name.remove(QLatin1String(part), Qt::CaseInsensitive);
    wizardRulesReplaceEach(name, u"\\/*:?<>|\"#',%@", QLatin1Char('_'));
    wizardRulesCollapse(name);
    return name;
}

QString UniqueDefaultConfigName(const QString& ADefaultName, const TConfigNameExists& ANameExists)
{
    // Numbering starts at 1 and the bare name is not tried: with "shop_1" taken the result is
    // "shop_2". The loop ends only when the test reports a name as free, so a test passed in must
    // do so at some point.
    for (int n = 1;; ++n) {
        const QString name = ADefaultName + QLatin1Char('_') + QString::number(n);
        if (!(ANameExists ? ANameExists(name) : wizardRulesNameTaken(name)))
            return name;
    }
}

QString LocalDatabaseNameFromStoreUrl(const QString& AStoreUrl)
{
    const QString field = TrimText(AStoreUrl);
    QString text = field;
    // Without a scheme QUrl would read the whole text as a path and find no host.
    if (!text.contains(QLatin1String("://")))
        text = QStringLiteral("http://") + text;
    const QUrl url(text);
    // The encoded form turns an international host name into ASCII, so its letters are not lost in
    // the character check at the end.
    const QString host = url.host(QUrl::FullyEncoded);
    // The path up to its last "/" and the document after it.
    const QString fullPath = url.path();
    const qsizetype slash = fullPath.lastIndexOf(QLatin1Char('/'));
    QString path = slash < 0 ? QString() : fullPath.left(slash + 1);
    const QString document = fullPath.mid(slash + 1);
    // No folder before the document: in "shop/en" the last part is itself the folder and is used,
    // while in "shop/index.php" it is the start page and is left out.
    if (path.size() <= 1)
        path = document.startsWith(QLatin1String("index."), Qt::CaseInsensitive) ? QString()
                                                                                 : document;

    QString name = host;
    if (!path.isEmpty()) {
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // Only the last folder counts, so "/a/b/" adds "b". Without a slash lastIndexOf gives -1,
        // and the +1 makes mid start at 0 and take the whole path.
        name = host + QLatin1Char('_') + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // A text in which QUrl finds neither host nor path still yields a name, made from the field as
    // typed.
    if (TrimText(name).isEmpty())
        name = field;

    wizardRulesReplaceEach(name, u"\"*-./:<=>?\\|", QLatin1Char('_'));
    // "https" must come before "http", or an "s" would be left behind. The parts are replaced
    // wherever they occur, not just at the start, and the collapse below tidies the gaps.
    for (const char* part : {"www", "https", "http", "public_html"})
        name.replace(QLatin1String(part), QStringLiteral("_"));
    wizardRulesCollapse(name);
    if (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    // The steps after this one only replace or remove characters, so 52 stays the upper limit.
    name.truncate(52);
    if (name.size() > 1 && name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);

    // The name becomes a database name in the local server: nothing but
    // letters, digits and "_" may reach it.
    bool changed = false;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_';
        if (!plain) {
            c = QLatin1Char('_');
            changed = true;
        }
    }
    // Replaced characters can bring back double or outer underscores: "shop_café" becomes
    // "shop_caf_" and then "shop_caf". The size checks keep a name made only of underscores as "_"
    // rather than emptying it.
    if (changed) {
        wizardRulesCollapse(name);
        while (name.size() > 1 && name.endsWith(QLatin1Char('_')))
            name.chop(1);
        while (name.size() > 1 && name.startsWith(QLatin1Char('_')))
            name.remove(0, 1);
    }
    return name;
}

// An empty store URL stays empty instead of turning into a bare "/" with a file name. The name is
// added after normalising, so it goes into the result unchanged.
QString BridgeUrlOf(const QString& AStoreUrl, const QString& AFileName)
{
    QString url = TrimText(AStoreUrl);
    if (url.isEmpty())
        return QString();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return NormalizeUrl(url) + AFileName;
}

QString BridgeFileNameOfUrl(const QString& ABridgeUrl)
{
    const QString url = TrimText(ABridgeUrl);
    // With no slash lastIndexOf returns -1 and the whole text is taken as the name; a URL that
    // ends in a slash gives an empty name.
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

// Builds the summary line by line: the profile name in brackets, then the bridge or the direct
// block by AKind, then the FTP block for both. Empty strings are blank separator lines, and the
// labels bring their own padding so that the values line up.
QStringList WizardSummary(TDatabaseConnectionType AKind, const QString& AConfigName,
    const TDirectSettingsWiz& ADirect, const TBridgeSettingsWiz& ABridge,
    const TFTPSettingsWiz& AFTP, const QString& AServiceFileName,
    const TWizardSummaryOptions& AOptions)
{
    QStringList lines;
    lines.append(QLatin1Char('[') + AConfigName + QLatin1Char(']'));
    if (AKind == TDatabaseConnectionType::dctBridge) {
        // The proxy password has no switch of its own: ShowBridgePassword reveals it together with
        // the bridge password.
        const TBridgeSettings& b = ABridge.BridgeSettings;
        lines << wizardRulesLine("Bridge URL        = ", b.BridgeURL)
              << wizardRulesLine("Login             = ", b.Login)
              << wizardRulesLine("Password          = ",
                     wizardRulesPassword(b.Password, AOptions.ShowBridgePassword))
              << wizardRulesLine("Block Size        = ", b.BlockSize)
              << wizardRulesLine("Database          = ", b.Database)
              << wizardRulesLine("Prefix            = ", b.Prefix) << QString()
              << wizardRulesLine("Using Proxy       = ", wizardRulesYesNo(b.Proxy.Using))
              << wizardRulesLine("Proxy Server      = ", b.Proxy.Server)
              << wizardRulesLine("Proxy Port        = ", b.Proxy.Port)
              << wizardRulesLine("Proxy User        = ", b.Proxy.Username)
              << wizardRulesLine("Proxy Password    = ",
                     wizardRulesPassword(b.Proxy.Password, AOptions.ShowBridgePassword));
    } else {
        const TMySQLSettings& m = ADirect.MySQLSettings;
        // The SSH password likewise follows ShowDbPassword, so showing the database password shows
        // both.
        const TSSHClientSettings& ssh = m.SSHSettings;
        lines << wizardRulesLine("Store URL         = ", ADirect.StoreURL)
              << wizardRulesLine("Server Address    = ", m.Server)
              << wizardRulesLine("Server Port       = ", m.Port)
              << wizardRulesLine("Username          = ", m.Username)
              << wizardRulesLine("Password          = ",
                     wizardRulesPassword(m.Password, AOptions.ShowDbPassword))
              << wizardRulesLine("Database          = ", m.Database)
              << wizardRulesLine("Prefix            = ", m.Prefix)
              << wizardRulesLine("Connection Timeout (sec) = ", m.ConnectionTimeout) << QString()
              << wizardRulesLine("Service File      = ", AServiceFileName) << QString()
              << wizardRulesLine("Using SSH         = ", wizardRulesYesNo(ssh.Using))
              << wizardRulesLine("SSH User          = ", ssh.Username)
              << wizardRulesLine("SSH Password      = ",
                     wizardRulesPassword(ssh.Password, AOptions.ShowDbPassword))
              << wizardRulesLine("SSH Local Port    = ", ssh.LocalPort)
              << wizardRulesLine("SSH Remote Port   = ", ssh.RemovePort)
              << wizardRulesLine("SSH Timeout       = ", ssh.WaitTime);
    }
    const TFTPClientSettings& f = AFTP.FTPClientSettings;
    lines << QString() << wizardRulesLine("FTP Protocol      = ", FileProtocolToStr(f.FileProtocol))
          << wizardRulesLine("FTP Server        = ", f.Server)
          << wizardRulesLine("FTP Port          = ", f.Port)
          << wizardRulesLine("FTP User          = ", f.Username)
          << wizardRulesLine(
                 "FTP Password      = ", wizardRulesPassword(f.Password, AOptions.ShowFtpPassword))
          << wizardRulesLine("FTP Directory     = ", AFTP.FDirectory);
    // SFTP runs over a single SSH connection and has no passive mode, so the line would mean
    // nothing there.
    if (f.FileProtocol != TFileProtocol::fpSFTP)
        lines << wizardRulesLine("Use Passive Mode  = ", wizardRulesYesNo(f.PassiveMode));
    return lines;
}

// Drops the "&" that marks a shortcut key and keeps a doubled one as a single character: "&Save &&
// Close" becomes "Save & Close". A lone "&" at the end is dropped.
QString CaptionWithoutAccelerators(const QString& ACaption)
{
    QString out;
    out.reserve(ACaption.size());
    // The index steps over the second "&" of a pair so that it cannot start another: "&&&a" gives
    // "&a".
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
        const QChar c = ACaption.at(i);
        if (c != QLatin1Char('&'))
            out += c;
        else if (i + 1 < ACaption.size() && ACaption.at(i + 1) == QLatin1Char('&'))
            out += ACaption.at(++i);
    }
    return out;
}

QString NotSpecifiedHintTitle(const QString& ACaption)
{
    return CaptionWithoutAccelerators(ACaption) + kcvIsNotSpecified;
}

QString RequiredFieldHintText(const QString& ACaption)
{
    // Indented by eight spaces like the list of forbidden characters, so both hints look alike
    // below their titles.
    return QString(8, QLatin1Char(' ')) + CaptionWithoutAccelerators(ACaption);
}

}  // namespace tb
