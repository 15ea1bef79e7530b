#pragma once
// TCSVWriter: the CSV writer of the grid export, the import/export engine
// and the spreadsheet-to-CSV conversion. Every value of a row is written
// with a delimiter before all but the first; with quoting on, every value is
// enclosed in the quote character with the quote characters inside doubled;
// rows end with CR LF. The file starts with the charset's byte-order mark
// (none for ANSI).
//
// The file is written beside its target and takes the target's place only
// at Commit: a writer dropped before Commit (an export that failed half way)
// leaves an earlier file of that name as it was.
// Thread: one thread at a time.

#include "foundation/Exception.h"
#include "foundation/FileCharset.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QChar>
#include <QtCore/QString>

#include <memory>

class QSaveFile;

namespace tb {

class ECSVWriterError : public Exception {
public:
    using Exception::Exception;
};

// The delimiter and quote of a CSV file as a user enters them; the writer
// of the exports and the parser of the imports read the same record.
struct TDelimeterSetting {
    QString Delimiter;
    QString QuoteCharacter;
    bool UseQuoteCharacter = false;

    // A record with quoting on.
    static TDelimeterSetting Create(const QString& ADelimiter, const QString& AQuoteCharacter);
    void Assign(const TDelimeterSetting& ADelimeterSetting) { *this = ADelimeterSetting; }

    // A tab for one tab character, "<Tab>" in any letter case or the two
    // characters "\t" (the grid export stores that form); otherwise the first
    // character after trimming codes 0 to 32, ADefault when nothing is left.
    QChar GetDelimiterChar(QChar ADefault) const;
    // With quoting on, the first character of the trimmed quote; else ADefault.
    QChar GetQuoteCharacter(QChar ADefault) const;

    bool operator==(const TDelimeterSetting&) const = default;
};

class TCSVWriter {
public:
    // Throws ECSVWriterError when the file cannot be created.
    TCSVWriter(const QString& AFileName, const TDelimeterSetting& ADelimeterSetting,
        TFileCharset AFileCharset);
    ~TCSVWriter();
    TCSVWriter(const TCSVWriter&) = delete;
    TCSVWriter& operator=(const TCSVWriter&) = delete;

    const QString& FileName() const { return FFileName; }
    TFileCharset FileCharset() const { return FFileCharset; }
    const TDelimeterSetting& DelimeterSetting() const { return FDelimeterSetting; }

    void WriteValue(const QString& AText);
    // Whether WriteUtf8Value may be used: the file is UTF-8 and the quote,
    // when values are quoted, is one byte there.
    bool TakesUtf8() const { return takesUtf8_; }
    // Writes a value given as valid UTF-8, with the bytes WriteValue writes
    // for its text. Only when TakesUtf8.
    void WriteUtf8Value(QByteArrayView AText);
    void NewRow();
    // Writes what is buffered and puts the file in place of the target.
    // Throws ECSVWriterError when the disk refuses it.
    void Commit();

    // The bytes of a text in a charset, without a byte-order mark.
    static QByteArray Encode(const QString& AText, TFileCharset ACharset);
    static QByteArray ByteOrderMark(TFileCharset ACharset);

private:
    void put(const QString& AText);
    void flush();

    QString FFileName;
    std::unique_ptr<QSaveFile> FStreamWriter;
    TFileCharset FFileCharset;
    TDelimeterSetting FDelimeterSetting;
    bool FIsBeginOfRow = true;
    QChar FDelimChar;
    QChar FQuoteChar;
    QByteArray delimUtf8_;  // FDelimChar in UTF-8
    QByteArray buffer_;
    bool takesUtf8_ = false;
    bool committed_ = false;
};

}  // namespace tb
