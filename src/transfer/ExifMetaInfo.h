#pragma once
// The EXIF items of a JPEG picture, read from its APP1 segment by a small
// reader of our own: the main image's items and those of the EXIF sub-folder,
// by tag; ASCII items give their text, SHORT and LONG their (first) number,
// other types an unassigned value. The orientation is what pictures are
// turned upright by. Any thread; one object per read.

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>

class QIODevice;

namespace tb {

class TExifMetaInfo {
public:
    // False when there is no readable EXIF segment (no JPEG, a missing file,
    // a cut or malformed segment); the items are cleared first.
    bool Read(QIODevice& ADevice);
    bool Read(const QByteArray& AData);
    bool Read(const QString& AFileName);

    const QMap<std::uint32_t, QVariant>& Items() const { return FPropItems; }
    // Tag 0x0112: 1 to 8 as stored; anything else, or none, 1.
    std::uint16_t Orientation() const;

private:
    bool ReadTiff(const QByteArray& ATiff);

    QMap<std::uint32_t, QVariant> FPropItems;
};

}  // namespace tb
