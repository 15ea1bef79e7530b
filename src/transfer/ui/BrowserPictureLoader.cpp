/*
 * Holds the registered picture loader in a function-local static. Callers receive shared
 * ownership, so a loader replaced meanwhile lives until they release it.
 */
#include "transfer/ui/BrowserPictureLoader.h"

namespace tb {

namespace {

std::shared_ptr<IBrowserPictureLoader>& browserPictureLoaderSlot()
{
    static std::shared_ptr<IBrowserPictureLoader> loader;
    return loader;
}

}  // namespace

void SetBrowserPictureLoader(std::shared_ptr<IBrowserPictureLoader> ALoader)
{
    browserPictureLoaderSlot() = std::move(ALoader);
}

std::shared_ptr<IBrowserPictureLoader> BrowserPictureLoader()
{
    return browserPictureLoaderSlot();
}

}  // namespace tb
