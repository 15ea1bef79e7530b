/*
 * Implements the in-memory device, text decoding with uniform line ends, and the flush to disk.
 */
#include "foundation/StreamHelpers.h"

#include "foundation/StringList.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

#include <cstring>
#include <unistd.h>

namespace tb {

// Null data or a negative size gives an empty stream.
TTemplateMemoryStream::TTemplateMemoryStream(const void* data, qint64 size)
    : m_data(static_cast<const char*>(data)), m_size(data ? std::max<qint64>(size, 0) : 0)
{
    // Open for writing too, so that a write reaches writeData and gets 0.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

// Clipped to what is left: with 10 bytes, position 8 and a request for 5, it copies 2; at the end
// it returns 0.
qint64 TTemplateMemoryStream::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, m_size - pos());
    if (n <= 0)
        return 0;
    std::memcpy(data, m_data + pos(), static_cast<size_t>(n));
    return n;
}

qint64 TTemplateMemoryStream::writeData(const char*, qint64)
{
    return 0;
}

QString StreamToText(const QByteArray& content)
{
    QStringDecoder decoder(QStringDecoder::encodingForData(content).value_or(QStringDecoder::Utf8));
    TStringList lines;
    // The round trip through the list is what makes the line ends uniform.
    lines.SetText(decoder.decode(content));
    return lines.Text();
}

QString StreamToText(QIODevice& device)
{
    const qint64 saved = device.pos();
    device.seek(0);
    const QByteArray content = device.readAll();
    device.seek(saved);
    return StreamToText(content);
}

bool FlushFileStream(QFile& file)
{
    if (!file.flush())
        return false;
    // Comes after flush, since fsync covers only bytes already handed to the system. A negative
    // handle leaves nothing to sync and counts as success.
    const int handle = file.handle();
    return handle < 0 || ::fsync(handle) == 0;
}

}  // namespace tb
