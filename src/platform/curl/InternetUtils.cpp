/*
 * Prepares URLs for requests and logs, downloads over HTTP, and starts or ends local processes.
 * The scheme helpers share one prefix table, which normalising also uses. Both downloads turn an
 * HTTP error into false, but differ in where the body goes before success is known. The three run
 * helpers each wait for their program; two of them keep the event loop turning meanwhile. Ending a
 * process tree relies on Linux's /proc.
 */
#include "platform/curl/InternetUtils.h"

#include "foundation/DesktopOpen.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <csignal>

namespace tb {

QString UrlSchemePrefix(TUrlScheme scheme)
{
    switch (scheme) {
    case TUrlScheme::usHttp:
        return QStringLiteral("http://");
    case TUrlScheme::usHttps:
        return QStringLiteral("https://");
    case TUrlScheme::usFtp:
        return QStringLiteral("ftp://");
    case TUrlScheme::usFtps:
        return QStringLiteral("ftps://");
    case TUrlScheme::usSftp:
        return QStringLiteral("sftp://");
    case TUrlScheme::usFtpes:
        return QStringLiteral("ftpes://");
    }
    return {};
}

bool UrlHasScheme(const QString& url, const TUrlSchemes& schemes)
{
    const QString text = url.trimmed().toLower();
    for (TUrlScheme s : schemes) {
        // The prefix includes "://", so an https address does not match usHttp. An empty set gives
        // false.
        if (text.startsWith(UrlSchemePrefix(s)))
            return true;
    }
    return false;
}

bool IsFtpUrl(const QString& url)
{
    return UrlHasScheme(
        url, {TUrlScheme::usFtp, TUrlScheme::usFtps, TUrlScheme::usSftp, TUrlScheme::usFtpes});
}

namespace {

QString collapseSlashes(QString text)
{
    // One pass is not enough: "a///b" becomes "a//b" first, and only the second pass gives "a/b".
    while (text.contains(QLatin1String("//")))
        text.replace(QLatin1String("//"), QLatin1String("/"));
    return text;
}

// The percent sign is in the list so that text already escaped is not escaped twice: "%20" stays
// "%20". Bytes of non-ASCII characters are never kept.
bool isKeptInUrl(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || QByteArray("-._~/?&=#:;@!$'()*+,%").contains(c);
}

}  // namespace

QString NormalizeUrl(const QString& url, TUrlScheme defaultScheme)
{
    QString text = url;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype sep = text.indexOf(QLatin1String("://"));
    if (sep >= 0)
        text = text.left(sep + 3) + collapseSlashes(text.mid(sep + 3));
    else
        text = collapseSlashes(text);
    const QString probe = text.trimmed().toLower();
    if (!probe.startsWith(QLatin1String("http://")) && !probe.startsWith(QLatin1String("https://")))
        text = UrlSchemePrefix(defaultScheme) + text.trimmed();
    return text;
}

QString UrlEncode(const QString& src)
{
    QString head;
    QString rest = src;
    const qsizetype sep = src.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        const qsizetype pathStart = src.indexOf(QLatin1Char('/'), sep + 3);
        head = pathStart < 0 ? src : src.left(pathStart);
        rest = pathStart < 0 ? QString() : src.mid(pathStart);
    }
    QByteArray out;
    for (char c : rest.toUtf8()) {
        if (isKeptInUrl(c))
            out += c;
        else
            out += '%' + QByteArray(1, c).toHex().toUpper();
    }
    return head + QString::fromLatin1(out);
}

QString UrlEncodeValue(const QString& value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString MaskUrlSecrets(const QString& text)
{
    // The word boundary keeps names such as "monkey=" from matching "key=". A value ends at a
    // delimiter, blank, quote or angle bracket, so "?key=abc&x=1" becomes "?key=***&x=1".
    static const QRegularExpression param(
        QStringLiteral("(?i)(\\b(?:hash|key|password|pass|pwd)=)[^&;\\s\"'<>]*"));
    static const QRegularExpression userInfo(QStringLiteral("(://[^:/@\\s]*:)[^@/\\s]*@"));
    QString out = text;
    out.replace(param, QStringLiteral("\\1***"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    return out;
}

bool DownloadFileToStream(const QString& url, QIODevice* stream)
{
    if (stream == nullptr)
        return false;
    QByteArray body;
    try {
        TKqHTTP http;
        // The whole body is held in memory first, which keeps a failed request from touching the
        // device. A short write also gives false.
        body = http.Get(url);
    } catch (const EKqHttpError&) {
        return false;
    }
    return stream->write(body) == body.size();
}

bool DownloadUrlToFile(const QString& url, const QString& fileName)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only at commit, so
    // leaving before that keeps the old content.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(
            QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, file.errorString()));
    try {
        TKqHTTP http;
        http.Get(url, &file);
    } catch (const EKqHttpError&) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
    return true;
}

bool OpenURL(const QString& text)
{
    QString url = text.trimmed();
    if (url.isEmpty())
        return false;
    // Takes off one pair of surrounding quotes and turns doubled inner quotes into single ones.
    // The size check keeps a lone quote from counting as both ends.
    if (url.size() >= 2 && url.startsWith(QLatin1Char('"')) && url.endsWith(QLatin1Char('"')))
        url = url.mid(1, url.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        url = QStringLiteral("http://") + url;
    ShellOpen(url);
    return true;
}

void ShellOpen(const QString& fileName)
{
    if (fileName.isEmpty())
        throw EInvalidArgument(QStringLiteral("ShellOpen: empty file name"));
    OpenWithDesktop(fileName);
}

int RunProcessAndWait(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // -1 lifts QProcess's default limit of 30 seconds. No events are processed here, so the
    // calling thread blocks until the program ends.
    if (!process.waitForStarted(-1))
        return 0;
    process.waitForFinished(-1);
    return process.exitCode();
}

void ShellExecuteAndWait(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return;
    while (!process.waitForFinished(100)) {
        // Waiting in slices of 100 ms lets the application's events run in between.
        QCoreApplication::processEvents();
        if (QCoreApplication::closingDown())
            return;
    }
}

// An empty program name leaves lines untouched, while a program that cannot be started leaves it
// empty.
void ExecuteAndCaptureOutput(
    const QString& program, const QStringList& arguments, QStringList& lines)
{
    if (program.trimmed().isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program.trimmed(), arguments);
    QByteArray output;
    if (process.waitForStarted()) {
        while (!process.waitForFinished(100)) {
            output += process.readAll();
            QCoreApplication::processEvents();
            // The process may end while events are processed. waitForFinished returns false for a
            // process that is no longer running, so without this check the loop would not stop.
            if (process.state() == QProcess::NotRunning)
                break;
        }
        output += process.readAll();
    }
    // Decoded only once all output is collected, so a multi-byte character split between two reads
    // stays whole.
    QString text = QString::fromLocal8Bit(output);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines = text.split(QLatin1Char('\n'));
    // A final line break yields one empty entry: "a\nb\n" splits into "a", "b" and "", and the
    // last is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

namespace {

// Scans /proc for processes whose parent is pid. Entries that are not numbers, and processes gone
// before their stat file is opened, are skipped.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 child = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold blanks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the command name, "42 (my prog) S 17 ..." leaves "S", "17" and so on, so index 1
        // is the parent's id.
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            out.append(child);
    }
    return out;
}

void terminateTree(qint64 pid, QSet<qint64>& seen)
{
    for (qint64 child : childrenOf(pid)) {
        if (seen.contains(child))
            continue;  // a reused process id must not loop
        seen.insert(child);
        // Descendants go first: once a parent has died, its children get a new parent and could no
        // longer be found through its id.
        terminateTree(child, seen);
        ::kill(pid_t(child), SIGKILL);
    }
}

}  // namespace

void TerminateChildProcesses(qint64 pid)
{
    // The starting process counts as seen and is itself not killed.
    QSet<qint64> seen{pid};
    terminateTree(pid, seen);
}

bool DeleteDirectoryTree(const QString& dir)
{
    QString path = dir;
    // Stops at one character so that the root "/" does not become an empty path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QDir d(path);
    if (!d.exists())
        return true;
    d.removeRecursively();
    // The folder's absence decides, not the result of the removal call.
    return !QDir(path).exists();
}

QString GetDesktopDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to the home folder when the system names no desktop location.
    return dir.isEmpty() ? QDir::homePath() : dir;
}

}  // namespace tb
