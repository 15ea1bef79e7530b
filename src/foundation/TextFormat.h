#pragma once
// printf-like formatting with the directives message texts and patterns are
// written in: "%" [index ":"] ["-"] [width] ["." precision] type, where type
// is d, u, x (integers), e, f, g, n, m (floats) or s (text), width and
// precision may be "*" (taken from the arguments) and "%%" writes "%".
// Pure: any thread.

#include "foundation/FormatConverter.h"

#include <QtCore/QVariant>

namespace tb {

// Throws EConvertError when the pattern is malformed or an argument is
// missing or of the wrong kind. Numbers use the given settings (en-US
// separators by default).
QString FormatText(const QString& pattern, const QVariantList& args);
QString FormatText(const QString& pattern, const QVariantList& args, const TFormatSettings& fs);
bool TryFormatText(const QString& pattern, const QVariantList& args, QString& result);

}  // namespace tb
