#pragma once
// URL scheme helpers, the URL normaliser, downloads, and the helpers that
// hand things to the desktop or run programs. Programs always run with an
// argument list, never through a shell.
//
// Threads: the URL helpers and downloads on any thread; OpenURL, ShellOpen
// and the waiting helpers on the main thread (they process events).

#include "foundation/FileNames.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QIODevice;

namespace tb {

enum class TUrlScheme { usHttp, usHttps, usFtp, usFtps, usSftp, usFtpes };
using TUrlSchemes = QSet<TUrlScheme>;

QString UrlSchemePrefix(TUrlScheme scheme);
bool UrlHasScheme(const QString& url, const TUrlSchemes& schemes);
bool IsFtpUrl(const QString& url);
// Backslashes become slashes, "//" after the scheme collapses, and the
// default scheme's prefix goes in front unless the text starts with http(s)://.
QString NormalizeUrl(const QString& url, TUrlScheme defaultScheme = TUrlScheme::usHttp);
// Whole-URL encoding: path and query percent-encoded, scheme, host and
// delimiters kept; "%" signs already part of an escape stay.
QString UrlEncode(const QString& src);
// One query-string value, every reserved character percent-encoded.
QString UrlEncodeValue(const QString& value);
// The text with the values of hash=, key= and password= parameters and any
// password in user information replaced by "***", for logs and error texts.
QString MaskUrlSecrets(const QString& text);

// GET into the device: false for a null device, a URL that cannot be read
// or a status of 400 or more; the device is written only on success.
bool DownloadFileToStream(const QString& url, QIODevice* stream);
// GET into a file: false when the URL cannot be read or answers 400 or more;
// the file is then left as it was (a partial download never replaces it).
// A file that cannot be written raises EInOutError.
bool DownloadUrlToFile(const QString& url, const QString& fileName);

// Opens a web address with the desktop's handler; "http://" is put in front
// when the text has no http(s) scheme. Empty text: false. A desktop that
// cannot open it says so through OpenWithDesktop's failure handler.
bool OpenURL(const QString& text);
// Opens a file or address with the desktop's handler (OpenWithDesktop);
// throws EInvalidArgument when the name is empty.
void ShellOpen(const QString& fileName);
// Runs a program and waits without limit; its exit code, or 0 when it
// cannot be started. The program's own folder is the working folder.
int RunProcessAndWait(const QString& program, const QStringList& arguments);
// Starts a program, processing events until it ends.
void ShellExecuteAndWait(const QString& program, const QStringList& arguments);
// Runs a program, its standard output and error joined into lines.
void ExecuteAndCaptureOutput(
    const QString& program, const QStringList& arguments, QStringList& lines);
// Ends every descendant of the process, deepest first; errors are ignored.
void TerminateChildProcesses(qint64 pid);
// True when the folder does not exist afterwards.
bool DeleteDirectoryTree(const QString& dir);
QString GetDesktopDir();

}  // namespace tb
