#include "sources/ui/SourcesWindows.h"

#include "app/ScreenshotTour.h"
#include "sources/ui/FrameHttpSslSettings.h"
#include "sources/ui/SourceFramesFactory.h"

namespace tb {

void RegisterSourcesWindows()
{
    // The import/export wizards make their frames through it.
    RegisterSourceFramesFactory();
    // The HTTPS options on a test page until the windows that embed them
    // come.
    AddScreenshotPageStep(QStringLiteral("https-options"), QStringLiteral("HTTPS options"),
        [](QWidget& APage) { TFrameHttpSslSettings::CreateFrame(&APage); });
}

}  // namespace tb
