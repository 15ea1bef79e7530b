#pragma once
// Pictures the image tests make for themselves: plain and quartered colour
// fields encoded as JPEG, PNG or GIF, a JPEG with an EXIF orientation, and
// pixel checks with the tolerance JPEG needs. Any thread.

#include "transfer/ImageConverter.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <optional>

namespace tb::transfertest {

// W x H in one colour; with AQuarter the top-left quarter in another, so a
// turn or a mirror shows.
inline QImage PictureOf(QSize size, QRgb colour, std::optional<QRgb> quarter = {})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    if (quarter) {
        QPainter painter(&image);
        painter.fillRect(
            QRect(0, 0, size.width() / 2, size.height() / 2), QColor::fromRgba(*quarter));
    }
    return image;
}

inline QByteArray EncodePicture(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 95)) << format;
    return bytes;
}

// The JPEG with an APP1 segment holding one EXIF item: the orientation.
inline QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff += QByteArray("\x01\x00", 2);  // one item
    tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8);  // 0x0112, SHORT, 1
    tiff += char(orientation);
    tiff += QByteArray(3, '\0');
    tiff += QByteArray(4, '\0');  // no next folder
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(body.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline void WritePictureFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray ReadPictureFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each channel within ATolerance (JPEG moves colours a little).
inline bool NearColour(QRgb actual, QRgb expected, int tolerance = 40)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance
        && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance
        && qAbs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

}  // namespace tb::transfertest
