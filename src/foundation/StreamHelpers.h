#pragma once
// Stream helpers: a read-only device over memory the caller owns, a whole
// stream as text, and flushing a file through to the disk. A device belongs
// to one thread at a time.

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

class QFile;

namespace tb {

// Reads the caller's memory in place (nothing copied, nothing freed; the
// memory must outlive the stream). Writing writes nothing and returns 0.
class TTemplateMemoryStream : public QIODevice {
public:
    TTemplateMemoryStream(const void* data, qint64 size);
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    const char* data() const { return m_data; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    const char* m_data;
    qint64 m_size;
};

// The content as text: the encoding from a byte-order mark, else UTF-8;
// lines joined by CR LF with a final CR LF.
QString StreamToText(const QByteArray& content);
// The whole device from position 0 (its position is restored).
QString StreamToText(QIODevice& device);

// Qt's buffers and the system's cache both written to the disk.
bool FlushFileStream(QFile& file);

}  // namespace tb
