/*
 * Masks secrets in each message and passes it to the log facade, with a prefix for exceptions.
 */
#include "db/BridgeLog.h"

#include "foundation/LogFacade.h"
#include "platform/curl/InternetUtils.h"

namespace tb {

void BridgeLog(const QString& context, const QString& message)
{
    LogStr(MaskUrlSecrets(message), context);
}

void BridgeLogException(const QString& context, const QString& message)
{
    LogStr(QStringLiteral("Exception: ") + MaskUrlSecrets(message), context);
}

}  // namespace tb
