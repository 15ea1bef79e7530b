/*
 * Keeps two replaceable text lookups, one for the models' captions and one for the add-on texts;
 * each setter overwrites its own, and the readers fall back to the caller's default while none is
 * set.
 */
#include "shopmodel/ModelCaptions.h"

#include <utility>

namespace tb {

namespace {

// Built on first use, so registration does not depend on static initialisation order.
TModelCaptionSource& CaptionSource()
{
    static TModelCaptionSource source;
    return source;
}

TModelCaptionSource& AddonTextSource()
{
    static TModelCaptionSource source;
    return source;
}

}  // namespace

void SetModelCaptionSource(TModelCaptionSource ASource)
{
    CaptionSource() = std::move(ASource);
}

QString ModelCaption(const QString& AName, const QString& ADefault)
{
    const TModelCaptionSource& source = CaptionSource();
    return source ? source(AName, ADefault) : ADefault;
}

void SetAddonTextSource(TModelCaptionSource ASource)
{
    AddonTextSource() = std::move(ASource);
}

QString AddonText(const QString& AName, const QString& ADefault)
{
    const TModelCaptionSource& source = AddonTextSource();
    return source ? source(AName, ADefault) : ADefault;
}

}  // namespace tb
