/*
 * Turns a QImage into the bytes of a one-frame GIF. The pixels are blended into three colour
 * planes, giflib quantizes those to palette indices, and the fully transparent pixels are then
 * moved to a reserved last entry. The encoder appends its output to a byte array through a
 * callback, in the order GIF needs: screen with palette, transparency extension, image descriptor,
 * rows, trailer. A failing giflib step ends the work with an empty array.
 */
#include "transfer/GifWriter.h"

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace tb {

namespace {

// The last of the 256 palette entries; the quantizer gets 0 to 254.
constexpr int kGifTransparentIndex = 255;

int gifAppend(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

struct TGifFileCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct TGifMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

QByteArray WriteGifImage(const QImage& AImage, QRgb ATransparent)
{
    if (AImage.isNull())
        return {};
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const size_t count = size_t(width) * size_t(height);
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    std::vector<bool> transparent(count);
    const int tr = qRed(ATransparent), tg = qGreen(ATransparent), tb = qBlue(ATransparent);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            const QRgb p = line[x];
            const int a = qAlpha(p);
            transparent[at] = a == 0;
            // Drawn over the transparent colour, as the picture shows on it.
            red[at] = GifByteType((qRed(p) * a + tr * (255 - a) + 127) / 255);
            // Adding 127 before the division rounds to the nearest value: green 200 with alpha 128
            // over 0 gives (25600 + 127) / 255 = 100.
            green[at] = GifByteType((qGreen(p) * a + tg * (255 - a) + 127) / 255);
            blue[at] = GifByteType((qBlue(p) * a + tb * (255 - a) + 127) / 255);
        }
    }
    std::vector<GifColorType> palette(256);
    // Passed in as the limit, so the quantizer leaves index 255 free for the transparent entry.
    int colours = kGifTransparentIndex;
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, red.data(), green.data(),
            blue.data(), indices.data(), palette.data())
        == GIF_ERROR)
        return {};
    palette[kGifTransparentIndex] = GifColorType{GifByteType(tr), GifByteType(tg), GifByteType(tb)};
    for (size_t at = 0; at < count; ++at)
        if (transparent[at])
            indices[at] = kGifTransparentIndex;

    // Declared before the encoder, which is closed on an early return and may still append to it
    // then.
    QByteArray out;
    int error = 0;
    std::unique_ptr<GifFileType, TGifFileCloser> gif(EGifOpen(&out, gifAppend, &error));
    if (!gif)
        return {};
    EGifSetGifVersion(gif.get(), true);
    std::unique_ptr<ColorMapObject, TGifMapFree> map(GifMakeMapObject(256, palette.data()));
    if (!map || EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR)
        return {};
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = 0;
    control.TransparentColor = kGifTransparentIndex;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR
        || EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
        return {};
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif.get(), indices.data() + size_t(y) * size_t(width), width) == GIF_ERROR)
            return {};
    // Released first, so that the deleter does not close it a second time; this close writes the
    // trailer, and its result counts.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR)
        return {};
    return out;
}

}  // namespace tb
