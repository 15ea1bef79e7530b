#pragma once
// The picture loader behind the remote browser's preview pane: it fetches a
// picture that lies on the shop's server in the background and hands it to
// the main thread. The transfer queue registers it at start; while none is
// registered the browser keeps its preview pane hidden.
//
// Threads: register and call in the main thread; completions arrive there.

#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class QObject;

namespace tb {

// The picture of AImageName, or a null image when it could not be loaded.
using TBrowserPictureLoaded =
    std::function<void(const QString& AImageName, const QImage& APicture)>;

class IBrowserPictureLoader {
public:
    virtual ~IBrowserPictureLoader() = default;
    // Starts loading AImageName (the path the browser would return for it);
    // ACompletion runs later, in the main thread, unless AOwner's requests
    // were dropped meanwhile.
    virtual void LoadPicture(
        const QString& AImageName, const QObject* AOwner, TBrowserPictureLoaded ACompletion) = 0;
    // The same, past any copy kept from an earlier load.
    virtual void ForceRefresh(
        const QString& AImageName, const QObject* AOwner, TBrowserPictureLoaded ACompletion) = 0;
    // No completion of AOwner's requests runs after this (it is going away).
    virtual void DropRequests(const QObject* AOwner) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetBrowserPictureLoader(std::shared_ptr<IBrowserPictureLoader> ALoader);
// The registered loader, or null.
std::shared_ptr<IBrowserPictureLoader> BrowserPictureLoader();

}  // namespace tb
