#pragma once
// The Base64 forms of stored values. Every form uses the standard alphabet with
// "=" padding; they differ in which bytes of a text they encode, and that
// choice is part of each caller's stored format:
//   EncodeBase64 / DecodeBase64       the text's bytes in a named encoding (UTF-8 by default)
//   Base64EncodeStr / Base64DecodeStr the text's bytes in the system ANSI code page
//   UnicodeToBase64 / Base64ToUnicode the raw UTF-16LE code units of the text
// All functions are re-entrant; any thread may call them.

#include "foundation/FormatConverter.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringConverter>

class QIODevice;

namespace tb {

// The conversion error of the decoders that check the length of their input.
class EBase64Error : public tb::EConvertError {
public:
    using tb::EConvertError::EConvertError;
};

// Decodes whole groups of four characters: a text shorter than four decodes to
// nothing, characters after the last whole group are ignored, "=" in the third
// place ends a group after one byte, in the fourth after two. Characters
// outside the alphabet count as zero bits; nothing is rejected.
QByteArray DecodeBase64Groups(QStringView base64);
// DecodeBase64Groups after a length check: throws EBase64Error when the length
// is not a multiple of four.
QByteArray DecodeBase64Checked(const QString& base64);

QString EncodeBase64(
    const QString& text, QStringConverter::Encoding encoding = QStringConverter::Utf8);
// Characters outside the alphabet are skipped; with strict, blanks around the
// text are ignored and any other such character gives an empty text.
QString DecodeBase64(const QString& base64,
    QStringConverter::Encoding encoding = QStringConverter::Utf8, bool strict = false);

// CR LF follows every 76 output characters (also at the very end when the length
// is a multiple of 76); unless keepLineBreaks, all CR LF pairs are then removed.
QString Base64EncodeStr(const QString& text, bool keepLineBreaks = false);
QString Base64DecodeStr(const QString& base64);

QString UnicodeToBase64(const QString& text);
// Throws EBase64Error when the length is not a multiple of four.
QString Base64ToUnicode(const QString& base64);

// Appends the decoded bytes at the device's current position; throws
// EBase64Error when the length is not a multiple of four.
void Base64ToStream(QIODevice& stream, const QString& base64);

}  // namespace tb
