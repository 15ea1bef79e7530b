#pragma once
// The program's one picture viewer as the windows below the file-transfer
// widgets reach it: the entity image panels and the product images tab hand
// it a picture file to show in its zoomable window. The transfer widget
// library registers the real viewer at start; without one, nothing opens.
// Main thread.

#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace tb {

// The viewer's "Next" (ANext) or "Prev": the neighbour's picture file and
// the name shown in the title; false when there is none (the viewer keeps
// its picture).
using TImageViewerNavigate =
    std::function<bool(bool ANext, QString& APictureFile, QString& AImageFileName)>;

class IImageViewerService {
public:
    virtual ~IImageViewerService() = default;
    // Shows the picture of APictureFile, named AImageFileName (a shop image
    // name or a local path), in the viewer window over AParent's window,
    // modally; with ANavigate the window offers Prev and Next. False when
    // the file could not be read (nothing is shown then).
    virtual bool ShowImageFile(QWidget* AParent, const QString& APictureFile,
        const QString& AImageFileName, TImageViewerNavigate ANavigate = {}) = 0;
};

// The registered viewer; a later registration replaces the earlier one.
void SetImageViewerService(std::shared_ptr<IImageViewerService> AService);
IImageViewerService* ImageViewerService();

}  // namespace tb
