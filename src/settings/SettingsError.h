#pragma once
// The error the settings store raises for a misuse by its caller (a key a
// profile does not hold, an unknown profile, a taken name).

#include <QtCore/QString>

#include <stdexcept>

namespace tb {

class ESettingsError : public std::runtime_error {
public:
    explicit ESettingsError(const QString& AMessage)
        : std::runtime_error(AMessage.toStdString()) { }
    QString Message() const { return QString::fromStdString(what()); }
};

}  // namespace tb
