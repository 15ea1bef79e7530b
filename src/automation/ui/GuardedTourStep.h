#pragma once
// A screenshot-tour step of the automation windows that logs what it throws
// under AName and pictures the main window instead. Main thread.

#include "app/ScreenshotTour.h"
#include "foundation/LogFacade.h"

#include <QtCore/QString>

#include <exception>

namespace tb {

template <class TStep> TScreenshotStep GuardedAutomationTourStep(TStep AStep, const char* AName)
{
    return [AStep, AName](TfmMain& AMain) -> QWidget* {
        try {
            return AStep(AMain);
        } catch (...) {
            LogException(std::current_exception(), QString::fromLatin1(AName));
            return nullptr;
        }
    };
}

}  // namespace tb
