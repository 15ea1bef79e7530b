/*
 * Turns cell texts into encoded CSV bytes and gathers them in one memory buffer that goes to a
 * QSaveFile in large pieces. Text that needs quoting or conversion is assembled with its delimiter
 * and passes through put and Encode; unquoted UTF-8 text and ready UTF-8 values can be appended
 * directly, with the same bytes as a result. A row-start flag, cleared by each value and set by
 * NewRow, decides whether a delimiter comes first. The constructor buffers the byte-order mark
 * ahead of any value, and Commit flushes the remainder before the file takes its place.
 */
#include "foundation/CSVWriter.h"

#include <QtCore/QSaveFile>
#include <QtCore/QStringEncoder>

namespace tb {

namespace {

// A threshold for flushing, not a cap: a value is appended whole before the size is compared, so
// the buffer can grow past it.
constexpr qsizetype kBufferSize = 64 * 1024;

// UTF-7 (RFC 2152): letters, digits and the safe punctuation stand as they
// are, everything else goes as modified Base64 of its UTF-16 units between
// "+" and "-". Each call closes its own shifted run.
QByteArray encodeUtf7(const QString& text)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The plus sign is left out because it opens a shifted run; the loop below writes it as "+-".
    // Backslash and tilde are also absent and so go as Base64.
    const auto direct = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || QStringView(u"'(),-./:? \t\r\n!\"#$%&*;<=>@[]^_`{|}").contains(QChar(c));
    };
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c == u'+') {
            out += "+-";
            ++i;
            continue;
        }
        if (direct(c)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        out += '+';
        quint32 bits = 0;
        int count = 0;
        // At most 4 bits wait from the previous unit, so 20 pending bits fit in the 32; older ones
        // are masked off. For U+00E9 the groups 0 and 14 give "AO" and the bits 1001 remain.
        while (i < text.size() && !direct(text.at(i).unicode()) && text.at(i) != QLatin1Char('+')) {
            bits = (bits << 16) | text.at(i).unicode();
            count += 16;
            while (count >= 6) {
                count -= 6;
                out += alphabet[(bits >> count) & 0x3f];
            }
            ++i;
        }
        // The remainder is padded with zero bits on the right: 1001 becomes 100100, or 36, which
        // is "k", so U+00E9 ends as "+AOk-".
        if (count > 0)
            out += alphabet[(bits << (6 - count)) & 0x3f];
        out += '-';
    }
    return out;
}

}  // namespace

namespace {

// Gives a view into the caller's string, which must outlive it; a text of nothing but codes 0 to
// 32 gives an empty view.
QStringView trimmedControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

}  // namespace

TDelimeterSetting TDelimeterSetting::Create(
    const QString& ADelimiter, const QString& AQuoteCharacter)
{
    return {ADelimiter, AQuoteCharacter, true};
}

QChar TDelimeterSetting::GetDelimiterChar(QChar ADefault) const
{
    // The tab spellings must be tested before trimming, which would strip a real tab and reduce
    // "<Tab>" to "<".
    if (Delimiter == QStringLiteral("\t") || Delimiter == QStringLiteral("\\t")
        || Delimiter.compare(QStringLiteral("<Tab>"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    const QStringView trimmed = trimmedControls(Delimiter);
    return trimmed.isEmpty() ? ADefault : trimmed.front();
}

QChar TDelimeterSetting::GetQuoteCharacter(QChar ADefault) const
{
    const QStringView trimmed = trimmedControls(QuoteCharacter);
    return UseQuoteCharacter && !trimmed.isEmpty() ? trimmed.front() : ADefault;
}

QByteArray TCSVWriter::Encode(const QString& AText, TFileCharset ACharset)
{
    // No encoder state survives a call, so both halves of a surrogate pair must arrive in the same
    // text. fcsAuto is written as UTF-8.
    switch (ACharset) {
    case fcsUnicode: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return encoder.encode(AText);
    }
    case fcsUnicodeSwapped: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return encoder.encode(AText);
    }
    case fcsUtf7:
        return encodeUtf7(AText);
    case fcsAnsi:
        return AText.toLocal8Bit();
    case fcsAuto:
    case fcsUtf8:
        break;
    }
    return AText.toUtf8();
}

QByteArray TCSVWriter::ByteOrderMark(TFileCharset ACharset)
{
    switch (ACharset) {
    case fcsUnicode:
        return QByteArray("\xFF\xFE", 2);
    case fcsUnicodeSwapped:
        return QByteArray("\xFE\xFF", 2);
    case fcsUtf7:
        // The closing "-" ends the shifted run, so the first value starts outside Base64, as
        // encodeUtf7 assumes.
        return QByteArray("+/v8-");
    case fcsAnsi:
        return {};
    case fcsAuto:
    case fcsUtf8:
        break;
    }
    return QByteArray("\xEF\xBB\xBF", 3);
}

TCSVWriter::TCSVWriter(
    const QString& AFileName, const TDelimeterSetting& ADelimeterSetting, TFileCharset AFileCharset)
    : FFileName(AFileName), FStreamWriter(std::make_unique<QSaveFile>(AFileName)),
      FFileCharset(AFileCharset), FDelimeterSetting(ADelimeterSetting),
      FDelimChar(ADelimeterSetting.GetDelimiterChar(QLatin1Char(';'))),
      FQuoteChar(ADelimeterSetting.GetQuoteCharacter(QLatin1Char('"')))
{
    if (!FStreamWriter->open(QIODevice::WriteOnly))
        throw ECSVWriterError(QStringLiteral("Cannot create file \"%1\": %2")
                                  .arg(AFileName, FStreamWriter->errorString()));
    delimUtf8_ = QStringView(&FDelimChar, 1).toUtf8();
    // A surrogate delimiter has no UTF-8 form of its own, and WriteUtf8Value searches for the
    // quote byte by byte, so it must be ASCII.
    takesUtf8_ = AFileCharset == fcsUtf8 && !FDelimChar.isSurrogate()
        && (!FDelimeterSetting.UseQuoteCharacter || FQuoteChar.unicode() < 0x80);
    buffer_.reserve(kBufferSize);
    buffer_ += ByteOrderMark(AFileCharset);
}

TCSVWriter::~TCSVWriter()
{
    if (!committed_)
        FStreamWriter->cancelWriting();
}

void TCSVWriter::put(const QString& AText)
{
    buffer_ += Encode(AText, FFileCharset);
    if (buffer_.size() >= kBufferSize)
        flush();
}

void TCSVWriter::flush()
{
    if (buffer_.isEmpty())
        return;
    // A short write counts as a failure too; the buffer is emptied only after all of it was
    // accepted.
    if (FStreamWriter->write(buffer_) != buffer_.size())
        throw ECSVWriterError(QStringLiteral("Cannot write file \"%1\": %2")
                                  .arg(FFileName, FStreamWriter->errorString()));
    buffer_.resize(0);  // keeps its block for the next values
}

void TCSVWriter::WriteValue(const QString& AText)
{
    if (!FDelimeterSetting.UseQuoteCharacter && FFileCharset == fcsUtf8
        && !FDelimChar.isSurrogate()) {
        // The delimiter and the value go straight into the buffer: UTF-8
        // gives the same bytes for them one by one as for both together.
        if (!FIsBeginOfRow)
            buffer_ += delimUtf8_;
        FIsBeginOfRow = false;
        buffer_ += AText.toUtf8();
        if (buffer_.size() >= kBufferSize)
            flush();
        return;
    }
    QString piece;
    if (!FIsBeginOfRow)
        piece += FDelimChar;
    FIsBeginOfRow = false;
    if (FDelimeterSetting.UseQuoteCharacter) {
        QString value = AText;
        // Doubling comes before the enclosing quotes are added, so those stay single: a"b becomes
        // "a""b".
        value.replace(FQuoteChar, QString(2, FQuoteChar));
        piece += FQuoteChar + value + FQuoteChar;
    } else {
        piece += AText;
    }
    put(piece);
}

void TCSVWriter::WriteUtf8Value(QByteArrayView AText)
{
    if (!takesUtf8_)
        throw EProgrammingError(QStringLiteral("The CSV file does not take UTF-8 values."));
    if (!FIsBeginOfRow)
        buffer_ += delimUtf8_;
    FIsBeginOfRow = false;
    if (FDelimeterSetting.UseQuoteCharacter) {
        // An ASCII byte never occurs inside a multi-byte sequence.
        const char quote = static_cast<char>(FQuoteChar.unicode());
        buffer_ += quote;
        qsizetype from = 0;
        for (qsizetype at = 0; at < AText.size(); ++at) {
            if (AText[at] != quote)
                continue;
            // The slice includes the quote just found and the next line adds its double. For a"b
            // this appends a" and then ", leaving b for the tail after the loop.
            buffer_.append(AText.sliced(from, at + 1 - from));
            buffer_ += quote;
            from = at + 1;
        }
        buffer_.append(AText.sliced(from));
        buffer_ += quote;
    } else {
        buffer_.append(AText);
    }
    if (buffer_.size() >= kBufferSize)
        flush();
}

void TCSVWriter::NewRow()
{
    // In UTF-8 the row end is the same two ASCII bytes; other charsets go through put because
    // UTF-16, for one, needs two bytes for each character.
    if (FFileCharset == fcsUtf8) {
        buffer_ += "\r\n";
        if (buffer_.size() >= kBufferSize)
            flush();
    } else {
        put(QStringLiteral("\r\n"));
    }
    FIsBeginOfRow = true;
}

void TCSVWriter::Commit()
{
    // A repeated call does nothing, not even a flush, so every value must be written before the
    // first successful Commit.
    if (committed_)
        return;
    flush();
    if (!FStreamWriter->commit())
        throw ECSVWriterError(QStringLiteral("Cannot write file \"%1\": %2")
                                  .arg(FFileName, FStreamWriter->errorString()));
    committed_ = true;
}

}  // namespace tb
