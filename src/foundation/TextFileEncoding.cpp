#include "foundation/TextFileEncoding.h"

#include "foundation/Utf16Units.h"

#include <QtCore/QSaveFile>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tb {

namespace {

constexpr qint64 kSampleSize = 16384;

qint64 bytesLeft(QIODevice& s)
{
    return s.size() - s.pos();
}

bool isCrLf(char c)
{
    return c == '\r' || c == '\n';
}
bool isCrLf(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool isContinuation(quint8 b)
{
    return (b & 0xC0) == 0x80;
}

QString fileError(const char* what, const QString& fileName, const QString& reason)
{
    return QStringLiteral("%1 \"%2\". %3").arg(QString::fromLatin1(what), fileName, reason);
}

// Whether the sequence at sample[i] is a well-formed UTF-8 character followed
// by no stray continuation byte (RFC 3629 ranges for the second byte).
bool wellFormedUtf8At(const QByteArray& sample, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<quint8>(sample[k]); };
    const quint8 lead = at(i);
    quint8 low = 0x80;
    quint8 high = 0xBF;
    int more = 0;  // continuation bytes after the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 0;
    } else if (lead == 0xE0) {
        low = 0xA0, more = 1;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        more = 1;
    } else if (lead == 0xED) {
        high = 0x9F, more = 1;
    } else if (lead == 0xF0) {
        low = 0x90, more = 2;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        more = 2;
    } else if (lead == 0xF4) {
        high = 0x8F, more = 2;
    } else {
        return false;
    }
    const qsizetype end = i + 2 + more;  // one past the sequence
    if (end > sample.size() || at(i + 1) < low || at(i + 1) > high)
        return false;
    for (qsizetype k = i + 2; k < end; ++k)
        if (!isContinuation(at(k)))
            return false;
    return end == sample.size() || !isContinuation(at(end));
}

// The length of bytes up to the end of its last complete UTF-8 character; an
// incomplete trailing character is left out.
qsizetype completeUtf8Length(const QByteArray& b, int& missing)
{
    missing = 0;
    qsizetype i = b.size() - 1;
    int steps = 0;
    while (i >= 0 && steps < 3 && isContinuation(static_cast<quint8>(b[i])))
        --i, ++steps;
    if (i < 0)
        return b.size();
    const quint8 lead = static_cast<quint8>(b[i]);
    const int length = lead >= 0xF0 && lead <= 0xF7 ? 4
        : lead >= 0xE0 && lead < 0xF0               ? 3
        : lead >= 0xC0                              ? 2
                                                    : 1;
    if (i + length <= b.size())
        return b.size();
    missing = static_cast<int>(i + length - b.size());
    return i;
}

// How many of the units to keep so the block does not end with CR or LF;
// a block of line breaks alone is kept whole.
template <typename Units> qsizetype withoutTrailingLineBreaks(const Units& units, qsizetype length)
{
    qsizetype keep = length;
    while (keep > 0 && isCrLf(units[keep - 1]))
        --keep;
    return keep > 0 ? keep : length;
}

// A block of single bytes (UTF-8 or the locale's charset, also UTF-8) that
// ends neither inside a character nor between CR and LF when more follows,
// read into b. b keeps its storage when it has room for count bytes and
// what may complete them, so a reader that passes the same array for every
// block allocates it once.
void readUtf8Block(QIODevice& s, qint64 count, QByteArray& b)
{
    // The rest of a character (at most three bytes) or an LF after a CR.
    constexpr qint64 kCompletion = 4;
    if (b.capacity() < count + kCompletion)
        b.reserve(count + kCompletion);
    b.resize(count);
    b.resize(std::max<qint64>(s.read(b.data(), count), 0));
    if (bytesLeft(s) <= 0)
        return;
    int missing = 0;
    qsizetype complete = completeUtf8Length(b, missing);
    if (complete == 0) {  // the block lies inside one character: finish it
        b += s.read(missing);
        complete = b.size();
    }
    qsizetype keep = withoutTrailingLineBreaks(b, complete);
    if (keep == b.size() && b.endsWith('\r') && s.peek(1) == "\n") {
        b += s.read(1);
        keep = b.size();
    }
    s.seek(s.pos() - (b.size() - keep));
    b.truncate(keep);
}

QByteArray readUtf8Block(QIODevice& s, qint64 count)
{
    QByteArray b;
    readUtf8Block(s, count, b);
    return b;
}

QString unitsOf(const QByteArray& b, bool bigEndian)
{
    return Utf16UnitsFromBytes(b, bigEndian);
}

QString readUtf16Block(QIODevice& s, qint64 count, bool bigEndian)
{
    if (bytesLeft(s) < 2) {
        s.read(count);  // a lone last byte is no code unit; skip it so readers move on
        return {};
    }
    QString t = unitsOf(s.read(count + count % 2), bigEndian);
    if (bytesLeft(s) <= 0)
        return t;
    qsizetype complete = t.size();
    if (t.back().isHighSurrogate()) {  // keep the two halves of a pair together
        if (t.size() == 1)
            t += unitsOf(s.read(2), bigEndian);
        complete = t.size() == 1 ? 1 : t.back().isHighSurrogate() ? t.size() - 1 : t.size();
    }
    qsizetype keep = withoutTrailingLineBreaks(t, complete);
    if (keep == t.size() && t.endsWith(QLatin1Char('\r'))
        && unitsOf(s.peek(2), bigEndian) == QStringLiteral("\n")) {
        t += unitsOf(s.read(2), bigEndian);
        keep = t.size();
    }
    s.seek(s.pos() - 2 * (t.size() - keep));
    t.truncate(keep);
    return t;
}

bool isBase64Char(quint8 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/';
}

// The end of the last place in b where a UTF-7 decoder is outside a Base64
// run, so a block cut there decodes on its own; 0 when there is none.
qsizetype lastDirectUtf7Cut(const QByteArray& b)
{
    qsizetype cut = 0;
    bool shifted = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<quint8>(b[i]);
        if (shifted) {
            if (!isBase64Char(c)) {
                shifted = false;
                cut = i + 1;  // "-" or a direct character ends the run
            }
        } else if (c == '+') {
            shifted = true;
        } else {
            cut = i + 1;
        }
    }
    return shifted ? cut : b.size();
}

QString decodeUtf7(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "UTF-7");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw tb::Exception(QStringLiteral("iconv has no UTF-7"));
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno != EILSEQ || outLeft < 2)
            break;  // an unfinished sequence at the end is dropped
        *outPtr++ = '\xFD', *outPtr++ = '\xFF';  // U+FFFD for a byte UTF-7 does not allow
        outLeft -= 2;
        ++inPtr, --inLeft;
    }
    iconv_close(cd);
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return unitsOf(out, false);
}

QString readUtf7Block(QIODevice& s, qint64 count)
{
    QByteArray b = s.read(count);
    if (bytesLeft(s) > 0) {
        qsizetype keep = lastDirectUtf7Cut(b);
        while (
            keep == 0 && bytesLeft(s) > 0) {  // one Base64 run fills the block: read on to its end
            b += s.read(64);
            keep = lastDirectUtf7Cut(b);
            if (bytesLeft(s) <= 0)
                keep = b.size();
        }
        keep = withoutTrailingLineBreaks(b, keep);
        if (keep == b.size() && b.endsWith('\r') && s.peek(1) == "\n") {
            b += s.read(1);
            keep = b.size();
        }
        s.seek(s.pos() - (b.size() - keep));
        b.truncate(keep);
    }
    return decodeUtf7(b);
}

std::unique_ptr<QFile> createFile(const QString& fileName, const QByteArray& signature)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ETextFileError(fileError("Cannot create file", fileName, file->errorString()));
    if (!signature.isEmpty() && file->write(signature) != signature.size())
        throw ETextFileError(fileError("Cannot write file", fileName, file->errorString()));
    return file;
}

}  // namespace

bool CanReadFile(const QString& fileName, QString& error)
{
    error.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<QFile> OpenTextFileStream(const QString& fileName, int& encoding)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw ETextFileError(fileError("Cannot open file", fileName, file->errorString()));
    encoding = DetectStreamEncoding(*file);
    return file;
}

int DetectStreamEncoding(QIODevice& stream)
{
    const qint64 start = stream.pos();
    if (bytesLeft(stream) >= 2) {
        const QByteArray two = stream.read(2);
        if (two == "\xFF\xFE")
            return tfeUTF16LE;
        if (two == "\xFE\xFF")
            return tfeUTF16BE;
        stream.seek(start);
    }
    if (bytesLeft(stream) >= 3) {
        const QByteArray three = stream.read(3);
        if (three == "\xEF\xBB\xBF")
            return tfeUTF8;
        stream.seek(start);
        // The UTF-7 signature is U+FEFF in a Base64 run whose fourth character
        // also carries bits of the next one, so it is left for the decoder.
        if (three == "+/v")
            return tfeUTF7;
    }
    // A few bytes past the sample let a character that starts inside it be checked whole.
    const QByteArray sample = stream.read(kSampleSize + 5);
    stream.seek(start);
    for (qsizetype i = 0; i < std::min<qsizetype>(sample.size(), kSampleSize); ++i) {
        if (static_cast<quint8>(sample[i]) < 0x80)
            continue;
        return wellFormedUtf8At(sample, i) ? tfeUTF8 : tfeAnsi;
    }
    return tfeAnsi;
}

QString ReadStreamText(QIODevice& stream, int encoding, qint64 count)
{
    const qint64 left = bytesLeft(stream);
    if (count <= 0 || count > left)
        count = left;
    if (count <= 0)
        return {};
    switch (encoding) {
    case tfeUTF16LE:
    case tfeUTF16BE:
        return readUtf16Block(stream, count, encoding == tfeUTF16BE);
    case tfeUTF8:
    case tfeUTF7: {
        // A block that held only the signature's U+FEFF reads on, so that an
        // empty text still means the end of the stream.
        QString text;
        while (text.isEmpty() && bytesLeft(stream) > 0) {
            text = encoding == tfeUTF8 ? QString::fromUtf8(readUtf8Block(stream, count))
                                       : readUtf7Block(stream, count);
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
        }
        return text;
    }
    default:
        return QString::fromLocal8Bit(readUtf8Block(stream, count));
    }
}

QByteArray ReadStreamBytes(QIODevice& stream, qint64 count)
{
    QByteArray bytes;
    ReadStreamBytes(stream, count, bytes);
    return bytes;
}

void ReadStreamBytes(QIODevice& stream, qint64 count, QByteArray& block)
{
    const qint64 left = bytesLeft(stream);
    if (count <= 0 || count > left)
        count = left;
    if (count <= 0) {
        block.truncate(0);
        return;
    }
    readUtf8Block(stream, count, block);
}

void WriteTextFile(const QString& fileName, const QString& text)
{
    QSaveFile file(fileName);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ETextFileError(fileError("Cannot write file", fileName, file.errorString()));
}

std::unique_ptr<QFile> CreateTextFileWithEncoding(const QString& fileName, int encoding)
{
    if (encoding == tfeUTF8)
        return CreateUTF8TextFile(fileName, true);
    if (encoding == tfeUTF16LE)
        return CreateUnicodeTextFile(fileName);
    return CreateAnsiTextFile(fileName);
}

std::unique_ptr<QFile> CreateUTF8TextFile(const QString& fileName, bool withSignature)
{
    return createFile(fileName, withSignature ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray());
}

std::unique_ptr<QFile> CreateUnicodeTextFile(const QString& fileName)
{
    return createFile(fileName, QByteArrayLiteral("\xFF\xFE"));
}

std::unique_ptr<QFile> CreateAnsiTextFile(const QString& fileName)
{
    return createFile(fileName, {});
}

void WriteStreamText(QIODevice* stream, const QString& text, int encoding)
{
    if (!stream || text.isEmpty())
        return;
    QByteArray bytes;
    if (encoding == tfeAnsi) {
        bytes = text.toLocal8Bit();
    } else if (encoding == tfeUTF8) {
        bytes = text.toUtf8();
    } else {
        bytes = Utf16UnitsToBytes(text);
    }
    if (stream->write(bytes) != bytes.size())
        throw ETextFileError(stream->errorString());
}

void WriteStreamTextUTF8(QIODevice* stream, const QString& text)
{
    WriteStreamText(stream, text, tfeUTF8);
}

TFileCharset FileCharsetOfEncoding(int encoding)
{
    switch (encoding) {
    case tfeUTF16LE:
        return fcsUnicode;
    case tfeUTF16BE:
        return fcsUnicodeSwapped;
    case tfeUTF8:
        return fcsUtf8;
    case tfeUTF7:
        return fcsUtf7;
    default:
        return fcsAnsi;
    }
}

}  // namespace tb
