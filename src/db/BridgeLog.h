#pragma once
// Log lines of the bridge code, written through the log facade. Every text
// passes through MaskUrlSecrets first, so no hash, key or password reaches a
// log. Any thread.

#include <QtCore/QString>

namespace tb {

void BridgeLog(const QString& context, const QString& message);
void BridgeLogException(const QString& context, const QString& message);

}  // namespace tb
