/*
 * Holds the registered viewer in a function-local static, created on first use, and hands out a
 * bare pointer, null until registration.
 */
#include "ui/ImageViewerService.h"

namespace tb {

namespace {

std::shared_ptr<IImageViewerService>& RegisteredImageViewer()
{
    static std::shared_ptr<IImageViewerService> service;
    return service;
}

}  // namespace

void SetImageViewerService(std::shared_ptr<IImageViewerService> AService)
{
    RegisteredImageViewer() = std::move(AService);
}

IImageViewerService* ImageViewerService()
{
    return RegisteredImageViewer().get();
}

}  // namespace tb
