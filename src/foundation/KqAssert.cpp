/*
 * Formats a failed assertion as one text and hands it to the application service if there is one;
 * the text is returned either way.
 */
#include "foundation/KqAssert.h"

#include "foundation/ServiceInterfaces.h"

namespace tb {

QString AssertionFailed(const QString& AMessage, const char* AFileName, int ALineNumber)
{
    // One arg call with three texts, so a %2 inside the message is not replaced.
    const QString text =
        QStringLiteral("Message : \"%1\", FileName : \"%2\", LineNumber : \"%3\".")
            .arg(AMessage, QString::fromLocal8Bit(AFileName), QString::number(ALineNumber));
    if (const auto service = CommonUtilsMethods())
        service->AddLogStr(text, QString(), QStringLiteral(".log"), -1);
    return text;
}

}  // namespace tb
