#include "foundation/PathUtils.h"

#include "foundation/FileNames.h"
#include "foundation/StringHelpers.h"
#include "foundation/StringList.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryFile>

namespace tb {

QString IncludeTrailingSlash(const QString& text)
{
    return IncludeTrailingChar(StrEx::Trim(text), QLatin1Char('/'));
}

QString IncludeLeadingSlash(const QString& text)
{
    return IncludeLeadingChar(text, QLatin1Char('/'));
}

QString ExcludeLeadingSlash(const QString& text)
{
    return ExcludeLeadingChar(text, QLatin1Char('/'));
}

QString IncludeTrailingChar(const QString& text, QChar c)
{
    return text.isEmpty() || text.endsWith(c) ? text : text + c;
}

QString IncludeLeadingChar(const QString& text, QChar c)
{
    return text.isEmpty() || text.startsWith(c) ? text : c + text;
}

QString ExcludeTrailingChar(const QString& text, QChar c)
{
    return text.endsWith(c) ? text.chopped(1) : text;
}

QString ExcludeLeadingChar(const QString& text, QChar c)
{
    return text.startsWith(c) ? text.mid(1) : text;
}

QString ExtractUrlFileName(const QString& text)
{
    const QString s = StrEx::Trim(text);
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractUrlPath(const QString& text)
{
    const QString s = StrEx::Trim(text);
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : s.left(slash);
}

QString ExtractUrlBase(const QString& text)
{
    const qsizetype at =
        std::max(text.lastIndexOf(QLatin1Char(':')), text.lastIndexOf(QLatin1Char('/')));
    return text.left(at + 1);
}

QString ExtractFileNameNoExt(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

TUrlParts SplitUrl(const QString& url)
{
    TUrlParts parts;
    QString rest = url;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        parts.Protocol = url.left(scheme);
        rest = url.mid(scheme + 3);
    } else if (url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        parts.Protocol = QStringLiteral("mailto");
        rest = url.mid(url.indexOf(QLatin1Char(':')) + 1);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = rest;
    if (slash >= 0) {
        parts.Path = rest.mid(slash);
        authority = rest.left(slash);
    }
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon > at) {
        parts.Port = authority.mid(colon + 1);
        parts.Host = authority.mid(at + 1, colon - at - 1);
    } else {
        parts.Host = authority.mid(at + 1);
    }
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        const qsizetype split = userInfo.indexOf(QLatin1Char(':'));
        parts.User = split < 0 ? userInfo : userInfo.left(split);
        if (split >= 0)
            parts.Password = userInfo.mid(split + 1);
    }
    return parts;
}

QString JoinUrlParts(const QString& base, const QStringList& parts)
{
    QString result = base;
    for (const QString& part : parts)
        if (!StrEx::IsNullOrWhiteSpace(part))
            result = IncludeTrailingSlash(result) + part;
    return StrEx::ReplaceRepeated(result, QStringLiteral("//"), QStringLiteral("/"));
}

bool IsHttpUrl(const QString& text)
{
    return text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"));
}

bool StartsWithHttpScheme(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool SplitPathPartsNoParent(const QString& path, QStringList& parts)
{
    parts.clear();
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return false;
        if (part != QLatin1String("."))
            parts << part;
    }
    return true;
}

qint64 GetFileSizeByName(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? info.size() : -1;
}

bool CanCreateFile(const QString& path, bool deleteExisting)
{
    if (QFileInfo::exists(path)) {
        if (!deleteExisting)
            return true;
        if (!QFile::remove(path))
            return false;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

QString CreateTempFileName(const QString& prefix)
{
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + MakeValidFileName(prefix)
        + QStringLiteral("XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(file.errorString());
    return QFileInfo(file.fileName()).absoluteFilePath();
}

QString ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    QStringDecoder decoder(QStringDecoder::encodingForData(data).value_or(QStringDecoder::Utf8),
        QStringDecoder::Flag::Stateless);
    return decoder.decode(data);  // the decoder drops the byte-order mark
}

QString ResourcePath(const QString& name)
{
    return QStringLiteral(":/rcdata/") + name;
}

QString LoadTextFromResource(const QString& name)
{
    return ReadTextFile(ResourcePath(name));
}

std::unique_ptr<TStringList> LoadStringListFromResource(const QString& name)
{
    auto list = std::make_unique<TStringList>();
    list->SetText(LoadTextFromResource(name));
    return list;
}

}  // namespace tb
