#pragma once
// The error the settings store raises for a misuse by its caller (a key a
// profile does not hold, an unknown profile, a taken name).

#include "foundation/Exception.h"

#include <QtCore/QString>

namespace tb {

class ESettingsError : public Exception {
public:
    explicit ESettingsError(const QString& AMessage) : Exception(AMessage) { }
    QString Message() const { return message(); }
};

}  // namespace tb
