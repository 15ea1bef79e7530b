/*
 * Turns a script file into text, one block per call. The constructor settles the charset from the
 * first three bytes and the caller's choice, places the device behind the mark and sizes the
 * blocks. Each next() reads on from the device's own position, so nothing else may move the device
 * between calls.
 */
#include "automation/ScriptBlockReader.h"

namespace tb {

TFileCharset TScriptBlockReader::detectBom(QByteArrayView head, int* bomLength)
{
    *bomLength = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        *bomLength = 3;
        return fcsUtf8;
    }
    if (head.startsWith("\xFF\xFE")) {
        *bomLength = 2;
        return fcsUnicode;
    }
    if (head.startsWith("\xFE\xFF")) {
        *bomLength = 2;
        return fcsUnicodeSwapped;
    }
    return fcsAuto;
}

TScriptBlockReader::TScriptBlockReader(QIODevice* device, TFileCharset charset)
    : device_(device), charset_(charset)
{
    device_->seek(0);
    size_ = device_->size();
    int bom = 0;
    const TFileCharset marked = detectBom(QByteArrayView(device_->peek(3)), &bom);
    device_->seek(bom);
    // A UTF-8 mark does not override a charset the caller named: with fcsAnsi the text stays ANSI,
    // though the mark is still skipped.
    if (charset_ == fcsAuto || marked == fcsUnicode || marked == fcsUnicodeSwapped)
        charset_ = marked == fcsAuto ? fcsUtf8 : marked;
    switch (charset_) {
    case fcsUnicode:
        decoder_ = QStringDecoder(QStringDecoder::Utf16LE);
        break;
    case fcsUnicodeSwapped:
        decoder_ = QStringDecoder(QStringDecoder::Utf16BE);
        break;
    case fcsAnsi:
        decoder_ = QStringDecoder(QStringDecoder::System);
        break;
    case fcsUtf7:
        decoder_ = QStringDecoder("UTF-7");
        break;
    default:
        decoder_ = QStringDecoder(QStringDecoder::Utf8);
        break;
    }
    // Blocks of equal size, none above 2 MiB.
    const qint64 rest = size_ - bom;
    if (rest > 0) {
        const qint64 n = rest / MaxBlockSize + (rest % MaxBlockSize != 0 ? 1 : 0);
        // The + 1 makes up for the rounded division, so n reads cover everything: 5242880 bytes
        // give n = 3 and a size of 1747627, and the third read gets 1747626.
        blockSize_ = rest / n + 1;
    }
}

QString TScriptBlockReader::next(qint64* begin, qint64* end)
{
    if (begin)
        *begin = device_->pos();
    QString text;
    if (!device_->atEnd()) {
        const QByteArray bytes = device_->read(blockSize_);
        text = decoder_.decode(bytes);
    }
    if (end)
        *end = device_->pos();
    return text;
}

}  // namespace tb
