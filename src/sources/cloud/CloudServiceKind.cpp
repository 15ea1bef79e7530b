/*
 * Maps a service kind to its stored name, its display name and a new sign-in object, and the
 * stored name back to the kind. A value outside the enumeration falls through the switches to an
 * empty text, "Unknown" or null, so the caller of CreateOAuth2 has to check for null.
 */
#include "sources/cloud/CloudServiceKind.h"

#include "sources/cloud/OAuth2.h"

namespace tb {

QString CloudServiceKindToString(TCloudServiceKind AKind)
{
    switch (AKind) {
    case TCloudServiceKind::cskGDrive:
        return QStringLiteral("cskGDrive");
    }
    return {};
}

void StringToCloudServiceKind(const QString& AText, TCloudServiceKind& AValue)
{
    if (AText == QLatin1String("cskGDrive"))
        AValue = TCloudServiceKind::cskGDrive;
}

QString CloudServiceKindDisplayName(TCloudServiceKind AKind)
{
    switch (AKind) {
    case TCloudServiceKind::cskGDrive:
        return QStringLiteral("Google Drive");
    }
    return QStringLiteral("Unknown");
}

std::shared_ptr<TOAuth2> CreateOAuth2(TCloudServiceKind AKind)
{
    switch (AKind) {
    case TCloudServiceKind::cskGDrive:
        return std::make_shared<TGoogleOAuth2>();
    }
    return nullptr;
}

}  // namespace tb
