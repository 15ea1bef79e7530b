#pragma once
// Text files whose encoding is not known in advance (import sources, backup
// scripts, stored SQL, exported logs): detecting the encoding from a signature
// or a UTF-8 sample, reading in blocks that never cut a line break or a
// multi-byte character in two, and creating files with a signature.
// The "ANSI" encoding is the locale's charset (UTF-8). A stream belongs to one
// thread; the functions keep no state.

#include "foundation/FileCharset.h"
#include "foundation/FileNames.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <memory>

namespace tb {

// Codes that callers keep as small integers; 0 and unknown codes read as ANSI.
enum TTextFileEncoding : int {
    tfeAnsi = 1,
    tfeUTF16LE = 2,
    tfeUTF16BE = 3,
    tfeUTF8 = 4,
    tfeUTF7 = 5,
};

// A file that cannot be opened, created or written.
class ETextFileError : public tb::EInOutError {
public:
    using tb::EInOutError::EInOutError;
};

// Opens and closes the file; false with the reason in error when that fails.
bool CanReadFile(const QString& fileName, QString& error);

// The file charset of a detected encoding (tfe*); anything else is ANSI.
TFileCharset FileCharsetOfEncoding(int encoding);

// Opens the file for reading and detects its encoding; the stream is left just
// after a recognised signature. Throws ETextFileError.
std::unique_ptr<QFile> OpenTextFileStream(const QString& fileName, int& encoding);

// From the current position: a signature (FF FE, FE FF, EF BB BF) is consumed
// and named; the UTF-7 one ("+/v") is named and left for ReadStreamText, which
// drops the U+FEFF it decodes to. Otherwise the next 16384 bytes are sampled (the position
// is restored) and the first non-ASCII byte decides between UTF-8 and ANSI.
int DetectStreamEncoding(QIODevice& stream);

// Reads count bytes (0 or more than are left: the rest) and decodes them. When
// more bytes follow, trailing CR and LF and an incomplete trailing character
// are given back to the stream, so the next block starts with them; a block of
// line breaks alone, or one that lies inside one character, is extended instead.
QString ReadStreamText(QIODevice& stream, int encoding, qint64 count = 0);

// The bytes that ReadStreamText decodes for UTF-8 and ANSI, cut by the same
// rules but left undecoded, for readers that check the bytes themselves.
QByteArray ReadStreamBytes(QIODevice& stream, qint64 count = 0);
// The same into block, which keeps its storage from call to call once it has
// room for count bytes and the few that may complete them: a reader of many
// blocks passes the same array each time and allocates it once.
void ReadStreamBytes(QIODevice& stream, qint64 count, QByteArray& block);

// Creates or overwrites the file with the text as UTF-8, no signature.
void WriteTextFile(const QString& fileName, const QString& text);

// New files for writing, with the signature of the encoding (UTF-8 with EF BB
// BF, UTF-16LE with FF FE, anything else as ANSI without one). Throw ETextFileError.
std::unique_ptr<QFile> CreateTextFileWithEncoding(const QString& fileName, int encoding);
std::unique_ptr<QFile> CreateUTF8TextFile(const QString& fileName, bool withSignature);
std::unique_ptr<QFile> CreateUnicodeTextFile(const QString& fileName);
std::unique_ptr<QFile> CreateAnsiTextFile(const QString& fileName);

// The text's bytes without signature: ANSI, UTF-8, or for every other code the
// UTF-16LE code units. Nothing for a null stream or an empty text.
void WriteStreamText(QIODevice* stream, const QString& text, int encoding);
void WriteStreamTextUTF8(QIODevice* stream, const QString& text);

}  // namespace tb
