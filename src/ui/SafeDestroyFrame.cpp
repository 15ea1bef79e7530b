/*
 * Detaches a frame from its owners and deletes it, on request together with its parent widget, and
 * logs whatever is thrown on the way.
 */
#include "ui/SafeDestroyFrame.h"

#include "app/CustomBaseFrame.h"
#include "foundation/LogFacade.h"

#include <exception>
#include <memory>
#include <utility>

namespace tb {

void SafeDestroyFrameAndParent(TCustomBaseFrame*& AFrame, bool AFreeParent)
{
    if (!AFrame)
        return;
    try {
        std::unique_ptr<QWidget> parent;
        if (QWidget* container = AFrame->parentWidget()) {
            AFrame->ReleaseFromOwners();
            if (AFreeParent)
                parent.reset(container);  // taken from its own parent: it goes too
        }
        // Locals die in reverse order, so the frame is deleted before the parent declared above
        // it.
        const std::unique_ptr<TCustomBaseFrame> frame(std::exchange(AFrame, nullptr));
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("SafeDestroyFrameAndParent"));
    }
}

}  // namespace tb
