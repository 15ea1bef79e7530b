/*
 * Chooses the converter for a MySQL character set and runs text through it in both directions.
 * forCharset maps the name through a fixed table and hands out a codec only if Qt can build a
 * decoder for it; decode and encode then build their converters from the stored name. An empty
 * stored name stands for UTF-8 and bypasses them.
 */
#include "platform/mysql/MySqlTextCodec.h"

#include <QtCore/QHash>

namespace tb {

namespace {

// Keys must be in lower case, because forCharset lowers the name before the lookup. The table is
// built once, on first use.
const QHash<QString, QByteArray>& icuNames()
{
    static const QHash<QString, QByteArray> names{
        {QStringLiteral("latin1"), "windows-1252"},  // MySQL's latin1 is cp1252
        {QStringLiteral("latin2"), "ISO-8859-2"},
        {QStringLiteral("latin5"), "ISO-8859-9"},
        {QStringLiteral("latin7"), "ISO-8859-13"},
        {QStringLiteral("greek"), "ISO-8859-7"},
        {QStringLiteral("hebrew"), "ISO-8859-8"},
        {QStringLiteral("cp850"), "IBM850"},
        {QStringLiteral("cp852"), "IBM852"},
        {QStringLiteral("cp866"), "IBM866"},
        {QStringLiteral("cp932"), "windows-31j"},
        {QStringLiteral("cp1250"), "windows-1250"},
        {QStringLiteral("cp1251"), "windows-1251"},
        {QStringLiteral("cp1256"), "windows-1256"},
        {QStringLiteral("cp1257"), "windows-1257"},
        {QStringLiteral("koi8r"), "KOI8-R"},
        {QStringLiteral("koi8u"), "KOI8-U"},
        {QStringLiteral("big5"), "Big5"},
        {QStringLiteral("ujis"), "EUC-JP"},
        {QStringLiteral("sjis"), "Shift_JIS"},
        {QStringLiteral("euckr"), "EUC-KR"},
        {QStringLiteral("gb2312"), "GB2312"},
        {QStringLiteral("gbk"), "GBK"},
        {QStringLiteral("ascii"), "US-ASCII"},
    };
    return names;
}

}  // namespace

std::optional<TMySqlTextCodec> TMySqlTextCodec::forCharset(const QString& mysqlCharset)
{
    const QString name = mysqlCharset.trimmed().toLower();
    // An empty name counts as UTF-8 too, and is not reported as unknown.
    if (name.isEmpty() || name == QLatin1String("utf8") || name == QLatin1String("utf8mb3")
        || name == QLatin1String("utf8mb4"))
        return TMySqlTextCodec();
    const auto it = icuNames().constFind(name);
    // Being in the table is not enough: which converters exist depends on the ICU support of the
    // Qt in use, so one is built here as a trial.
    if (it == icuNames().constEnd() || !QStringDecoder(it->constData()).isValid())
        return std::nullopt;
    TMySqlTextCodec codec;
    codec.icuName_ = *it;
    return codec;
}

QString TMySqlTextCodec::decode(const char* data, qsizetype size) const
{
    if (isUtf8())
        return QString::fromUtf8(data, size);
    // Made anew for each call, because a decoder keeps state: half a multibyte character at the
    // end of one cell would otherwise spill into the next. It also leaves the codec unchanged, so
    // threads can share it.
    QStringDecoder decoder(icuName_.constData());
    return decoder.decode(QByteArrayView(data, size));
}

QByteArray TMySqlTextCodec::encode(QStringView text) const
{
    if (isUtf8())
        return text.toUtf8();
    // A fresh encoder for the same reason, so each text is converted on its own.
    QStringEncoder encoder(icuName_.constData());
    return encoder.encode(text);
}

}  // namespace tb
