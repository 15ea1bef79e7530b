/*
 * Turns pictures into what a resize rule asks for and does the smaller jobs around that:
 * thumbnails, watermarks, upright loading and telling formats apart. ConvertImageIfNeed is the
 * main path: it tests whether the rule asks for work, opens the source to learn its upright size,
 * lets converterPlan choose canvas and drawn rectangle, decodes at that size, draws the watermark
 * and saves. The plan comes before the decoding, so a picture that needs nothing costs little more
 * than reading its header. Failures there end as false, while the drawing helpers run through
 * converterLogged, which logs them. Rules also pass through a comma text, written by SaveToString
 * and read by CreateFromString.
 */
#include "transfer/ImageConverter.h"

#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "foundation/LegacyText.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ReplaceFile.h"
#include "foundation/StringList.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "transfer/ExifMetaInfo.h"
#include "transfer/GifWriter.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <climits>
#include <cmath>
#include <functional>
#include <optional>

namespace tb {

namespace {

constexpr int kConverterJpegQuality = 85;
constexpr QRgb kConverterGifTransparent = 0xFFC0C0C0;  // silver

// Round as the rules want it: to the nearest, halves to the even neighbour.
int converterRound(double value)
{
    // nearbyint follows the current floating-point rounding mode, by default to the nearest even:
    // 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
    return int(std::nearbyint(value));
}

QColor converterColor(std::uint32_t value)
{
    // Red sits in the lowest byte, the reverse of QRgb, so 0x0000FF is pure red. The top byte is
    // ignored.
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

// The proportional fit of W x H into the box (the rules' "Round(t) / W").
QSize converterFitProportional(int w, int h, double boxW, double boxH)
{
    // The tighter side decides. 400 x 300 into 200 x 200 has ratios 0.5 and 0.67, so t is 200, r
    // is 0.5 and the result 200 x 150. The width is rounded first and the height follows from that
    // rounded width. A very narrow picture can round to nothing: 1 x 1000 into 100 x 100 gives t =
    // 0.1 and so 0 x 0, which callers must expect.
    const double rW = boxW / w;
    const double rH = boxH / h;
    const double t = rW > rH ? w * rH : boxW;
    const double r = converterRound(t) / double(w);
    return QSize(converterRound(w * r), converterRound(h * r));
}

// A picture opened for reading, its upright size known before any pixel is
// decoded, so a JPEG can be decoded at a reduced libjpeg scale.
class TUprightPicture {
public:
    explicit TUprightPicture(const QString& fileName)
    {
        // When the file cannot be opened, storedSize_ stays invalid and isValid() is false.
        // Callers test that before they call read().
        file_.setFileName(fileName);
        if (file_.open(QIODevice::ReadOnly))
            open(file_);
    }
    explicit TUprightPicture(const QByteArray& data)
    {
        // The buffer holds its own reference to the bytes, so a caller may assign to its array
        // while this object lives, as ShrinkImageToThumb does.
        buffer_.setData(data);
        if (buffer_.open(QIODevice::ReadOnly))
            open(buffer_);
    }
    // The size comes from the header alone. A picture that passes here can still fail in read(),
    // so a null result must be handled as well.
    bool isValid() const { return storedSize_.isValid() && !storedSize_.isEmpty(); }
    int orientation() const { return orientation_; }
    // Orientations 5 to 8 contain a quarter turn, which swaps the sides: 4000 x 3000 stored with
    // orientation 6 is 3000 x 4000 upright.
    QSize uprightSize() const { return orientation_ >= 5 ? storedSize_.transposed() : storedSize_; }
    QByteArray format() const { return format_; }

    // The upright picture at ATarget (invalid: its own size); null when it
    // cannot be decoded.
    QImage read(const QSize& target = {})
    {
        // The device was rewound by open() and is not rewound here, so an object serves one read.
        QImageReader reader(device_, format_);
        // The turn is made by ApplyExifOrientation at the end. Letting the reader turn as well
        // would apply it twice.
        reader.setAutoTransform(false);
        // The target is given upright, but the decoder works on the picture as stored. With
        // orientation 6 a target of 300 x 400 is therefore asked for as 400 x 300 and turned
        // afterwards.
        const QSize stored = !target.isValid() ? storedSize_
            : orientation_ >= 5                ? target.transposed()
                                               : target;
        const bool scaled = stored != storedSize_;
        // libjpeg decodes at 1/2, 1/4 or 1/8 on the way; Qt then scales
        // smoothly to the exact size. Enlarging is left to us.
        const bool jpegShrink = scaled && format_ == "jpeg" && stored.width() <= storedSize_.width()
            && stored.height() <= storedSize_.height();
        if (jpegShrink)
            reader.setScaledSize(stored);
        QImage image = reader.read();
        if (image.isNull())
            return {};
        // A JPEG shrunk by the reader already has this size and is not scaled again. Other
        // formats, and enlarged JPEGs, arrive at full size and are scaled here.
        if (scaled && image.size() != stored)
            image = image.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return TImageConverter::ApplyExifOrientation(image, orientation_);
    }

private:
    void open(QIODevice& device)
    {
        device_ = &device;
        // The probe consumes bytes to find the format and size, so the device must go back to the
        // start before the EXIF reader and again before the real decoding.
        QImageReader probe(&device);
        format_ = probe.format();
        storedSize_ = probe.size();
        // Only JPEGs are asked for an orientation; other formats keep 1, which means no turn.
        if (format_ == "jpeg") {
            device.seek(0);
            TExifMetaInfo exif;
            exif.Read(device);
            orientation_ = exif.Orientation();
        }
        device.seek(0);
    }

    QFile file_;
    QBuffer buffer_;
    // Points at file_ or buffer_ of this same object, so it lives as long as they do. Those
    // members are not copyable, which keeps the class from being copied with a pointer into
    // another object.
    QIODevice* device_ = nullptr;
    QByteArray format_;
    QSize storedSize_;
    int orientation_ = 1;
};

// What CreateResizedImage decided: the picture drawn at (x, y) in w x h on
// an output of the canvas size.
struct TConverterPlan {
    // Where the canvas is larger than the drawn rectangle, the rest stays transparent until the
    // picture is saved.
    QSize canvas;
    QRect drawn;
};

bool converterIsWatermarkNeeded(const TWatermarkSettings& settings)
{
    // The disk is asked on each call. A watermark file that does not exist counts as no watermark
    // and not as an error, unlike one that exists but cannot be decoded, for which
    // converterDrawWatermark throws.
    return settings.AddWatermark && settings.WatermarkOpacity != 0
        && !settings.WatermarkFile.isEmpty() && QFileInfo(settings.WatermarkFile).isFile();
}

void converterDrawWatermark(QImage& image, const TWatermarkSettings& settings)
{
    if (!converterIsWatermarkNeeded(settings))
        return;
    QImageReader reader(settings.WatermarkFile);
    reader.setAutoTransform(false);
    const QImage mark = reader.read();
    // Thrown before the picture is touched, so a failed watermark leaves it unchanged.
    // ConvertImageIfNeed turns this into false, DrawWatermarkOnImage into a log entry.
    if (mark.isNull())
        throw EInOutError(QStringLiteral("The watermark %1 cannot be read: %2")
                              .arg(settings.WatermarkFile, reader.errorString()));
    const int opacity = qMin<int>(settings.WatermarkOpacity, 100);
    const int percentage = qMin<int>(settings.WatermarkPercentageSize, 100);
    const int aw = image.width();
    const int ah = image.height();
    int w = mark.width();
    int h = mark.height();
    // The percentage applies to the picture's shorter side, and the other side follows the
    // watermark's own proportions. On an 800 x 600 picture a 200 x 100 mark at 25 percent gets h =
    // 150 and w = 2 * 150 = 300.
    if (settings.WatermarkResize) {
        const double aspect = double(mark.width()) / mark.height();
        if (aw < ah) {
            w = converterRound(aw / 100.0 * percentage);
            h = converterRound(w / aspect);
        } else {
            h = converterRound(ah / 100.0 * percentage);
            w = converterRound(aspect * h);
        }
    }
    int x = 0;
    // The offset is negative when the mark is wider than the picture; the painter then clips what
    // falls outside. An alignment value outside the enum leaves the offset at 0, so it acts as
    // left here and as top below.
    if (settings.WatermarkHAlign == TWatermarkHAlign::whaRight)
        x = aw - w;
    else if (settings.WatermarkHAlign == TWatermarkHAlign::whaCenter)
        x = (aw - w) / 2;
    int y = 0;
    if (settings.WatermarkVAlign == TWatermarkVAlign::wvaBottom)
        y = ah - h;
    else if (settings.WatermarkVAlign == TWatermarkVAlign::wvaCenter)
        y = (ah - h) / 2;
    // A percentage of 0, or one so small that a side rounds to 0, draws nothing and leaves the
    // pixel format alone.
    if (w <= 0 || h <= 0)
        return;
    // QPainter cannot draw on palette pictures (a GIF or BMP source).
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity / 100.0);
    painter.drawImage(QRect(x, y, w, h), mark, mark.rect());
}

// Steps 2.3 to 2.5 of the conversion: whether to resize, and how.
std::optional<TConverterPlan> converterPlan(QSize upright, TResizeRule& rule, bool forced)
{
    // The rule's limits are compared with the upright size, so a portrait photo stored lying down
    // is judged as portrait.
    const int w = upright.width();
    const int h = upright.height();
    bool resize = !rule.DontResize;
    int nw = rule.NewWidth();
    int nh = rule.NewHeight();
    if (resize) {
        // A fixed size resizes on any difference in the side it is governed by, and ignores
        // NeedEnlarge and NeedDecrease.
        if (rule.UseFixedSize) {
            switch (rule.FImageResizeBy) {
            case TImageResizeBy::irbWidth:
                resize = w != nw;
                break;
            case TImageResizeBy::irbHeight:
                resize = h != nh;
                break;
            default:
                resize = w != nw || h != nh;
                break;
            }
        } else {
            // Enlarging needs both limits and a picture smaller in both directions: 800 x 600 in a
            // 1000 x 1000 box qualifies, 1000 x 600 does not, because it already touches the box.
            // One side over its limit is enough for decreasing.
            resize = (nw > 0 && nh > 0 && rule.NeedEnlarge && w < nw && h < nh)
                || (rule.NeedDecrease && (w > nw || h > nh));
        }
    }
    // A forced conversion still has to write the file, for a new format or a watermark, so it gets
    // a plan that keeps the size.
    if (!resize) {
        if (!forced)
            return std::nullopt;
        return TConverterPlan{upright, QRect(0, 0, w, h)};
    }
    // INT_MAX stands for no limit, which leaves the fit to the other side: 800 x 600 with only a
    // height of 300 gives 400 x 300.
    if (nw <= 0)
        nw = INT_MAX;
    else if (nh <= 0)
        nh = INT_MAX;
    rule.SetNewSize(QSize(nw, nh));
    QSize drawn;
    if (rule.UseFixedSize && rule.FImageResizeBy == TImageResizeBy::irbWidth) {
        // With the width in charge the picture is never enlarged. A 300 x 200 picture for width
        // 500 without a height stays as it is, on a 500 x 200 canvas at x = 100. A 1000 x 800 one
        // shrinks to 500 x 400, and the canvas height becomes 400 whatever the rule said.
        const double r = double(nw) / w;
        if (r >= 1) {
            drawn = upright;
            // An unlimited height follows the picture (not a canvas of
            // INT_MAX rows, which no one can allocate).
            if (h > nh || nh == INT_MAX)
                nh = h;
        } else {
            drawn = QSize(converterRound(w * r), converterRound(h * r));
            nh = drawn.height();
        }
    } else if (rule.UseFixedSize && rule.FImageResizeBy == TImageResizeBy::irbHeight) {
        // The same with the sides exchanged: 300 x 200 for height 400 without a width is drawn
        // unchanged on a 300 x 400 canvas at y = 100.
        const double r = double(nh) / h;
        if (r >= 1) {
            drawn = upright;
            if (w > nw || nw == INT_MAX)
                nw = w;
        } else {
            drawn = QSize(converterRound(w * r), converterRound(h * r));
            nw = drawn.width();
        }
    } else {
        // Both sides count, and unlike the two cases above this one may enlarge.
        drawn = converterFitProportional(w, h, nw, nh);
    }
    // The settled numbers go back into the rule, INT_MAX included, so a second conversion with the
    // same rule would start from these and not from the original limits.
    rule.SetNewSize(QSize(nw, nh));
    if (drawn.width() <= 0 || drawn.height() <= 0)
        throw EInvalidArgument(QStringLiteral("The rule gives the picture no size"));
    // Without a fixed size the canvas is the picture itself and has no borders.
    if (!rule.UseFixedSize)
        return TConverterPlan{drawn, QRect(QPoint(0, 0), drawn)};
    // Centred with integer division: 800 x 600 on a fixed 500 x 500 canvas is drawn as 500 x 375
    // at (0, 62).
    const QPoint at((nw - drawn.width()) / 2, (nh - drawn.height()) / 2);
    return TConverterPlan{QSize(nw, nh), QRect(at, drawn)};
}

QByteArray converterWriterFormat(TImageFormat format)
{
    switch (format) {
    case TImageFormat::ifBmp:
        return QByteArrayLiteral("bmp");
    case TImageFormat::ifJpg:
        return QByteArrayLiteral("jpeg");
    case TImageFormat::ifGif:
        return QByteArrayLiteral("gif");
    // Also takes values outside the enum, which a rule read from text can carry because its number
    // is cast unchecked.
    default:
        return QByteArrayLiteral("png");
    }
}

QImage converterOver(const QImage& image, QColor background)
{
    // JPEG stores no alpha, so transparency has to be blended into the background before encoding.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

bool converterLogged(const char* method, const std::function<void()>& work)
{
    // No exception leaves this function, so a drawing failure cannot reach the caller's paint
    // code. A plain return inside the work counts as success.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QLatin1String(method));
    } catch (...) {
        LogException(std::current_exception(), QLatin1String(method));
    }
    return false;
}

std::uint8_t converterLowByte(int value)
{
    // Higher bits are dropped and not clamped: 300 becomes 44 and -1 becomes 255. An opacity or
    // percentage above 100 is limited later, when the watermark is drawn.
    return std::uint8_t(value & 0xFF);
}

// The text form's Booleans: "0"/"False" false, any other integer or "True"
// true; anything else the default.
bool converterTextBool(const TStringList& lines, const QString& key, bool def)
{
    const int at = lines.IndexOfName(key);
    if (at < 0)
        return def;
    const QString value = lines.ValueFromIndex(at).trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // An empty or unreadable value takes the default, as a missing key does. The "-1" that
    // converterBoolText writes is read here as true.
    return ok ? number != 0 : def;
}

int converterTextInt(const TStringList& lines, const QString& key, int def)
{
    const int at = lines.IndexOfName(key);
    if (at < 0)
        return def;
    bool ok = false;
    // Parsed in 64 bits and then cut to int, so a colour written as an unsigned 32-bit number is
    // accepted and keeps its bits: 4294967295 becomes -1.
    const qlonglong number = lines.ValueFromIndex(at).trimmed().toLongLong(&ok);
    return ok ? int(number) : def;
}

QString converterBoolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

}  // namespace

// --- the rule --------------------------------------------------------------

TResizeRule::TResizeRule(bool ALoadWatermarkSettings)
{
    if (ALoadWatermarkSettings)
        LoadWatermarkSettings();
}

namespace {

// The watermark of the settings' keys through the readers of one place (the
// current settings or one profile).
template <typename TBool, typename TInt, typename TText>
void ReadWatermarkSettings(
    TWatermarkSettings& AWatermark, TBool ABoolean, TInt AInteger, TText AText)
{
    // These defaults apply when a reader finds no value. With AddWatermark false the rest has no
    // effect on a conversion.
    AWatermark.AddWatermark = ABoolean("AddImageWatermark", false);
    AWatermark.WatermarkFile = AText("WatermarkFile");
    // Despite the key's name the number is used directly as opacity: 100 is fully opaque and 0
    // draws no watermark.
    AWatermark.WatermarkOpacity = converterLowByte(AInteger("WatermarkTransparency", 100));
    // The alignments are stored as enum positions, so reordering the enums would change the
    // meaning of saved settings and rule texts.
    AWatermark.WatermarkVAlign = TWatermarkVAlign(converterLowByte(AInteger("WatermarkVAlign", 0)));
    AWatermark.WatermarkHAlign = TWatermarkHAlign(converterLowByte(AInteger("WatermarkHAlign", 0)));
    AWatermark.WatermarkResize = ABoolean("WatermarkResize", false);
    AWatermark.WatermarkPercentageSize = converterLowByte(AInteger("WatermarkPercentageSize", 100));
}

}  // namespace

void TResizeRule::LoadWatermarkSettings()
{
    TCustomManagerSettings& settings = ManagerSettings();
    // A per-profile key is read only while a profile is current.
    const auto present = [&settings](const QString& key) {
        return settings.ValuePresent(key)
            && (!settings.IsConfigListValue(key) || settings.CurrentConfigItem() != nullptr);
    };
    ReadWatermarkSettings(
        WatermarkSettings,
        [&](const char* key, bool def) {
            const QString name = QLatin1String(key);
            return present(name) ? settings.GetBooleanSettings(name) : def;
        },
        [&](const char* key, int def) {
            const QString name = QLatin1String(key);
            return present(name) ? settings.GetIntegerSettings(name) : def;
        },
        [&](const char* key) { return settings.GetSettings(QLatin1String(key)); });
}

void TResizeRule::LoadWatermarkSettings(const TConfigItem& AProfile)
{
    TCustomManagerSettings& settings = ManagerSettings();
    // The profile's own value of a per-profile key, the settings' of another.
    const auto own = [&settings](const QString& key) { return settings.IsConfigListValue(key); };
    const auto present = [&settings](const QString& key) { return settings.ValuePresent(key); };
    ReadWatermarkSettings(
        WatermarkSettings,
        [&](const char* key, bool def) {
            const QString name = QLatin1String(key);
            // A per-profile key that AProfile lacks takes the default; the settings are not asked
            // for it, even if they hold a value.
            if (own(name))
                return AProfile.ValueExists(name) ? AProfile.GetBooleanSettings(name) : def;
            return present(name) ? settings.GetBooleanSettings(name) : def;
        },
        [&](const char* key, int def) {
            const QString name = QLatin1String(key);
            if (own(name))
                return AProfile.ValueExists(name) ? AProfile.GetIntegerSettings(name) : def;
            return present(name) ? settings.GetIntegerSettings(name) : def;
        },
        [&](const char* key) {
            const QString name = QLatin1String(key);
            return own(name) ? AProfile.GetSettings(name) : settings.GetSettings(name);
        });
}

std::unique_ptr<TResizeRule> TResizeRule::CreateFromString(const QString& AText)
{
    TStringList lines;
    lines.SetCommaText(AText);
    // Built without the settings' watermark, so the result depends on the text alone.
    auto rule = std::make_unique<TResizeRule>(false);
    const auto b = [&lines](const char* key, bool def) {
        return converterTextBool(lines, QLatin1String(key), def);
    };
    const auto i = [&lines](const char* key, int def) {
        return converterTextInt(lines, QLatin1String(key), def);
    };
    // With no keys at all this gives a rule that does not resize and has no watermark.
    rule->DontResize = b("DontResize", true);
    rule->UseFixedSize = b("UseFixedSize", false);
    rule->SetNewSize(QSize(i("NewWidth", 0), i("NewHeight", 0)));
    rule->NeedDecrease = b("NeedDecrease", true);
    rule->NeedEnlarge = b("NeedEnlarge", true);
    rule->BackgroundColor = std::uint32_t(i("BackgroundColor", 0xFFFFFF));
    // Not checked against the enum. An unknown number differs from the source's format, so it
    // forces a conversion, and it is written as PNG.
    rule->FImageFormat = TImageFormat(converterLowByte(i("FImageFormat", 0)));
    rule->FImageResizeBy = TImageResizeBy(converterLowByte(i("FImageResizeBy", 0)));
    TWatermarkSettings& w = rule->WatermarkSettings;
    w.WatermarkFile = DecodeWatermarkFileName(lines.Values(QStringLiteral("WatermarkFile")));
    w.WatermarkOpacity = converterLowByte(i("WatermarkOpacity", 100));
    w.WatermarkVAlign = TWatermarkVAlign(converterLowByte(i("WatermarkVAlign", 0)));
    w.WatermarkHAlign = TWatermarkHAlign(converterLowByte(i("WatermarkHAlign", 0)));
    w.AddWatermark = b("AddWatermark", false);
    w.WatermarkResize = b("WatermarkResize", false);
    w.WatermarkPercentageSize = converterLowByte(i("WatermarkPercentageSize", 100));
    return rule;
}

QString TResizeRule::SaveToString() const
{
    // The key names must match those in CreateFromString letter for letter; one that differs is
    // read back as its default without any error.
    TStringList lines;
    const auto add = [&lines](const char* key, const QString& value) {
        lines.Add(QLatin1String(key) + QLatin1Char('=') + value);
    };
    const auto number = [](qlonglong value) { return QString::number(value); };
    const TWatermarkSettings& w = WatermarkSettings;
    add("DontResize", converterBoolText(DontResize));
    add("UseFixedSize", converterBoolText(UseFixedSize));
    add("NewWidth", number(NewWidth()));
    add("NewHeight", number(NewHeight()));
    add("NeedDecrease", converterBoolText(NeedDecrease));
    add("NeedEnlarge", converterBoolText(NeedEnlarge));
    // Written signed, so a colour with its top bit set appears negative; converterTextInt and the
    // cast back to unsigned restore the same bits.
    add("BackgroundColor", number(qint32(BackgroundColor)));
    add("FImageFormat", number(int(FImageFormat)));
    add("FImageResizeBy", number(int(FImageResizeBy)));
    add("WatermarkFile", EncodeWatermarkFileName(w.WatermarkFile));
    add("WatermarkOpacity", number(w.WatermarkOpacity));
    add("WatermarkVAlign", number(int(w.WatermarkVAlign)));
    add("WatermarkHAlign", number(int(w.WatermarkHAlign)));
    add("AddWatermark", converterBoolText(w.AddWatermark));
    add("WatermarkResize", converterBoolText(w.WatermarkResize));
    add("WatermarkPercentageSize", number(w.WatermarkPercentageSize));
    return lines.CommaText();
}

bool TResizeRule::NeedDrawWatermark() const
{
    return converterIsWatermarkNeeded(WatermarkSettings);
}

QString EncodeWatermarkFileName(const QString& APath)
{
    // Base64 contains no comma, quote or blank, so a path with such characters cannot disturb the
    // comma text around it.
    return QString::fromLatin1(APath.toUtf8().toBase64());
}

QString DecodeWatermarkFileName(const QString& ABase64)
{
    // fromBase64 by default skips characters outside its alphabet, so damaged text gives a wrong
    // or empty path and no error.
    return DecodeUtf8OrCp1252(QByteArray::fromBase64(ABase64.trimmed().toLatin1()));
}

// --- the converter -----------------------------------------------------------

namespace {

// A conversion is forced whatever the size rule says.
bool converterIsForced(
    const QString& AInFileName, const QString& AOutFileName, const TResizeRule& ARule)
{
    // Judged by names only, the content is not opened. Extensions other than BMP, JPEG and GIF
    // count as PNG, so "a.webp" to "b.png" is not a change of format here.
    const TImageFormat inFormat = TImageConverter::GetImageFormatByExt(AInFileName);
    return converterIsWatermarkNeeded(ARule.WatermarkSettings)
        || inFormat != TImageConverter::GetImageFormatByExt(AOutFileName)
        || (ARule.FImageFormat != TImageFormat::ifUnknown && ARule.FImageFormat != inFormat);
}

}  // namespace

bool TImageConverter::MayConvert(
    const QString& AInFileName, const QString& AOutFileName, const TResizeRule* ARule)
{
    // Touches the disk at most to look for the watermark file. True is only a maybe: the picture's
    // size can still show that nothing is to be done.
    return ARule != nullptr
        && (!ARule->DontResize || converterIsForced(AInFileName, AOutFileName, *ARule));
}

bool TImageConverter::ConvertImageIfNeed(
    const QString& AInFileName, const QString& AOutFileName, TResizeRule* ARule)
{
    // Everything that throws below, such as an unreadable watermark or a rule that gives no size,
    // ends as false, and the output is written only in the last step.
    try {
        if (ARule == nullptr || !QFileInfo(AInFileName).isFile() || !IsFileWritable(AOutFileName))
            return false;
        // Settled before the source is opened, so a rule that asks for nothing does no image work.
        const bool forced = converterIsForced(AInFileName, AOutFileName, *ARule);
        if (ARule->DontResize && !forced)
            return false;
        TUprightPicture picture(AInFileName);
        if (!picture.isValid())
            return false;
        const std::optional<TConverterPlan> plan =
            converterPlan(picture.uprightSize(), *ARule, forced);
        if (!plan)
            return false;
        QImage drawn = picture.read(plan->drawn.size());
        if (drawn.isNull())
            return false;
        QImage out;
        if (plan->drawn == QRect(QPoint(0, 0), plan->canvas)) {
            // The picture covers the output: no canvas to draw it on.
            out = drawn.hasAlphaChannel() ? drawn.convertToFormat(QImage::Format_ARGB32)
                                          : std::move(drawn);
        } else {
            out = QImage(plan->canvas, QImage::Format_ARGB32);
            if (out.isNull())
                return false;
            // A new QImage holds undefined pixels, so the borders must be cleared. They stay
            // transparent in a PNG and take BackgroundColor in a JPEG.
            out.fill(Qt::transparent);
            // The painter must end with this block: the watermark opens its own painter on the
            // same image, and only one may be active at a time.
            QPainter painter(&out);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(plan->drawn.topLeft(), drawn);
        }
        // Drawn after the canvas is complete, so the mark is sized and aligned against the whole
        // output, borders included.
        converterDrawWatermark(out, ARule->WatermarkSettings);
        return SaveImageToFile(out, AOutFileName, ARule->FImageFormat, ARule->BackgroundColor);
    } catch (...) {
        return false;
    }
}

void TImageConverter::DrawWatermarkOnImage(QImage& AImage, const TWatermarkSettings& ASettings)
{
    converterLogged("TImageConverter.DrawWatermarkOnCanvas()",
        [&] { converterDrawWatermark(AImage, ASettings); });
}

void TImageConverter::DrawImageStretch(
    QPainter& APainter, const QRect& ARect, const QByteArray& AData)
{
    if (AData.isEmpty() || ARect.width() <= 0 || ARect.height() <= 0)
        return;
    converterLogged("TImageConverter.DrawBitmapStretch", [&] {
        QImage image = QImage::fromData(AData);
        if (image.isNull())
            throw EInvalidArgument(QStringLiteral("Invalid image"));
        const QSize size =
            converterFitProportional(image.width(), image.height(), ARect.width(), ARect.height());
        // Centred in floating point, so half pixels are kept. A 200 x 100 picture in a 100 x 100
        // rectangle at (10, 10) becomes 100 x 50 at (10, 35).
        const QRectF target((ARect.width() - size.width()) / 2.0 + ARect.left(),
            (ARect.height() - size.height()) / 2.0 + ARect.top(), size.width(), size.height());
        // Saved and restored so that the caller's painter does not keep the render hint.
        APainter.save();
        APainter.setRenderHint(QPainter::SmoothPixmapTransform);
        APainter.drawImage(target, image, QRectF(image.rect()));
        APainter.restore();
    });
}

void TImageConverter::ShrinkImageToThumb(QByteArray& AData, QSize ABox)
{
    if (ABox.width() <= 0 || ABox.height() <= 0)
        return;
    converterLogged("TImageConverter.ShrinkImageToThumb()", [&] {
        TUprightPicture picture(AData);
        if (!picture.isValid())
            throw EInvalidArgument(QStringLiteral("Invalid image"));
        const QSize upright = picture.uprightSize();
        // Leaves only the lambda, with AData untouched. The upright size is compared, which
        // matters when the box is not square.
        if (upright.width() <= ABox.width() && upright.height() <= ABox.height())
            return;
        const QSize size = converterFitProportional(
            upright.width(), upright.height(), ABox.width(), ABox.height());
        QImage thumb = picture.read(size);
        if (thumb.isNull())
            throw EInvalidArgument(QStringLiteral("Invalid image"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!thumb.convertToFormat(QImage::Format_ARGB32).save(&buffer, "png"))
            throw EInOutError(QStringLiteral("The thumbnail cannot be encoded"));
        // Assigned last, so a failure at any earlier step leaves the caller with the original
        // bytes.
        AData = png;
    });
}

QImage TImageConverter::GetImageThumb(const QByteArray& AData)
{
    // Refuses kinds that Qt might decode but this program does not list.
    if (GetImageFormatBySignature(AData) == TImageFormat::ifUnknown)
        return {};
    QImage image;
    try {
        image = QImage::fromData(AData);
    } catch (const std::exception& e) {
        WriteLog(
            QString::fromUtf8(e.what()), QStringLiteral("TImageConverter.GetBitmapFromStream"));
    }
    if (image.isNull())
        return {};
    // The longer side sets the ratio, and a ratio below 1 enlarges: 300 x 200 gives r = 2 and 75 x
    // 50 gives r = 0.5, both ending at 150 x 100. Fractions are cut off, not rounded.
    const double r = qMax(image.width() / 150.0, image.height() / 150.0);
    const QSize size(int(image.width() / r), int(image.height() / r));
    QImage thumb(size, QImage::Format_RGB32);
    // The thumbnail has no alpha, so transparent parts show white.
    thumb.fill(Qt::white);
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image, image.rect());
    return thumb;
}

QImage TImageConverter::LoadImageWithCorrectOrientation(const QString& AFileName)
{
    TUprightPicture picture(AFileName);
    return picture.isValid() ? picture.read() : QImage();
}

QImage TImageConverter::LoadImageWithCorrectOrientation(const QByteArray& AData)
{
    TUprightPicture picture(AData);
    return picture.isValid() ? picture.read() : QImage();
}

TImageFormat TImageConverter::GetImageFormatByExt(const QString& AFileName)
{
    // Only the part after the last dot counts, in any letter case, and blanks around the name are
    // ignored. A name without a dot falls through to PNG.
    const QString ext = QFileInfo(AFileName.trimmed()).suffix().toLower();
    if (ext == QLatin1String("bmp"))
        return TImageFormat::ifBmp;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return TImageFormat::ifJpg;
    if (ext == QLatin1String("gif"))
        return TImageFormat::ifGif;
    return TImageFormat::ifPng;
}

std::uint16_t TImageConverter::GetImageOrientation(const QString& AFileName)
{
    try {
        TExifMetaInfo exif;
        exif.Read(AFileName);
        return exif.Orientation();
    } catch (const std::exception& e) {
        WriteLog(
            QString::fromUtf8(e.what()), QStringLiteral("TImageConverter.GetImageOrientation"));
        // A file whose EXIF data cannot be read is treated as already upright.
        return 1;
    }
}

QImage TImageConverter::ApplyExifOrientation(const QImage& AImage, int AOrientation)
{
    // The EXIF values as turns and mirrors: 2 mirrors, 3 turns half way,
    // 6 turns a quarter clockwise, 8 a quarter the other way; 4, 5 and 7
    // mirror after turning.
    QTransform turn;
    // The mirror is left to right and comes after the turn; the order matters for 5 and 7. For 5,
    // a quarter turn and then the mirror takes pixel (x, y) to (y, x). For 4, a half turn and the
    // mirror together flip the picture top to bottom.
    bool mirror = false;
    switch (AOrientation) {
    case 2:
        mirror = true;
        break;
    case 3:
        turn.rotate(180);
        break;
    case 4:
        turn.rotate(180);
        mirror = true;
        break;
    case 5:
        turn.rotate(90);
        mirror = true;
        break;
    case 6:
        turn.rotate(90);
        break;
    case 7:
        turn.rotate(270);
        mirror = true;
        break;
    case 8:
        turn.rotate(270);
        break;
    default:
        // Covers 1 and values outside the EXIF range.
        return AImage;
    }
    QImage image = turn.isIdentity() ? AImage : AImage.transformed(turn);
    return mirror ? image.mirrored(true, false) : image;
}

bool TImageConverter::SaveImageToFile(
    const QImage& AImage, const QString& AFileName, TImageFormat AFormat, std::uint32_t ABackground)
{
    if (AImage.isNull())
        return false;
    if (AFormat == TImageFormat::ifUnknown)
        AFormat = GetImageFormatByExt(AFileName);
    // The picture is encoded in memory first, so an encoder failure never reaches the existing
    // file.
    QByteArray bytes;
    bool written = false;
    if (AFormat == TImageFormat::ifGif) {
        bytes = WriteGifImage(AImage, kConverterGifTransparent);
        // An empty result is how a failed GIF encoding is recognised.
        written = !bytes.isEmpty();
    } else {
        QBuffer file(&bytes);
        file.open(QIODevice::WriteOnly);
        QImageWriter writer(&file, converterWriterFormat(AFormat));
        if (AFormat == TImageFormat::ifJpg) {
            writer.setQuality(kConverterJpegQuality);
            written = AImage.hasAlphaChannel()
                ? writer.write(converterOver(AImage, converterColor(ABackground)))
                : writer.write(AImage);
        } else {
            written = writer.write(AImage);
        }
    }
    // A reader (the cache's, another thread) sees the old file or the new.
    return written && ReplaceFileContents(AFileName, bytes);
}

// --- helpers -----------------------------------------------------------------

TImageFormat GetImageFormatBySignature(const QByteArray& AData)
{
    if (AData.size() < 2)
        return TImageFormat::ifUnknown;
    // Through unsigned bytes, because a plain char may be signed and 0x89 or 0xFF would then never
    // compare equal.
    const auto b0 = std::uint8_t(AData[0]);
    const auto b1 = std::uint8_t(AData[1]);
    if (b0 == 'G' && b1 == 'I')
        return TImageFormat::ifGif;
    if (b0 == 'B' && b1 == 'M')
        return TImageFormat::ifBmp;
    if (b0 == 0x89 && b1 == 0x50)
        return TImageFormat::ifPng;
    if (b0 == 0xFF && b1 == 0xD8)
        return TImageFormat::ifJpg;
    return TImageFormat::ifUnknown;
}

QString ImageFormatExtension(TImageFormat AFormat)
{
    switch (AFormat) {
    case TImageFormat::ifBmp:
        return QStringLiteral(".bmp");
    case TImageFormat::ifJpg:
        return QStringLiteral(".jpg");
    case TImageFormat::ifPng:
        return QStringLiteral(".png");
    case TImageFormat::ifGif:
        return QStringLiteral(".gif");
    default:
        return {};
    }
}

bool IsValidIconStream(const QByteArray& AIcon)
{
    // reserved, type, count; then 16-byte entries, the image size at 8.
    if (AIcon.size() < 6)
        return false;
    // Icon numbers are little-endian. The inner cast keeps a byte above 0x7F from being
    // sign-extended.
    const auto u16 = [&AIcon](int at) {
        return std::uint32_t(std::uint8_t(AIcon[at]))
            | std::uint32_t(std::uint8_t(AIcon[at + 1])) << 8;
    };
    const std::uint32_t count = u16(4);
    // The whole directory must be present, so two entries need at least 6 + 32 = 38 bytes. This
    // also keeps the reads below inside the array.
    if (count == 0 || AIcon.size() < 6 + qsizetype(count) * 16)
        return false;
    // The 32-bit size is put together from the halves at bytes 14 and 16: the bytes 28 01 00 00
    // (hex) give 0x128, or 296. Later entries are not examined.
    const std::uint32_t size = u16(6 + 8) | u16(6 + 10) << 16;
    return qsizetype(size) < AIcon.size();
}

bool IsFileWritable(const QString& AFileName)
{
    // An existing file is accepted without testing its permissions; whether it can be replaced
    // shows only when it is written.
    if (QFileInfo::exists(AFileName))
        return true;
    const QFileInfo folder(QFileInfo(AFileName).absolutePath());
    // A name that ends in a slash has no file part and is refused even if the folder is writable.
    return !QFileInfo(AFileName).fileName().isEmpty() && folder.isDir() && folder.isWritable();
}

}  // namespace tb
