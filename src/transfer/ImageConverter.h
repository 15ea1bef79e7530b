#pragma once
// What is done to a picture before it is uploaded and while it is shown: the
// resize rule (size, canvas, format, background and watermark) with its text
// form that travels inside transfer tasks, the converter that carries a rule
// out, thumbnails, drawing fitted into a rectangle, and loading upright by
// the EXIF orientation.
//
// Pixels are QImage (ARGB32, not premultiplied, starting transparent) drawn
// with QPainter's smooth transformation; BMP, PNG and JPEG (quality 85) are
// written by QImageWriter, GIF by giflib with silver as the transparent
// colour. Large JPEGs are decoded at the smallest libjpeg scale that still
// covers the size drawn.
//
// Threads: every function and class here is re-entrant and keeps no shared
// state; the main thread (previews, thumbnails) and transfer workers (the
// conversion before upload, the cache) call them at once. A TResizeRule
// belongs to one thread at a time.

#include <QtCore/QByteArray>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <memory>

class QPainter;

namespace tb {

class TConfigItem;

enum class TImageFormat : std::uint8_t { ifUnknown, ifBmp, ifJpg, ifPng, ifGif };
enum class TImageResizeBy : std::uint8_t { irbBoth, irbWidth, irbHeight };
enum class TWatermarkVAlign : std::uint8_t { wvaTop, wvaBottom, wvaCenter };
enum class TWatermarkHAlign : std::uint8_t { whaLeft, whaRight, whaCenter };

// The box the cache and the grid thumbnails shrink pictures into.
inline constexpr QSize ThumbSize{200, 200};

struct TWatermarkSettings {
    QString WatermarkFile;  // full path of the watermark picture
    std::uint8_t WatermarkOpacity = 0;  // percent; above 100 drawn as 100; 0 = none
    TWatermarkVAlign WatermarkVAlign = TWatermarkVAlign::wvaTop;
    TWatermarkHAlign WatermarkHAlign = TWatermarkHAlign::whaLeft;
    bool AddWatermark = false;
    bool WatermarkResize = false;  // scale relative to the picture
    std::uint8_t WatermarkPercentageSize = 0;  // percent of one side; above 100 drawn as 100

    bool operator==(const TWatermarkSettings&) const = default;
};

class TResizeRule {
public:
    // With ALoadWatermarkSettings the watermark is read from the settings
    // (the current profile's "AddImageWatermark", "WatermarkFile", ...).
    explicit TResizeRule(bool ALoadWatermarkSettings = false);
    // The watermark of the profile AProfile (whether it is the current one
    // or not), as the constructor reads the current one's.
    void LoadWatermarkSettings(const TConfigItem& AProfile);
    // From the text form; missing or unreadable values take the text form's
    // defaults (which differ from the constructor's).
    static std::unique_ptr<TResizeRule> CreateFromString(const QString& AText);
    QString SaveToString() const;

    // AddWatermark, an existing WatermarkFile and an opacity above 0.
    bool NeedDrawWatermark() const;

    QSize NewSize() const { return FNewSize; }
    void SetNewSize(const QSize& ASize) { FNewSize = ASize; }
    int NewWidth() const { return FNewSize.width(); }
    void SetNewWidth(int AValue) { FNewSize.setWidth(AValue); }
    int NewHeight() const { return FNewSize.height(); }
    void SetNewHeight(int AValue) { FNewSize.setHeight(AValue); }

    bool operator==(const TResizeRule&) const = default;

    bool DontResize = true;
    bool UseFixedSize = false;  // the output is a canvas of exactly NewSize
    bool NeedDecrease = false;
    bool NeedEnlarge = false;
    std::uint32_t BackgroundColor = 0xFFFFFF;  // red in the lowest byte; under a JPEG output
    TWatermarkSettings WatermarkSettings;
    TImageFormat FImageFormat = TImageFormat::ifUnknown;  // ifUnknown: by the output's extension
    TImageResizeBy FImageResizeBy = TImageResizeBy::irbBoth;  // with a fixed size

private:
    void LoadWatermarkSettings();

    QSize FNewSize{0, 0};  // 0 or less: no limit that way
};

// The watermark fields of the text form, shared with the settings page.
// A path is written as Base64 of its UTF-8 bytes; on reading, bytes that are
// not valid UTF-8 are taken in Windows-1252 (rules stored by older versions).
QString EncodeWatermarkFileName(const QString& APath);
QString DecodeWatermarkFileName(const QString& ABase64);

class TImageConverter {
public:
    // Carries the rule out: true when AOutFileName was written; false when
    // nothing had to be done or anything failed (nothing logged). The rule's
    // NewWidth/NewHeight may change (one rule serves one conversion).
    static bool ConvertImageIfNeed(
        const QString& AInFileName, const QString& AOutFileName, TResizeRule* ARule);
    // False when ConvertImageIfNeed would surely leave the picture as it is
    // (no rule, or "don't resize" with nothing that forces a conversion:
    // watermark, other format by the names' extensions or by the rule).
    static bool MayConvert(
        const QString& AInFileName, const QString& AOutFileName, const TResizeRule* ARule);

    // Draws the watermark onto the picture as an upload receives it (the
    // settings page's preview). Errors are logged and swallowed.
    static void DrawWatermarkOnImage(QImage& AImage, const TWatermarkSettings& ASettings);

    // The picture in AData drawn proportionally into ARect, centred, small
    // ones enlarged; no orientation applied. Errors logged and swallowed.
    static void DrawImageStretch(QPainter& APainter, const QRect& ARect, const QByteArray& AData);

    // A picture larger than ABox (after turning it upright) becomes a PNG
    // fitted into the box; one that fits keeps its bytes. Errors logged.
    static void ShrinkImageToThumb(QByteArray& AData, QSize ABox);

    // A thumbnail whose longer side is 150 pixels (small pictures enlarged);
    // a null image when AData holds no picture of a known kind.
    static QImage GetImageThumb(const QByteArray& AData);

    // The picture upright by its EXIF orientation; null when unreadable. The
    // file is never changed.
    static QImage LoadImageWithCorrectOrientation(const QString& AFileName);
    static QImage LoadImageWithCorrectOrientation(const QByteArray& AData);

    // By the extension: .png, .bmp, .jpg/.jpeg, .gif; anything else PNG.
    static TImageFormat GetImageFormatByExt(const QString& AFileName);
    // The EXIF orientation of a JPEG file, 1 to 8; 1 when it has none.
    static std::uint16_t GetImageOrientation(const QString& AFileName);
    // AImage turned as the orientation says (2 to 8; others change nothing).
    static QImage ApplyExifOrientation(const QImage& AImage, int AOrientation);

    // Writes AImage in the format (ifUnknown: by the extension): JPEG at
    // quality 85 over ABackground, GIF with silver transparent. Written
    // through a temporary file and renamed. False when it could not be.
    static bool SaveImageToFile(const QImage& AImage, const QString& AFileName,
        TImageFormat AFormat, std::uint32_t ABackground = 0xFFFFFF);
};

// The kind of a picture by its first two bytes ("GI", "BM", 0x89 0x50,
// 0xFF 0xD8); ifUnknown for anything else.
TImageFormat GetImageFormatBySignature(const QByteArray& AData);
// ".jpg", ".png", ".bmp", ".gif"; empty for ifUnknown.
QString ImageFormatExtension(TImageFormat AFormat);

// An icon file's bytes: the first directory entry's image size is smaller
// than the whole.
bool IsValidIconStream(const QByteArray& AIcon);
// True when a file exists at the name or its folder exists and is writable
// (nothing is made there: a reader must never meet an empty file).
bool IsFileWritable(const QString& AFileName);

}  // namespace tb
