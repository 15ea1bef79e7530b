#pragma once
// The kinds of cloud service an account belongs to (only Google today) and
// the sign-in object of each kind. Any thread.

#include <QtCore/QString>

#include <memory>

namespace tb {

class TOAuth2;

enum class TCloudServiceKind { cskGDrive };

QString CloudServiceKindToString(TCloudServiceKind AKind);
// Sets AValue to the kind whose name equals AText exactly (letter case
// included); leaves it unchanged otherwise.
void StringToCloudServiceKind(const QString& AText, TCloudServiceKind& AValue);
// "Google Drive"; "Unknown" for a value outside the enumeration.
QString CloudServiceKindDisplayName(TCloudServiceKind AKind);

// A new sign-in object of the kind, from the deployment values.
std::shared_ptr<TOAuth2> CreateOAuth2(TCloudServiceKind AKind);

}  // namespace tb
