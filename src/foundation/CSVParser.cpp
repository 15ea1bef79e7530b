/*
 * Reads a delimited text file chunk by chunk and either keeps the rows as cells or counts them.
 * ParseFile adds a decoded chunk to buffer_ behind the unfinished row, scanRows finds the row
 * ends, and endRow numbers, splits and checks a finished row. The scan state (scanPos_, scanLine_,
 * insideQuote_) lives between chunks, so a row may span them. Line breaks are LF in buffer_, and
 * spots_ holds the places of undecodable text, in ascending order, until their row ends. Without a
 * row limit one ParseFile call handles one chunk, so callers repeat it until GetEOF.
 */
#include "foundation/CSVParser.h"

#include "foundation/TextFileEncoding.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tb {

namespace {

const QString kCsvParserFailure =
    QStringLiteral("Cannot parse CSV file. File is corrupted or wrong CSV delimeters are selected");

// An empty text counts as blank too, and so does one of tabs or other control characters.
bool isCsvBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

int csvEncodingOf(TFileCharset charset)
{
    switch (charset) {
    case fcsAnsi:
        return tfeAnsi;
    case fcsUnicode:
        return tfeUTF16LE;
    case fcsUnicodeSwapped:
        return tfeUTF16BE;
    case fcsUtf7:
        return tfeUTF7;
    case fcsAuto:
    case fcsUtf8:
        break;
    }
    return tfeUTF8;
}

// UTF-8 decoded by hand for a chunk that Qt's decoder found faulty: each
// byte that starts no well-formed character becomes U+FFFD, and the first
// such byte of each line is remembered with its place in the line.
template <typename Spots>
void decodeFaultyUtf8(
    const QByteArray& bytes, qint64 startByte, QString& out, qint64& lineStartByte, Spots& spots)
{
    const qsizetype base = out.size();
    out.resize(base + bytes.size());
    char16_t* d = reinterpret_cast<char16_t*>(out.data()) + base;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype o = 0;
    qint64 spotLine = -1;
    for (qsizetype i = 0; i < n;) {
        const uchar c = b[i];
        if (c < 0x80) {
            d[o++] = c;
            if (c == '\n' || c == '\r')
                lineStartByte = startByte + i + 1;
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // These bounds apply to the second byte alone. They narrow after four lead bytes: 0xE0 and
        // 0xF0 to refuse overlong forms, 0xED to refuse surrogates, 0xF4 to stay at or below
        // U+10FFFF.
        uchar low = 0x80;
        uchar high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, cp = c & 0x0F;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, cp = c & 0x07;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        bool ok = length > 0 && i + length <= n;
        for (int k = 1; ok && k < length; ++k) {
            const uchar cc = b[i + k];
            ok = k == 1 ? cc >= low && cc <= high : (cc & 0xC0) == 0x80;
            cp = cp << 6 | (cc & 0x3F);
        }
        if (!ok) {
            if (spotLine != lineStartByte) {
                spots.append({base + o, startByte + i - lineStartByte + 1});
                spotLine = lineStartByte;
            }
            // One byte is passed over, not the whole sequence, so what follows is tried afresh: E2
            // 82 41 gives U+FFFD twice and then "A", with one spot for the line.
            d[o++] = 0xFFFD;
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            d[o++] = QChar::highSurrogate(cp);
            d[o++] = QChar::lowSurrogate(cp);
        } else {
            d[o++] = static_cast<char16_t>(cp);
        }
        i += length;
    }
    out.resize(base + o);
}

// The unpaired surrogates of a UTF-16 chunk, the first of each line.
template <typename Spots>
void findLoneSurrogates(
    QStringView text, qsizetype base, qint64 startByte, qint64& lineStartByte, Spots& spots)
{
    qsizetype spotLine = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c & 0xF800) != 0xD800)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // The line start is sought backwards within this chunk; when the line began in an earlier
        // one, lineStartByte still holds it. A unit is two bytes: with chunk and line both
        // starting at byte 2, a bad unit at index 3 is reported as byte 2 + 6 - 2 + 1 = 7 of its
        // line.
        const qsizetype lineBreak =
            std::max(text.lastIndexOf(u'\n', i), text.lastIndexOf(u'\r', i));
        const qint64 lineStart = lineBreak >= 0 ? startByte + 2 * (lineBreak + 1) : lineStartByte;
        if (lineStart != spotLine)
            spots.append({base + i, startByte + 2 * i - lineStart + 1});
        spotLine = lineStart;
    }
    const qsizetype last = std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\r'));
    if (last >= 0)
        lineStartByte = startByte + 2 * (last + 1);
}

// Whether one of the four UTF-16 units in x is 0.
constexpr quint64 holdsZeroUnit(quint64 x)
{
    // A unit of 0 borrows in the subtraction and gets its top bit set, while ~x rules out units
    // whose top bit was set already. The borrow can also mark a unit of 1 above a zero one, so the
    // result may be tested only as a whole, not for the place of the zero. Callers XOR with
    // fourUnits(c) first, which turns units equal to c into 0.
    return (x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL;
}

constexpr quint64 fourUnits(char16_t c)
{
    // The multiplication repeats c in each 16-bit unit: 0x000D becomes 0x000D000D000D000D.
    return 0x0001000100010001ULL * c;
}

// From `from` on, CR LF and a lone CR become LF and NUL characters go; the
// remembered spots move with their characters. Four characters at a time
// where none of them changes.
template <typename Spots> void normalizeCsvText(QString& text, qsizetype from, Spots& spots)
{
    const qsizetype n = text.size();
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    constexpr quint64 crs = fourUnits(u'\r');
    qsizetype spot = 0;
    while (spot < spots.size() && spots[spot].pos < from)
        ++spot;
    qsizetype in = from;
    qsizetype out = from;
    while (in < n) {
        // A block is moved whole only when no remembered spot lies in it, since spots are moved
        // one by one below.
        if (in + 4 <= n && (spot >= spots.size() || spots[spot].pos >= in + 4)) {
            quint64 block;
            std::memcpy(&block, d + in, sizeof block);
            if (!holdsZeroUnit(block ^ crs) && !holdsZeroUnit(block)) {
                if (out != in)
                    std::memcpy(d + out, &block, sizeof block);
                in += 4, out += 4;
                continue;
            }
        }
        if (spot < spots.size() && spots[spot].pos == in)
            spots[spot++].pos = out;
        const char16_t c = d[in++];
        if (c == u'\r') {
            // Writing never overtakes reading, as out grows no faster than in. "a", CR, LF, "b"
            // becomes "a", LF, "b", and a spot on "b" moves from 3 to 2.
            d[out++] = u'\n';
            if (in < n && d[in] == u'\n')
                ++in;
        } else if (c != 0) {
            d[out++] = c;
        }
    }
    text.truncate(out);
}

}  // namespace

const QString& TParsedRow::Strings(int AIndex) const
{
    static const QString empty;
    return AIndex >= 0 && AIndex < cells_.size() ? cells_[AIndex] : empty;
}

TCSVParser::TCSVParser(
    const QString& AFileName, const TDelimeterSetting& ADelimeterSetting, TFileCharset AFileCharset)
    : fFileName(AFileName), fDelimeterSetting(ADelimeterSetting),
      fDelimChar(ADelimeterSetting.GetDelimiterChar(QLatin1Char(';'))),
      fQuoteChar(ADelimeterSetting.GetQuoteCharacter(QLatin1Char('"')))
{
    int detected = 0;
    fCsvFileStream = OpenTextFileStream(AFileName, detected);
    fFileCharset = AFileCharset == fcsAuto ? FileCharsetOfEncoding(detected) : AFileCharset;
    encoding_ = csvEncodingOf(fFileCharset);
    fileSize_ = fCsvFileStream->size();
    lineStartByte_ = fCsvFileStream->pos();
}

TCSVParser::TCSVParser(const QString& AFileName, const QString& ADelimiter,
    const QString& AQuoteCharacter, bool AUseQuoteCharacter, TFileCharset AFileCharset)
    : TCSVParser(
        AFileName, TDelimeterSetting{ADelimiter, AQuoteCharacter, AUseQuoteCharacter}, AFileCharset)
{
}

TCSVParser::~TCSVParser() = default;

void TCSVParser::CellsClear()
{
    fRowsList.clear();
    fColumnCount = 0;
    fRowCount = 0;
}

// The pointer goes into fRowsList, so it must not be kept past CellsClear or the next ParseFile in
// pmNormal, which empty the list.
const TParsedRow* TCSVParser::Rows(int ARow) const
{
    return ARow >= 0 && static_cast<size_t>(ARow) < fRowsList.size() ? &fRowsList[ARow] : nullptr;
}

QString TCSVParser::Cells(int ARow, int ACol) const
{
    const TParsedRow* row = Rows(std::max(ARow, 0));
    return row ? row->Strings(std::max(ACol, 0)) : QString();
}

// The two counts differ: fRowsList holds the non-blank rows of the present portion, while
// fRowCount runs on over calls in the counting modes and includes blank and dropped lines.
qint64 TCSVParser::RowCount() const
{
    return fParseMode == pmNormal ? static_cast<qint64>(fRowsList.size()) : fRowCount;
}

qint64 TCSVParser::Position() const
{
    return fCsvFileStream ? fCsvFileStream->pos() : closedPosition_;
}

// A row limit can leave unparsed rows in buffer_ after the stream has been read to its end, so
// both must be used up.
bool TCSVParser::GetEOF() const
{
    return Position() >= FileSize() && rowStart_ >= buffer_.size();
}

void TCSVParser::ForceCloseCSVFileSream()
{
    if (!fCsvFileStream)
        return;
    closedPosition_ = fCsvFileStream->pos();
    fCsvFileStream.reset();
}

QString TCSVParser::FormatByteCount(qint64 AValue)
{
    const QLocale locale;
    QString digits = QString::number(AValue);
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty() || locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return digits;
    const qsizetype firstDigit = AValue < 0 ? 1 : 0;
    // Going from the right keeps the places further left valid: 1234567 is split at 4, then at 1.
    // For -123456 the second place would be 1, the first digit, so nothing goes between it and the
    // sign.
    for (qsizetype at = digits.size() - 3; at > firstDigit; at -= 3)
        digits.insert(at, separator);
    return digits;
}

bool TCSVParser::atStreamEnd() const
{
    return !fCsvFileStream || fCsvFileStream->pos() >= fileSize_;
}

bool TCSVParser::limitReached() const
{
    return fMaxFillRowCount > 0 && fRowsList.size() >= static_cast<size_t>(fMaxFillRowCount);
}

// In pmNormal each call replaces the rows of the one before; the counting modes keep adding up and
// ignore the limit. Row numbers and the cell count of the first row carry over between calls, so
// later portions are numbered on and measured against the same row.
void TCSVParser::ParseFile(int AMaxFillRowCount)
{
    issues_.clear();
    droppedIssues_ = 0;
    if (fParseMode == pmNormal) {
        CellsClear();
        fMaxFillRowCount = AMaxFillRowCount;
    } else {
        fMaxFillRowCount = 0;
    }
    if (fileSize_ == 0 || !fCsvFileStream)
        return;
    do {
        limitHit_ = false;
        // The last call stopped at its row limit, perhaps with rows still in buffer_, so these are
        // scanned before anything more is read.
        if (fSkipFileRead) {
            fSkipFileRead = false;
        } else {
            // The text given as rows goes before the next chunk is added:
            // the rest moves to the front of the same storage. (Removing it
            // from the front would leave the room there unused, and the next
            // chunk would take a new block of some megabytes each time.)
            if (rowStart_ > 0) {
                const qsizetype rest = buffer_.size() - rowStart_;
                QChar* text = buffer_.data();
                std::memmove(text, text + rowStart_, size_t(rest) * sizeof(QChar));
                buffer_.truncate(rest);
                // After a long row, the storage it needed goes again.
                if (buffer_.capacity() > 8 * kChunkSize && rest < kChunkSize)
                    buffer_.squeeze();
                // scanPos_ and the spots are indexes into buffer_, so they shift along with the
                // text.
                scanPos_ -= rowStart_;
                for (TInvalidSpot& spot : spots_)
                    spot.pos -= rowStart_;
                rowStart_ = 0;
            }
            readChunk();
        }
        parseText();
    } while (fMaxFillRowCount > 0 && !limitHit_ && !atStreamEnd());
    fSkipFileRead = limitHit_;
}

void TCSVParser::readChunk()
{
    QList<TInvalidSpot>& spots = spots_;
    const qint64 startByte = fCsvFileStream->pos();
    if (encoding_ == tfeUTF8 || encoding_ == tfeAnsi) {
        // The locale's charset is UTF-8 on this platform, so both read alike.
        ReadStreamBytes(*fCsvFileStream, kChunkSize, bytes_);
        const QByteArray& bytes = bytes_;
        // Byte counting bypasses endRow, so it is used only where endRow would have nothing to
        // report: no cells are wanted, no spot waits in the pending row, and the chunk is valid
        // UTF-8. The quote must be ASCII to be found as a single byte.
        const bool counting = fParseMode == pmCalculateRows && fQuoteChar.unicode() < 0x80
            && spots_.isEmpty() && QByteArrayView(bytes).isValidUtf8();
        const qsizetype from = counting ? countRowEnds(bytes) : 0;
        const QByteArrayView rest = QByteArrayView(bytes).sliced(from);
        const qsizetype base = buffer_.size();
        QStringDecoder decoder(QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // A byte decodes to one UTF-16 unit at most. Room for a chunk and
        // the usual rest of a row beside it (growing by doubling would make
        // it twice that); a long row pending doubles it.
        const qsizetype needed = base + rest.size();
        if (buffer_.capacity() < needed)
            buffer_.reserve(std::max(needed + kChunkSize / 16, 2 * buffer_.capacity()));
        buffer_.resize(needed);
        QChar* end = decoder.appendToBuffer(buffer_.data() + base, rest);
        buffer_.resize(end - buffer_.constData());
        if (decoder.hasError()) {
            // The partial output is thrown away and the chunk decoded again from its first byte.
            // Here bytes and rest are the same, because counting requires valid UTF-8 and from is
            // 0 otherwise.
            buffer_.resize(base);
            decodeFaultyUtf8(bytes, startByte, buffer_, lineStartByte_, spots);
        } else {
            const qsizetype last = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
            if (last >= 0)
                lineStartByte_ = startByte + last + 1;
        }
        normalizeCsvText(buffer_, base, spots);
        if (counting)
            scanPos_ = buffer_.size();  // countRowEnds has scanned the rest
        return;
    }
    const qsizetype base = buffer_.size();
    const QString text = ReadStreamText(*fCsvFileStream, encoding_, kChunkSize);
    // Byte places are reckoned at two bytes per unit, which does not hold for UTF-7.
    if (encoding_ != tfeUTF7)
        findLoneSurrogates(text, base, startByte, lineStartByte_, spots);
    buffer_ += text;
    normalizeCsvText(buffer_, base, spots);
}

qsizetype TCSVParser::countRowEnds(QByteArrayView bytes)
{
    // Counting needs no text: the rows that end in the chunk are counted on
    // its bytes, jumping from one quote or line break to the next, and only
    // the unfinished rest is decoded.
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    const bool quoting = fDelimeterSetting.UseQuoteCharacter;
    // Searching bytes works because in UTF-8 a value below 0x80 is never part of a longer
    // character. Without quoting the quote is set to LF, which the search looks for anyway.
    const char quote = quoting ? static_cast<char>(fQuoteChar.unicode()) : '\n';
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i breaks = _mm_set1_epi8('\n');
    const __m128i returns = _mm_set1_epi8('\r');
#endif
    const auto nextMark = [&](qsizetype i) {
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            // Bit k of the mask stands for byte i + k, so the lowest set bit is the nearest mark.
            // The last bytes, fewer than 16, go through the plain loop.
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, breaks)),
                    _mm_cmpeq_epi8(v, returns)));
            if (mask != 0)
                return i + __builtin_ctz(static_cast<unsigned>(mask));
        }
#endif
        for (; i < n; ++i)
            if (b[i] == quote || b[i] == '\n' || b[i] == '\r')
                return i;
        return n;
    };
    const auto blank = [](const char* from, const char* to) {
        return std::all_of(from, to, [](char c) { return static_cast<quint8>(c) <= 32; });
    };
    bool pending = rowStart_ < buffer_.size();  // the row under way began in earlier text
    bool inside = insideQuote_;
    qint64 line = scanLine_;
    qsizetype rowFrom = 0;
    for (qsizetype i = nextMark(0); i < n; i = nextMark(i)) {
        const char c = b[i];
        if (quoting && c == quote) {
            inside = !inside;
            if (inside && quoteLine_ == 0)
                quoteLine_ = line;
            ++i;
            continue;
        }
        const qsizetype rowEnd = i;
        i += c == '\r' && i + 1 < n && b[i + 1] == '\n' ? 2 : 1;
        ++line;
        if (inside)
            continue;
        bool isBlank = blank(b + rowFrom, b + rowEnd);
        // The first row to end here may have begun in buffer_. It is blank only if both parts are,
        // and once it is counted its earlier text is of no more use.
        if (pending) {
            isBlank = isBlank && isCsvBlank(QStringView(buffer_).sliced(rowStart_));
            pending = false;
            buffer_.truncate(0);
            rowStart_ = scanPos_ = 0;
        }
        ++fRowCount;
        if (!isBlank)
            ++nextRowNumber_;
        rowFrom = i;
        rowLine_ = line;
        quoteLine_ = 0;
    }
    scanLine_ = line;
    insideQuote_ = inside;
    // This is where the unfinished row starts in the chunk; with no row end found it is 0, and the
    // caller appends the whole chunk to the pending text.
    return rowFrom;
}

// Each turn either returns, throws or drops one line of a broken row, so the loop ends. An
// unfinished row is no fault while more of the file is to come and the row is within
// kMaxUncompletedLength.
void TCSVParser::parseText()
{
    for (;;) {
        scanRows();
        if (limitHit_)
            return;
        if (atStreamEnd()) {
            if (rowStart_ >= buffer_.size())
                return;
            if (insideQuote_) {
                dropBrokenRow(
                    QStringLiteral("the quote opened on line %1 is never closed").arg(quoteLine_));
                continue;
            }
            // The last row, without a line end.
            const qsizetype end = buffer_.size();
            endRow(rowStart_, end, false);
            rowStart_ = scanPos_ = end;
            return;
        }
        if (buffer_.size() - rowStart_ <= kMaxUncompletedLength)
            return;
        if (insideQuote_ && buffer_.indexOf(QLatin1Char('\n'), rowStart_) >= 0) {
            dropBrokenRow(QStringLiteral("%1 (the quote opened on line %2 is not closed)")
                              .arg(kCsvParserFailure)
                              .arg(quoteLine_));
            continue;
        }
        // Nothing can be dropped to go on from: either no quote is open, or the overlong text
        // holds no line break to resume at.
        throw ECSVParserError(QStringLiteral("%1 (line %2 is longer than %3 characters)")
                                  .arg(kCsvParserFailure)
                                  .arg(rowLine_)
                                  .arg(kMaxUncompletedLength));
    }
}

bool TCSVParser::scanRows()
{
    const char16_t* d = reinterpret_cast<const char16_t*>(buffer_.constData());
    const qsizetype n = buffer_.size();
    qsizetype i = scanPos_;
    qint64 line = scanLine_;
    bool inside = insideQuote_;
    const bool quoting = fDelimeterSetting.UseQuoteCharacter;
    const char16_t quote = quoting ? fQuoteChar.unicode() : u'\n';
    // Four characters at a time: blocks that hold neither a quote nor a line
    // break (most of them) are passed over at once.
    const quint64 quotes = fourUnits(quote);
    constexpr quint64 breaks = fourUnits(u'\n');
    while (i < n) {
        if (i + 4 <= n) {
            quint64 block;
            std::memcpy(&block, d + i, sizeof block);
            if (!holdsZeroUnit(block ^ quotes) && !holdsZeroUnit(block ^ breaks)) {
                i += 4;
                continue;
            }
        }
        const char16_t c = d[i];
        // A doubled quote toggles twice and leaves the state as it was: "a""b" toggles four times
        // and ends outside. An LF met while inside belongs to the cell and does not end the row.
        if (quoting && c == quote) {
            inside = !inside;
            if (inside && quoteLine_ == 0)
                quoteLine_ = line;
        } else if (c == u'\n') {
            ++line;
            if (!inside) {
                endRow(rowStart_, i, true);
                rowStart_ = i + 1;
                rowLine_ = line;
                quoteLine_ = 0;
                // The state is saved just behind this row, so that the next ParseFile goes on with
                // the following one.
                if (limitReached()) {
                    scanPos_ = i + 1;
                    scanLine_ = line;
                    insideQuote_ = false;
                    limitHit_ = true;
                    return true;
                }
            }
        }
        ++i;
    }
    // The unfinished row stays in buffer_ from rowStart_, but its text up to here is not scanned
    // again when the next chunk arrives.
    scanPos_ = n;
    scanLine_ = line;
    insideQuote_ = inside;
    return false;
}

void TCSVParser::endRow(qsizetype from, qsizetype to, bool endedByLineBreak)
{
    const QStringView row(buffer_.constData() + from, to - from);
    qsizetype spotCount = 0;
    // Spots before this row are already gone, removed with their own rows, so those below to
    // belong to this one.
    while (spotCount < spots_.size() && spots_[spotCount].pos < to)
        ++spotCount;
    const bool invalid = spotCount > 0;
    const TInvalidSpot firstSpot = invalid ? spots_.front() : TInvalidSpot{};
    spots_.remove(0, spotCount);
    // Blank rows take no row number, yet a blank line counts in fRowCount. With one blank line
    // between rows a and b, the number of b is one after a's while its line is two after. Blank
    // text behind the last line break is not counted at all.
    if (isCsvBlank(row)) {
        if (endedByLineBreak)
            ++fRowCount;
        return;
    }
    ++fRowCount;
    const qint64 number = nextRowNumber_++;
    int cells = -1;
    int portionRow = -1;
    if (fParseMode == pmNormal) {
        TParsedRow& parsed = fRowsList.emplace_back();
        parsed.rowNumber_ = number;
        parsed.line_ = rowLine_;
        parsed.hasInvalidText_ = invalid;
        parsed.cells_.reserve(std::max(firstRowCells_, 1));
        cells = splitRow(row, &parsed.cells_);
        portionRow = static_cast<int>(fRowsList.size() - 1);
    } else if (fParseMode == pmCalculateRowsAndColumns) {
        cells = splitRow(row, nullptr);
    }
    if (invalid) {
        const qint64 spotLine = rowLine_ + row.first(firstSpot.pos - from).count(QLatin1Char('\n'));
        const QString where = spotLine == rowLine_
            ? QStringLiteral("at byte %1").arg(firstSpot.byteInLine)
            : QStringLiteral("at byte %1 of line %2").arg(firstSpot.byteInLine).arg(spotLine);
        const QString charset = encoding_ == tfeUTF16LE || encoding_ == tfeUTF16BE
            ? QStringLiteral("UTF-16")
            : QStringLiteral("UTF-8");
        addIssue(TCSVRowIssueKind::InvalidText, number, rowLine_, portionRow,
            QStringLiteral("not valid %1 %2; choose the file's character set").arg(charset, where));
    }
    // pmCalculateRows does not split, so cells is still -1 and there is nothing to compare.
    if (cells < 0)
        return;
    fColumnCount = std::max(fColumnCount, cells);
    if (firstRowCells_ < 0) {
        firstRowCells_ = cells;
    } else if (cells != firstRowCells_) {
        addIssue(TCSVRowIssueKind::CellCount, number, rowLine_, portionRow,
            QStringLiteral("%1 cells where the first row has %2").arg(cells).arg(firstRowCells_));
    }
}

void TCSVParser::dropBrokenRow(const QString& reason)
{
    // The row's first line goes; the lines after it are read again as rows.
    const qsizetype lineEnd = buffer_.indexOf(QLatin1Char('\n'), rowStart_);
    ++fRowCount;
    // The -1 says that the row has no entry in fRowsList; it still takes a row number and counts
    // in fRowCount.
    addIssue(TCSVRowIssueKind::UnclosedQuote, nextRowNumber_++, rowLine_, -1, reason);
    rowStart_ = lineEnd < 0 ? buffer_.size() : lineEnd + 1;
    if (lineEnd >= 0)
        ++rowLine_;
    scanPos_ = rowStart_;
    scanLine_ = rowLine_;
    insideQuote_ = false;
    quoteLine_ = 0;
    // These spots lie in the dropped line, which never reaches endRow; left here they would be
    // charged to the next row.
    qsizetype stale = 0;
    while (stale < spots_.size() && spots_[stale].pos < rowStart_)
        ++stale;
    spots_.remove(0, stale);
}

// With cells null the row is only counted. Each place that appends a cell must also raise count,
// or pmCalculateRowsAndColumns would report other columns than pmNormal.
int TCSVParser::splitRow(QStringView row, QStringList* cells) const
{
    const qsizetype n = row.size();
    const bool quoting = fDelimeterSetting.UseQuoteCharacter;
    const QChar quote = fQuoteChar;
    const QChar delimiter = fDelimChar;
    const bool tabs = delimiter == QLatin1Char('\t');
    // Line breaks inside cells reach the cell as CR LF.
    const bool hasLineBreak = cells && row.contains(QLatin1Char('\n'));
    const auto add = [&](QString cell) {
        if (hasLineBreak && cell.contains(QLatin1Char('\n')))
            cell.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        cells->append(std::move(cell));
    };
    int count = 0;
    qsizetype pos = 0;
    while (pos < n) {
        if (quoting && row[pos] == quote) {
            QString cell;
            qsizetype from = pos + 1;
            for (;;) {
                const qsizetype close = row.indexOf(quote, from);
                if (close < 0) {
                    if (cells)
                        cell += row.sliced(from);
                    pos = n;
                    break;
                }
                // Two quotes in a row stand for one, and the slice takes the first of them along:
                // "a""b" adds a" and then b, so the cell is a"b.
                if (close + 1 < n && row[close + 1] == quote) {
                    if (cells)
                        cell += row.sliced(from, close + 1 - from);
                    from = close + 2;
                    continue;
                }
                if (cells)
                    cell += row.sliced(from, close - from);
                pos = close + 1;
                break;
            }
            if (cells)
                add(std::move(cell));
        } else {
            qsizetype end = row.indexOf(delimiter, pos);
            if (end < 0)
                end = n;
            if (cells)
                add(row.sliced(pos, end - pos).toString());
            pos = end;
        }
        ++count;
        if (pos < n && row[pos] == delimiter) {
            // Blanks after a delimiter are skipped, so "a; b" gives a and b. A delimiter with
            // nothing but blanks behind it still yields an empty last cell: "a;" and "a; " both
            // have 2 cells. Tabs are blanks themselves, so with a tab delimiter each further tab
            // adds an empty cell as it is skipped: a, tab, tab, b gives 3 cells.
            do {
                if (pos + 1 == n) {
                    if (cells)
                        cells->append(QString());
                    ++count;
                }
                ++pos;
                if (tabs && pos < n && row[pos] == QLatin1Char('\t')) {
                    if (cells)
                        cells->append(QString());
                    ++count;
                }
            } while (pos < n && row[pos].unicode() >= 1 && row[pos].unicode() <= 32);
        }
    }
    return count;
}

void TCSVParser::addIssue(
    TCSVRowIssueKind kind, qint64 row, qint64 line, int portionRow, const QString& text)
{
    // This bounds the memory a badly broken file can take; beyond kMaxIssues only the number is
    // kept. ParseFile resets both at each call.
    if (issues_.size() >= kMaxIssues) {
        ++droppedIssues_;
        return;
    }
    issues_.append({kind, row, line, portionRow,
        QStringLiteral("row %1 (line %2): %3").arg(row).arg(line).arg(text)});
}

}  // namespace tb
