#include "sources/cloud/CloudServiceKind.h"

#include "sources/cloud/OAuth2.h"

#include <QtCore/QMutexLocker>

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

void TClassFactory::RegisterClassType(const QString& AIdentifier, TOAuth2Creator ACreator)
{
    if (AIdentifier.isEmpty() || !ACreator)
        return;
    QMutexLocker lock(&lock_);
    if (!creators_.contains(AIdentifier))
        creators_.insert(AIdentifier, std::move(ACreator));
}

std::shared_ptr<TOAuth2> TClassFactory::CreateObject(const QString& AIdentifier) const
{
    TOAuth2Creator creator;
    {
        QMutexLocker lock(&lock_);
        creator = creators_.value(AIdentifier);
    }
    return creator ? creator() : nullptr;
}

bool TClassFactory::IsRegistered(const QString& AIdentifier) const
{
    QMutexLocker lock(&lock_);
    return creators_.contains(AIdentifier);
}

TClassFactory& GetClassFactory()
{
    static TClassFactory* factory = [] {
        static TClassFactory instance;
        instance.RegisterClassType(CloudServiceKindToString(TCloudServiceKind::cskGDrive),
            [] { return std::make_shared<TGoogleOAuth2>(); });
        return &instance;
    }();
    return *factory;
}

}  // namespace tb
