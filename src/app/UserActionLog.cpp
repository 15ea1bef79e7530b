/*
 * Writes user actions to the log and opens a window's documentation page. For help, HelpTopicTag
 * picks the topic, and OpenHelpTopic encodes it, has the registered builder turn it into an
 * address and opens that. The builder is one process-wide pointer, so the last one set is used.
 */
#include "app/UserActionLog.h"

#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/curl/InternetUtils.h"

namespace tb {

namespace {
QString (*gLinkBuilder)(const QString&) = nullptr;
}

void LogUserAction(const QString& AFormat, const QString& AWindowCaption)
{
    const auto services = CommonUtilsMethods();
    if (!services)
        return;
    QString text = AFormat;
    const QString user = services->GetTbUserName();
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    if (first >= 0) {
        text.replace(first, 2, user);
        // Searching on from the end of the inserted name keeps a "%s" inside the user name from
        // being taken for the caption's place.
        const qsizetype second = text.indexOf(QLatin1String("%s"), first + user.size());
        if (second >= 0)
            text.replace(second, 2, AWindowCaption);
    }
    services->AddLogStr(text, QStringLiteral("%AL%"), QStringLiteral(".log"), -1);
}

QString HelpTopicTag(const QString& AHelpStringName, const QString& AClassName)
{
    if (!AHelpStringName.trimmed().isEmpty())
        return AHelpStringName;
    // "TOrders" gives "Orders".
    return AClassName.mid(1);
}

QString EncodeHelpTopicTag(const QString& ATag)
{
    QString result;
    const QByteArray bytes = ATag.toLocal8Bit();
    for (const char c : bytes) {
        // Unsigned, so that bytes above 127 format as two hex digits instead of a negative number.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || QByteArrayView("@!$'()*-._").contains(c))
            result += QLatin1Char(c);
        else if (u == ' ')
            result += QLatin1Char('+');
        else
            result +=
                QLatin1Char('%') + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return result;
}

void OpenHelpTopic(const QString& ATag)
{
    if (!gLinkBuilder)
        return;
    const QString url = gLinkBuilder(EncodeHelpTopicTag(ATag));
    if (!url.isEmpty())
        tb::OpenURL(url);
}

void SetFormDocumentationLinkBuilder(QString (*ABuilder)(const QString&))
{
    gLinkBuilder = ABuilder;
}

}  // namespace tb
