/*
 * Serves the registered clipboard if there is one, else a process-wide object that holds a single
 * MIME type with its bytes.
 */
#include "importexport/ClipboardAccess.h"

namespace tb {

namespace {

class TProcessClipboard : public IClipboardAccess {
public:
    void SetData(const QString& AMimeType, const QByteArray& AData) override
    {
        mimeType_ = AMimeType;
        data_ = AData;
    }
    QByteArray Data(const QString& AMimeType) const override
    {
        return AMimeType == mimeType_ ? data_ : QByteArray();
    }
    bool HasFormat(const QString& AMimeType) const override
    {
        // Before the first SetData the stored type is empty, and an empty AMimeType would
        // otherwise match it.
        return !mimeType_.isEmpty() && AMimeType == mimeType_;
    }

private:
    QString mimeType_;
    QByteArray data_;
};

TProcessClipboard& ProcessClipboard()
{
    static TProcessClipboard clipboard;
    return clipboard;
}

// Not owned: it must be unregistered before it is destroyed.
IClipboardAccess* registered = nullptr;

}  // namespace

IClipboardAccess& ClipboardAccess()
{
    return registered ? *registered : ProcessClipboard();
}

void SetClipboardAccess(IClipboardAccess* AAccess)
{
    registered = AAccess;
}

}  // namespace tb
