#pragma once
// GIF files through giflib (Qt reads GIF but cannot write it): one frame,
// up to 255 colours by giflib's quantizer plus one transparent entry.
// Any thread; no shared state.

#include <QtCore/QByteArray>
#include <QtGui/QImage>

namespace tb {

// The GIF bytes of AImage: fully transparent pixels get the transparent
// entry, whose colour is ATransparent; the others are drawn over that
// colour and quantized. Empty when giflib fails.
QByteArray WriteGifImage(const QImage& AImage, QRgb ATransparent);

}  // namespace tb
