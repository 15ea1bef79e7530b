#pragma once
// Values that must never stand in a log file (a customer's password hash
// and salt while they are written): while a TLogSecretScope holds them,
// every line the logs write has each of them replaced by "*****".
// Thread: any; the registry is locked.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TLogSecretScope {
public:
    // Blank values and values shorter than 4 characters are not held (they
    // would mask ordinary text).
    explicit TLogSecretScope(const QStringList& AValues = {});
    ~TLogSecretScope();
    TLogSecretScope(const TLogSecretScope&) = delete;
    TLogSecretScope& operator=(const TLogSecretScope&) = delete;
    void Add(const QString& AValue);

private:
    QStringList FValues;
};

// AText with every value a scope holds replaced by "*****".
QString MaskLogSecrets(const QString& AText);

}  // namespace tb
