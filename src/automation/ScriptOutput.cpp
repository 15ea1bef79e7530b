#include "automation/ScriptOutput.h"

#include <QtCore/QFileDevice>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tb {

namespace {

constexpr std::array<char, 256> makeEscapes()
{
    std::array<char, 256> t{};
    t[0] = '0';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\''] = '\'';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}
constexpr std::array<char, 256> kEscapes = makeEscapes();

constexpr char kHexDigits[] = "0123456789abcdef";

// Per byte, what it adds to the UTF-16 length beyond its one unit: -1 for
// a continuation byte, +1 for the first byte of a four-byte sequence (a
// surrogate pair).
constexpr std::array<signed char, 256> makeUtf16Adjust()
{
    std::array<signed char, 256> t{};
    for (int b = 0x80; b < 0xC0; ++b)
        t[b] = -1;
    for (int b = 0xF0; b < 0x100; ++b)
        t[b] = 1;
    return t;
}
constexpr std::array<signed char, 256> kUtf16Adjust = makeUtf16Adjust();

// One byte of a string literal's body.
inline char* writeEscapedByte(char* w, unsigned char b, qsizetype& adjust)
{
    const char e = kEscapes[b];
    if (e != 0) {
        w[0] = '\\';
        w[1] = e;
        return w + 2;
    }
    *w = char(b);
    adjust += kUtf16Adjust[b];
    return w + 1;
}

// Writes the body of a string literal at w (room for 2 * length + 16
// bytes) and returns its end; adjust grows by the UTF-16 units minus the
// bytes of what was written. Plain ASCII goes sixteen bytes at a time.
char* writeEscapedSql(char* w, const char* p, qsizetype length, qsizetype& adjust)
{
    const char* end = p + length;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(14);  // also catches every byte >= 0x80 (signed)
    const __m128i quote = _mm_set1_epi8('\'');
    const __m128i dquote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(x, below),
            _mm_or_si128(_mm_cmpeq_epi8(x, quote),
                _mm_or_si128(_mm_cmpeq_epi8(x, dquote), _mm_cmpeq_epi8(x, backslash))));
        const int mask = _mm_movemask_epi8(special);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), x);
        if (mask == 0) {
            p += 16;
            w += 16;
            continue;
        }
        // The bytes before the first special one are in place already.
        const int plain = __builtin_ctz(unsigned(mask));
        p += plain;
        w = writeEscapedByte(w + plain, static_cast<unsigned char>(*p++), adjust);
    }
#endif
    while (p != end)
        w = writeEscapedByte(w, static_cast<unsigned char>(*p++), adjust);
    return w;
}

// A hex literal (0x...), or '' for an empty value, at w (room for
// 2 * length + 2 bytes); returns its end.
char* writeHexLiteral(char* w, const char* data, qsizetype length)
{
    if (length == 0) {
        *w++ = '\'';
        *w++ = '\'';
        return w;
    }
    *w++ = '0';
    *w++ = 'x';
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *w++ = kHexDigits[b >> 4];
        *w++ = kHexDigits[b & 15];
    }
    return w;
}

}  // namespace

TScriptOutput::TScriptOutput(QIODevice* device) : device_(device)
{
    buffer_.reserve(FlushSize + (FlushSize >> 1));
    file_ = qobject_cast<QFileDevice*>(device);
    if (file_ && (file_->handle() < 0 || file_->isSequential()))
        file_ = nullptr;
    if (file_)
        behind_ = file_->pos();
}

void TScriptOutput::writeBehind()
{
    if (!file_)
        return;
    const qint64 at = file_->pos();
    if (at - behind_ < WriteBehindSize)
        return;
    // Starts the writing only (it waits for nothing); a failure is the
    // final fsync's to tell.
    ::sync_file_range(file_->handle(), behind_, at - behind_, SYNC_FILE_RANGE_WRITE);
    behind_ = at;
}

TScriptOutput::~TScriptOutput() = default;

void TScriptOutput::line(QByteArrayView text)
{
    buffer_.append(text.data(), text.size());
    buffer_.append("\r\n", 2);
}

bool TScriptOutput::writeOut(const char* data, qint64 length)
{
    const qint64 piece = file_ ? kFileWritePiece : length;
    for (qint64 done = 0; done < length;) {
        const qint64 n = device_->write(data + done, std::min(length - done, piece));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void TScriptOutput::flush()
{
    if (buffer_.isEmpty())
        return;
    if (!writeOut(buffer_.constData(), buffer_.size()))
        throw EBackupError(
            QStringLiteral("Cannot write the backup file: ") + device_->errorString());
    buffer_.clear();
    writeBehind();
}

void TScriptOutput::writeThrough(QByteArrayView text)
{
    if (buffer_.size() + text.size() < FlushSize) {
        write(text);
        return;
    }
    flush();
    if (!writeOut(text.data(), text.size()))
        throw EBackupError(
            QStringLiteral("Cannot write the backup file: ") + device_->errorString());
    writeBehind();
}

void TScriptOutput::copyFrom(int fd, qint64 offset, qint64 length)
{
    flush();
    auto* file = qobject_cast<QFileDevice*>(device_);
    // copy_file_range writes at the position given: the device's own
    // position follows by a seek. Not for a file opened to append.
    if (file && file->handle() >= 0 && !file->isSequential()
        && !file->openMode().testFlag(QIODevice::Append) && file->flush()) {
        off64_t in = offset;
        off64_t at = file->pos();
        const off64_t start = at;
        while (length > 0) {
            const ssize_t n = ::copy_file_range(fd, &in, file->handle(), &at, size_t(length), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // not for these files (or an error): the rest through memory
            length -= n;
        }
        offset = in;
        if (at != start && !file->seek(at))
            throw EBackupError(
                QStringLiteral("Cannot write the backup file: ") + file->errorString());
        if (length == 0) {
            writeBehind();
            return;
        }
    }
    QByteArray chunk(qsizetype(std::min<qint64>(length, 1 << 20)), Qt::Uninitialized);
    while (length > 0) {
        const ssize_t n =
            ::pread(fd, chunk.data(), size_t(std::min<qint64>(length, chunk.size())), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EBackupError(QStringLiteral("Cannot read the backup's spill file: %1")
                                   .arg(QString::fromLocal8Bit(
                                       n == 0 ? "the file ends early" : std::strerror(errno))));
        if (!writeOut(chunk.constData(), n))
            throw EBackupError(
                QStringLiteral("Cannot write the backup file: ") + device_->errorString());
        offset += n;
        length -= n;
    }
    writeBehind();
}

void appendEscapedSql(QByteArray& out, const char* data, qsizetype length)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * length + 16);
    qsizetype adjust = 0;
    out.resize(writeEscapedSql(out.data() + at, data, length, adjust) - out.constData());
}

void appendHexLiteral(QByteArray& out, const char* data, qsizetype length)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * length + 2);
    out.resize(writeHexLiteral(out.data() + at, data, length) - out.constData());
}

QByteArray quoteIdentifier(QByteArrayView name)
{
    QByteArray q;
    q.reserve(name.size() + 2);
    q.append('`');
    for (char c : name) {
        q.append(c);
        if (c == '`')
            q.append('`');
    }
    q.append('`');
    return q;
}

QByteArray quoteIdentifier(const QString& name)
{
    return quoteIdentifier(QByteArrayView(name.toUtf8()));
}

qsizetype utf16Length(const char* data, qsizetype length)
{
    // Every byte but a continuation byte starts a character; a four-byte
    // sequence is a surrogate pair in UTF-16.
    qsizetype units = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

TInsertWriter::TInsertWriter(
    TScriptOutput& out, QByteArrayView quotedTable, const QList<TBackupField>& fields)
    : out_(out), fields_(fields), values_(size_t(fields.size())), lengths_(size_t(fields.size()))
{
    insertLine_ = QByteArrayLiteral("INSERT INTO ");
    insertLine_.append(quotedTable);
    insertLine_.append(" ( ");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            insertLine_.append(", ");
        insertLine_.append(quoteIdentifier(QByteArrayView(fields[i].name)));
    }
    insertLine_.append(")\r\nVALUES (");
}

void TInsertWriter::addRow(const TBackupRowReader& row)
{
    QByteArray& buf = out_.buffer();
    if (open_) {
        buf.append(closeAfter_ ? ");\r\n" : "),\r\n", 4);
        if (closeAfter_)
            open_ = false;
    }
    const qsizetype start = buf.size();
    if (!open_) {
        buf.append(insertLine_);
        ++statements_;
        rowsInStatement_ = 0;
        statementSize_ = 0;
    } else {
        buf.append('(');
    }
    // The values are written in place: room for the worst case (every
    // byte escaped, or two hex digits a byte) and for the vector copy's
    // overrun, then cut back to what was written.
    const qsizetype columns = fields_.size();
    row.cells(values_.data(), lengths_.data());
    qsizetype room = 16;
    for (qsizetype c = 0; c < columns; ++c)
        room += 2 * lengths_[c] + 8;
    qsizetype at = buf.size();
    buf.resize(at + room);
    char* w = buf.data() + at;
    qsizetype adjust = 0;  // UTF-16 units minus bytes of the text values
    for (qsizetype c = 0; c < columns; ++c) {
        if (c > 0) {
            *w++ = ',';
            *w++ = ' ';
        }
        const char* v = values_[c];
        if (v == nullptr) {
            std::memcpy(w, "NULL", 4);
            w += 4;
        } else if (fields_[c].kind == TBackupFieldKind::Binary) {
            w = writeHexLiteral(w, v, lengths_[c]);
        } else {
            *w++ = '\'';
            w = writeEscapedSql(w, v, lengths_[c], adjust);
            *w++ = '\'';
        }
    }
    at = w - buf.constData();
    buf.resize(at);
    const qsizetype chars = at - start + adjust;
    ++rows_;
    ++rowsInStatement_;
    statementSize_ += chars + 4;
    open_ = true;
    closeAfter_ = rowsInStatement_ >= RowsPerStatement || rows_ % RowsPerStatement == 0
        || statementSize_ > StatementChars;
    out_.flushIfFull();
}

void TInsertWriter::finish()
{
    if (open_)
        out_.buffer().append(");\r\n", 4);
    open_ = false;
}

}  // namespace tb
