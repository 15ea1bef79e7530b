#pragma once
// Reads a script file in blocks of at most 2 MiB as text: the encoding from
// the byte-order mark (or the caller's choice), a decoder that keeps its
// state across blocks, so a block may end anywhere, even inside a character.
// One thread at a time.

#include "automation/BackupTypes.h"

#include <QtCore/QIODevice>
#include <QtCore/QString>
#include <QtCore/QStringDecoder>

namespace tb {

class TScriptBlockReader {
public:
    static constexpr qint64 MaxBlockSize = 2097152;

    // Reads from the device's start. A UTF-16 byte-order mark always wins:
    // such a file read as UTF-8 would be garbage.
    TScriptBlockReader(QIODevice* device, TFileCharset charset);

    TFileCharset charset() const { return charset_; }
    bool isUtf16() const { return charset_ == fcsUnicode || charset_ == fcsUnicodeSwapped; }
    bool isValid() const { return decoder_.isValid(); }
    qint64 size() const { return size_; }
    qint64 blockSize() const { return blockSize_; }
    bool atEnd() const { return device_->atEnd(); }

    // The next block's text, and the byte positions around it; empty at the end.
    QString next(qint64* begin = nullptr, qint64* end = nullptr);
    // Bytes that were not valid in the encoding (replaced by U+FFFD).
    bool hadDecodeError() const { return decoder_.hasError(); }

    // The encoding a byte-order mark names and the mark's length.
    static TFileCharset detectBom(QByteArrayView head, int* bomLength);

private:
    QIODevice* device_;
    TFileCharset charset_;
    qint64 size_ = 0;
    qint64 blockSize_ = MaxBlockSize;
    QStringDecoder decoder_;
};

}  // namespace tb
