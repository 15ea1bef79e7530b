#include "importexport/products/DesktopClipboard.h"

#include "importexport/ClipboardAccess.h"
#include "importexport/products/ProductCopyPaste.h"
#include "model/ConnectionInfoBase.h"
#include "products/ProductPages.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tb {

namespace {

class TDesktopClipboard : public IClipboardAccess {
public:
    void SetData(const QString& AMimeType, const QByteArray& AData) override
    {
        auto* data = new QMimeData;
        data->setData(AMimeType, AData);
        QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
    }
    QByteArray Data(const QString& AMimeType) const override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(AMimeType) : QByteArray();
    }
    bool HasFormat(const QString& AMimeType) const override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(AMimeType);
    }
};

}  // namespace

void RegisterDesktopClipboard()
{
    static TDesktopClipboard clipboard;
    SetClipboardAccess(&clipboard);
}

void RegisterProductClipboardCommands()
{
    TProductClipboardCommands commands;
    commands.Copy = [](const TIntList& AIds) {
        if (AIds.isEmpty())
            return false;
        TModelCopyDataProduct copy(GetConnectionInfo(nullptr));
        copy.CopyEntitiesToClipBoard(AIds);
        return true;
    };
    commands.CanPaste = [] { return ClipboardAccess().HasFormat(ProductsClipboardMimeType()); };
    commands.Paste = [](const TIntList& ACategoryIds) {
        TModelPasteDataProduct paste(GetConnectionInfo(nullptr));
        paste.SetLinkedIdList(ACategoryIds);
        paste.PasteEntitiesFromClipBoard();
        return paste.PastedIds();
    };
    SetProductClipboardCommands(std::move(commands));
}

}  // namespace tb
