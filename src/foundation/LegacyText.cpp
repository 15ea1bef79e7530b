/*
 * Turns stored bytes into text by testing a whole byte string for UTF-8 first and mapping it byte
 * by byte as Windows-1252 when that test fails.
 */
#include "foundation/LegacyText.h"

namespace tb {

namespace {

// Windows-1252 where it differs from Latin-1 (0x80..0x9F).
constexpr char16_t kLegacyCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019,
    0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E,
    0x0178};

}  // namespace

QString FromCp1252(const QByteArray& ABytes)
{
    QString out;
    out.reserve(ABytes.size());
    for (const char c : ABytes) {
        // A signed char would make 0x80 negative and miss the range test; as unsigned it picks
        // table entry 0, U+20AC.
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b <= 0x9F) ? QChar(kLegacyCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QString DecodeUtf8OrCp1252(const QByteArray& ABytes)
{
    return QByteArrayView(ABytes).isValidUtf8() ? QString::fromUtf8(ABytes) : FromCp1252(ABytes);
}

}  // namespace tb
