#include "db/BridgeLog.h"

#include "foundation/InternetUtils.h"
#include "foundation/LogFacade.h"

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
