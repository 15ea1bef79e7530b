/*
 * Binds a report command to its handler: a std::exception is logged and shown instead of leaving
 * the slot, and the follow-up runs after success and failure alike.
 */
#include "sqltools/ui/ReportCommandAction.h"

#include "app/MessageDialogs.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"

namespace tb {

QAction* MakeReportCommandAction(QObject* AOwner, const char* AName, const QString& ACaption,
    const QString& AHint, const QString& ALogClass, std::function<void()> ARun,
    std::function<void()> AAfter)
{
    auto* action = new QAction(ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    action->setToolTip(AHint);
    const QString method =
        ALogClass + QLatin1Char('.') + QLatin1String(AName) + QStringLiteral("Execute");
    // AOwner is the connection's context, so the handlers stop being called once it is destroyed.
    QObject::connect(action, &QAction::triggered, AOwner,
        [method, run = std::move(ARun), after = std::move(AAfter)] {
            try {
                run();
            } catch (const std::exception& e) {
                LogException(e, method);
                ShowMessageError(ExceptionText(e));
            }
            // An empty AAfter is allowed and skipped.
            if (after)
                after();
        });
    return action;
}

}  // namespace tb
