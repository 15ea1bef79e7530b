#pragma once
// The kinds of cloud service an account belongs to (only Google today) and
// the class factory through which an account makes the sign-in object of its
// kind: identifier text -> creator. The Google sign-in is registered under
// "cskGDrive" when the factory is first used. Any thread: the factory holds
// a lock of its own.

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <functional>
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

using TOAuth2Creator = std::function<std::shared_ptr<TOAuth2>()>;

class TClassFactory {
public:
    // Ignored for an empty identifier, an empty creator or an identifier
    // already registered (the first one stays).
    void RegisterClassType(const QString& AIdentifier, TOAuth2Creator ACreator);
    // A new object; null for an unknown or empty identifier.
    std::shared_ptr<TOAuth2> CreateObject(const QString& AIdentifier) const;
    bool IsRegistered(const QString& AIdentifier) const;

private:
    mutable QMutex lock_;
    QHash<QString, TOAuth2Creator> creators_;
};

TClassFactory& GetClassFactory();

}  // namespace tb
