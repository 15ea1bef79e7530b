/*
 * Writes the closing comment of a finished backup and looks for such a comment in a script. The
 * search decodes just the last 4096 bytes, takes the last line there that is not blank and matches
 * it against the pattern. A byte-order mark is weighed against the caller's charset as in
 * TScriptBlockReader.
 */
#include "automation/ScriptEndMarker.h"

#include "automation/ScriptBlockReader.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace tb {

QByteArray backupEndMarker(const QDateTime& when)
{
    return "# Backup completed on "
        + when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
}

bool isEndMarkerLine(QStringView line)
{
    static const QRegularExpression marker(
        QStringLiteral("^(#|--)\\s*(Backup|Dump) completed(\\s|$)"));
    return marker.match(line.trimmed().toString()).hasMatch();
}

bool scriptHasEndMarker(QIODevice* device, TFileCharset charset)
{
    constexpr qint64 tailBytes = 4096;
    device->seek(0);
    int bom = 0;
    const TFileCharset marked =
        TScriptBlockReader::detectBom(QByteArrayView(device->peek(3)), &bom);
    if (charset == fcsAuto || marked == fcsUnicode || marked == fcsUnicodeSwapped)
        charset = marked == fcsAuto ? fcsUtf8 : marked;
    const qint64 size = device->size();
    qint64 from = std::max<qint64>(bom, size - tailBytes);
    const bool utf16 = charset == fcsUnicode || charset == fcsUnicodeSwapped;
    // A UTF-16 tail must begin on a whole unit, counted from the mark, or all its characters come
    // out shifted. A size of 5001 with a 2-byte mark gives from = 905, which is 903 past the mark,
    // so it moves to 906.
    if (utf16 && (from - bom) % 2 != 0)
        ++from;
    device->seek(from);
    const QByteArray bytes = device->read(size - from);
    device->seek(0);
    QStringDecoder decoder(charset == fcsUnicode ? QStringDecoder::Utf16LE
            : charset == fcsUnicodeSwapped       ? QStringDecoder::Utf16BE
                                                 : QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // The marker is ASCII: a tail that begins inside a character loses
    // nothing of it.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end == 0)
        return false;
    // Without a line break lastIndexOf gives -1 and start becomes 0; unless the tail reaches back
    // to the mark, the line's beginning was then not read.
    const qsizetype start = text.lastIndexOf(u'\n', end - 1) + 1;
    if (start == 0 && from > bom)
        return false;  // one line longer than the tail: no marker
    return isEndMarkerLine(QStringView(text).mid(start, end - start));
}

}  // namespace tb
