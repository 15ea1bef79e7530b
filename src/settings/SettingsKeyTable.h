#pragma once
// The declared settings keys, in declaration order. Any thread (read-only).

#include "settings/SettingValue.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

struct TSettingsKeyDeclaration {
    QString Name;
    TCongifValueDataType Type;
    TConfigValueType Kind;
    QVariant Default;
};

// Declared by every settings manager.
const QList<TSettingsKeyDeclaration>& BaseSettingsKeys();
// Added by the product's settings manager after the base keys.
const QList<TSettingsKeyDeclaration>& ProductSettingsKeys();

}  // namespace tb
