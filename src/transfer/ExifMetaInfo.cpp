/*
 * Walks the marker segments at the head of a JPEG, takes the first APP1 segment with an EXIF
 * header and reads the TIFF block in it into a map from tag to value. The Read overloads for a
 * file name and for bytes both end in the one for a device, which hands the block to ReadTiff.
 * ReadTiff gets its numbers through a small view that knows the byte order and checks bounds.
 * Orientation only looks into the map, so a Read has to come first.
 */
#include "transfer/ExifMetaInfo.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QSet>

namespace tb {

namespace {

constexpr std::uint32_t kExifOrientationTag = 0x0112;
constexpr std::uint32_t kExifSubFolderTag = 0x8769;

// Reads the numbers of a TIFF block in its byte order; out of range reads
// answer false, so a cut segment never reads past its end.
class TExifTiffView {
public:
    explicit TExifTiffView(const QByteArray& data) : data_(data) { }
    // Has to succeed before numbers are read: it sets the byte order from the first two bytes, and
    // the magic number 42 is already read in that order.
    bool start()
    {
        if (data_.size() < 8)
            return false;
        if (data_.startsWith("II"))
            little_ = true;
        else if (data_.startsWith("MM"))
            little_ = false;
        else
            return false;
        std::uint32_t magic = 0;
        return u16(2, magic) && magic == 42;
    }
    bool u16(qsizetype at, std::uint32_t& value) const
    {
        if (at < 0 || at + 2 > data_.size())
            return false;
        const auto b0 = std::uint8_t(data_[at]);
        const auto b1 = std::uint8_t(data_[at + 1]);
        // The bytes 01 12 give 0x0112 in "MM" order and 0x1201 in "II" order.
        value = little_ ? (b0 | b1 << 8) : (b0 << 8 | b1);
        return true;
    }
    bool u32(qsizetype at, std::uint32_t& value) const
    {
        std::uint32_t a = 0, b = 0;
        if (!u16(at, a) || !u16(at + 2, b))
            return false;
        value = little_ ? (a | b << 16) : (a << 16 | b);
        return true;
    }
    const QByteArray& data() const { return data_; }

private:
    // A reference, not a copy: the byte array must outlive the view, as ReadTiff's parameter does.
    const QByteArray& data_;
    bool little_ = true;
};

}  // namespace

bool TExifMetaInfo::Read(const QString& AFileName)
{
    FPropItems.clear();
    if (AFileName.isEmpty())
        return false;
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return Read(file);
}

bool TExifMetaInfo::Read(const QByteArray& AData)
{
    QBuffer buffer;
    buffer.setData(AData);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer);
}

bool TExifMetaInfo::Read(QIODevice& ADevice)
{
    FPropItems.clear();
    const QByteArray soi = ADevice.read(2);
    if (soi != QByteArray("\xFF\xD8", 2))
        return false;
    // Walk the segments before the picture data; EXIF lies in an APP1
    // segment that begins with "Exif\0\0".
    for (;;) {
        char c = 0;
        if (!ADevice.getChar(&c))
            return false;
        if (std::uint8_t(c) != 0xFF)
            return false;
        std::uint8_t marker = 0xFF;
        // Any number of 0xFF fill bytes may stand before the marker code.
        while (marker == 0xFF) {
            if (!ADevice.getChar(&c))
                return false;
            marker = std::uint8_t(c);
        }
        if (marker == 0xD9 || marker == 0xDA)  // end of picture, start of scan
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a length
        const QByteArray lengthBytes = ADevice.read(2);
        if (lengthBytes.size() != 2)
            return false;
        // The stored length counts its own two bytes: 00 10 is 16, so 14 bytes of content follow.
        // A stored 0 or 1 gives a negative number and ends the read.
        const int length = (std::uint8_t(lengthBytes[0]) << 8 | std::uint8_t(lengthBytes[1])) - 2;
        if (length < 0)
            return false;
        if (marker == 0xE1) {
            const QByteArray segment = ADevice.read(length);
            if (segment.size() != length)
                return false;
            if (segment.startsWith(QByteArray("Exif\0\0", 6)))
                return ReadTiff(segment.mid(6));
            continue;
        }
        // A sequential device cannot seek, so the content is read and dropped there.
        if (ADevice.isSequential()) {
            if (ADevice.read(length).size() != length)
                return false;
        } else if (!ADevice.seek(ADevice.pos() + length)) {
            return false;
        }
    }
}

bool TExifMetaInfo::ReadTiff(const QByteArray& ATiff)
{
    TExifTiffView tiff(ATiff);
    if (!tiff.start())
        return false;
    std::uint32_t folder = 0;
    if (!tiff.u32(4, folder))
        return false;
    // Folder offsets count from the start of the TIFF block. The main folder is first; the EXIF
    // sub-folder joins the queue when its tag turns up.
    QList<std::uint32_t> pending{folder};
    QSet<std::uint32_t> seen;
    bool any = false;
    while (!pending.isEmpty()) {
        const std::uint32_t at = pending.takeFirst();
        if (seen.contains(at))
            continue;  // a loop of folder offsets
        seen.insert(at);
        std::uint32_t count = 0;
        if (!tiff.u16(at, count))
            return any;
        any = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Entries of 12 bytes follow the two-byte count: in a folder at 8, entry 1 begins at 8
            // + 2 + 12 = 22.
            const qsizetype entry = qsizetype(at) + 2 + qsizetype(i) * 12;
            std::uint32_t tag = 0, type = 0, n = 0;
            // A folder cut short still answers true, and the entries read before the cut stay in
            // the map.
            if (!tiff.u16(entry, tag) || !tiff.u16(entry + 2, type) || !tiff.u32(entry + 4, n))
                return true;
            const qsizetype unit = type == 3 ? 2 : (type == 4 ? 4 : 1);
            const qsizetype size = unit * qsizetype(n);
            std::uint32_t offset = 0;
            qsizetype valueAt = entry + 8;
            // Values of up to 4 bytes lie in the entry itself, larger ones at the offset stored
            // there: two SHORTs fit, three (6 bytes) do not.
            if (size > 4) {
                if (!tiff.u32(entry + 8, offset))
                    return true;
                valueAt = offset;
            }
            QVariant value;
            std::uint32_t number = 0;
            if (n > 0 && valueAt + size <= ATiff.size()) {
                if (type == 2) {
                    QByteArray text = ATiff.mid(valueAt, size);
                    const qsizetype nul = text.indexOf('\0');
                    if (nul >= 0)
                        text.truncate(nul);
                    value = QString::fromLatin1(text);
                } else if (type == 3 && tiff.u16(valueAt, number)) {
                    value = quint16(number);
                } else if (type == 4 && tiff.u32(valueAt, number)) {
                    value = quint32(number);
                    if (tag == kExifSubFolderTag)
                        pending.append(number);
                }
            }
            // Inserted even without a value, so the tag shows as present. A tag met again replaces
            // the earlier item.
            FPropItems.insert(tag, value);
        }
    }
    return any;
}

std::uint16_t TExifMetaInfo::Orientation() const
{
    const QVariant value = FPropItems.value(kExifOrientationTag);
    bool ok = false;
    // A missing or unassigned item becomes an empty text, which fails to convert and so gives 1.
    const auto orientation = std::uint16_t(value.toString().toInt(&ok));
    return ok && orientation >= 1 && orientation <= 8 ? orientation : 1;
}

}  // namespace tb
