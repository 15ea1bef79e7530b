#pragma once
// Slash rules for remote paths and URLs, URL parts, and small file helpers.
// Pure text functions unless they name a file: any thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TStringList;

// Trimmed, with one "/" at the end; an empty text stays empty.
QString IncludeTrailingSlash(const QString& text);
QString IncludeLeadingSlash(const QString& text);
QString ExcludeLeadingSlash(const QString& text);
QString IncludeTrailingChar(const QString& text, QChar c);
QString IncludeLeadingChar(const QString& text, QChar c);
QString ExcludeTrailingChar(const QString& text, QChar c);
QString ExcludeLeadingChar(const QString& text, QChar c);

// After the last "/" (trimmed), or the whole trimmed text.
QString ExtractUrlFileName(const QString& text);
// Before the last "/" (trimmed), or empty.
QString ExtractUrlPath(const QString& text);
// Up to and including the last ":" or "/".
QString ExtractUrlBase(const QString& text);
// The file name without folder and without its last extension.
QString ExtractFileNameNoExt(const QString& path);

struct TUrlParts {
    QString Protocol, User, Password, Host, Port, Path;
};
// protocol://user:password@host:port/path; "mailto:" also counts.
TUrlParts SplitUrl(const QString& url);
// The base, then every non-blank part after a "/", then "//" made "/".
QString JoinUrlParts(const QString& base, const QStringList& parts);
// The text holds "http://" or "https://".
bool IsHttpUrl(const QString& text);
// The text, blanks around it left out, begins with "http://" or "https://"
// in any letter case: a web address. One that holds the scheme further on
// is a path like any other.
bool StartsWithHttpScheme(const QString& text);
// The parts of a path between slashes or backslashes (empty and "." parts left out);
// false when a part is "..", the path then climbing out of its folder.
bool SplitPathPartsNoParent(const QString& path, QStringList& parts);

// The file's size; -1 when it does not exist.
qint64 GetFileSizeByName(const QString& path);
// Whether a file of that name can be written there (with deleteExisting, an
// existing file is deleted first).
bool CanCreateFile(const QString& path, bool deleteExisting);
// A new empty file in the temporary folder named from the prefix; throws
// EInOutError when none can be made.
QString CreateTempFileName(const QString& prefix);
// The whole file as text; a byte-order mark names its encoding, else UTF-8.
// Throws EInOutError when it cannot be read.
QString ReadTextFile(const QString& path);

// Data built into the program lives in Qt resources under ":/rcdata/".
QString ResourcePath(const QString& name);
QString LoadTextFromResource(const QString& name);
std::unique_ptr<TStringList> LoadStringListFromResource(const QString& name);

}  // namespace tb
