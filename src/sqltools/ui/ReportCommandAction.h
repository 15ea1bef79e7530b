#pragma once
// The commands of the custom reports windows: an action that runs its
// handler, shows what the handler throws to the user (logged under
// "<class>.<action>Execute") and then lets the window update its commands.
// GUI thread.

#include <QtGui/QAction>

#include <functional>

namespace tb {

QAction* MakeReportCommandAction(QObject* AOwner, const char* AName, const QString& ACaption,
    const QString& AHint, const QString& ALogClass, std::function<void()> ARun,
    std::function<void()> AAfter);

}  // namespace tb
