#include "foundation/LogSecrets.h"

#include <QtCore/QMutex>

namespace tb {

namespace {

QMutex& SecretsLock()
{
    static QMutex lock;
    return lock;
}

// Every value held, once per scope that holds it.
QStringList& Secrets()
{
    static QStringList values;
    return values;
}

}  // namespace

TLogSecretScope::TLogSecretScope(const QStringList& AValues)
{
    for (const QString& value : AValues)
        Add(value);
}

TLogSecretScope::~TLogSecretScope()
{
    QMutexLocker lock(&SecretsLock());
    for (const QString& value : std::as_const(FValues))
        Secrets().removeOne(value);
}

void TLogSecretScope::Add(const QString& AValue)
{
    if (AValue.trimmed().size() < 4)
        return;
    QMutexLocker lock(&SecretsLock());
    FValues.append(AValue);
    Secrets().append(AValue);
}

QString MaskLogSecrets(const QString& AText)
{
    QMutexLocker lock(&SecretsLock());
    if (Secrets().isEmpty())
        return AText;
    QString text = AText;
    for (const QString& value : std::as_const(Secrets()))
        text.replace(value, QStringLiteral("*****"));
    return text;
}

}  // namespace tb
