// A main command that opens a window the signed-in user may be refused:
// the refusal is shown to the user, anything else is logged under the
// action's name. GUI thread only.
#pragma once

#include "app/MainCommands.h"
#include "app/MessageDialogs.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/UserAccess.h"

#include <QtCore/QString>

#include <exception>
#include <functional>
#include <utility>

namespace tb {

inline TMainCommand GuardedWindowOpener(const QString& AActionName, std::function<void()> AOpen)
{
    return [AActionName, open = std::move(AOpen)] {
        try {
            open();
        } catch (const EUserAccessDenied& e) {
            ShowMessageError(ExceptionText(e));
        } catch (...) {
            LogException(std::current_exception(),
                QStringLiteral("TfmMain.") + AActionName + QStringLiteral("Execute"));
        }
    };
}

}  // namespace tb
