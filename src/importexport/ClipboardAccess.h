#pragma once
// The clipboard as the copy and paste engine sees it: bytes under a MIME
// type. The engine has no windows; the program registers the desktop
// clipboard at start (importexport/products/DesktopClipboard.h), and until then
// (and in headless runs) a clipboard of this process serves.
//
// Thread: main thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

class IClipboardAccess {
public:
    virtual ~IClipboardAccess() = default;
    // Replaces the clipboard's contents by these bytes under that type.
    virtual void SetData(const QString& AMimeType, const QByteArray& AData) = 0;
    // The bytes under that type; empty when the clipboard has none.
    virtual QByteArray Data(const QString& AMimeType) const = 0;
    virtual bool HasFormat(const QString& AMimeType) const = 0;
};

// The registered clipboard (never null).
IClipboardAccess& ClipboardAccess();
// Registers a clipboard (not owned; null goes back to the process's own).
void SetClipboardAccess(IClipboardAccess* AAccess);

}  // namespace tb
