#include "ui/SafeDestroyFrame.h"

#include "app/CustomBaseFrame.h"
#include "foundation/LogFacade.h"

#include <exception>

namespace tb {

void SafeDestroyFrameAndParent(TCustomBaseFrame*& AFrame, bool AFreeParent)
{
    if (!AFrame)
        return;
    try {
        if (QWidget* parent = AFrame->parentWidget()) {
            AFrame->ReleaseFromOwners();
            if (AFreeParent)
                delete parent;
        }
        TCustomBaseFrame* frame = AFrame;
        AFrame = nullptr;
        delete frame;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("SafeDestroyFrameAndParent"));
    }
}

}  // namespace tb
