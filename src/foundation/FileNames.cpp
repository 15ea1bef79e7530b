/*
 * Checks and rewrites file names and does a few file operations. The free functions work on text
 * alone, apart from the environment that ExpandEnvVars reads; TFileName adds QFile, QFileInfo and
 * QDir calls on its stored path. Failures come back as false, except in CopyTo, which throws.
 */
#include "foundation/FileNames.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb {

namespace {
const QString kLongPathPrefix = QStringLiteral("\\\\?\\");
}

const QString& InvalidFileNameChars()
{
    static const QString chars = QStringLiteral("\\/*:?<>|\"#',%@");
    return chars;
}

// Takes a bare name, not a path, since "/" is replaced too: "a:?b" becomes "a__b" and then "a_b".
// Runs of "_" that were in the name before collapse as well.
QString MakeValidFileName(const QString& name)
{
    QString result = name;
    for (QChar& c : result)
        if (InvalidFileNameChars().contains(c))
            c = QLatin1Char('_');
    // One pass only halves a run ("____" gives "__"), hence the loop.
    while (result.contains(QLatin1String("__")))
        result.replace(QLatin1String("__"), QLatin1String("_"));
    return result;
}

bool IsValidFileName(const QString& path)
{
    // Without a "/" lastIndexOf gives -1, so the whole text is the name; "dir/" has an empty name
    // and is refused.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name)
        if (InvalidFileNameChars().contains(c))
            return false;
    return true;
}

QString LongPathName(const QString& path)
{
    return TFileName(path).LongPath();
}

QString ExpandEnvVars(const QString& text)
{
    QString result = text;
    int pos = 0;
    while (pos < result.size()) {
        const int open = result.indexOf(QLatin1Char('%'), pos);
        if (open < 0)
            break;
        const int close = result.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        if (close == open + 1) {  // "%%"
            pos = close + 1;
            continue;
        }
        const QString name = result.mid(open + 1, close - open - 1);
        const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
        // An empty value counts as no value; the search goes on behind the closing "%".
        if (value.isEmpty()) {
            pos = close + 1;
            continue;
        }
        // Replace every occurrence of %name%, then go on after this value so
        // that a value holding "%" is not expanded again.
        const QString token = QLatin1Char('%') + name + QLatin1Char('%');
        QString rebuilt;
        int from = 0;
        // The next search position is counted in the rebuilt text, as replacing shifts it: with
        // A=usr, "%A%/%B%" becomes "usr/%B%" and the search resumes at 3.
        int next = pos;
        for (int at = result.indexOf(token, 0, Qt::CaseInsensitive); at >= 0;
             at = result.indexOf(token, at + token.size(), Qt::CaseInsensitive)) {
            rebuilt += QStringView(result).mid(from, at - from);
            if (at == open)
                next = rebuilt.size() + value.size();
            rebuilt += value;
            from = at + token.size();
        }
        rebuilt += QStringView(result).mid(from);
        result = rebuilt;
        pos = next;
    }
    return result;
}

QString TFileName::LongPath() const
{
    if (m_path.size() >= MaxPathLength && !m_path.startsWith(kLongPathPrefix))
        return kLongPathPrefix + m_path;
    return m_path;
}

bool TFileName::Exists(bool followLink) const
{
    const QFileInfo info(m_path);
    // QFileInfo::exists follows links, so a link whose target is gone is found only through
    // isSymLink.
    return followLink ? info.exists() : (info.exists() || info.isSymLink());
}

bool TFileName::ModifiedWithinDays(double days) const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return false;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return false;
    // Milliseconds to days: 36 hours give 1.5, which passes for 2 days but not for 1. A time in
    // the future gives a negative age and passes.
    const double ageDays = modified.msecsTo(QDateTime::currentDateTime()) / 86400000.0;
    return ageDays <= days;
}

QString TFileName::Expand() const
{
    // Variables are expanded first, because a value may itself begin with "/"; the other order
    // would put the current folder in front of it.
    return QDir::cleanPath(QFileInfo(ExpandEnvVars(m_path)).absoluteFilePath());
}

bool TFileName::Delete() const
{
    return QFile::remove(m_path);
}

void TFileName::CopyTo(const QString& destination, bool overwrite) const
{
    QFile source(m_path);
    // QFile::copy never overwrites, so an existing destination has to be removed first; without
    // overwrite it makes the copy fail and throw.
    if (overwrite && QFileInfo::exists(destination) && !QFile::remove(destination))
        throw EInOutError(QStringLiteral("Cannot replace %1").arg(destination));
    if (!source.copy(destination))
        throw EInOutError(source.errorString());
}

QString TFileExtension::Normalized() const
{
    QString ext = m_ext.trimmed().toLower();
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    return ext;
}

QString TFileExtension::ToMask() const
{
    return QLatin1Char('*') + m_ext;
}

QString TFileExtension::WithoutDot() const
{
    return m_ext.startsWith(QLatin1Char('.')) ? m_ext.mid(1) : m_ext;
}

}  // namespace tb
