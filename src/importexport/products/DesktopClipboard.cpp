/*
 * Connects the copy and paste engine to the system clipboard and registers the product models with
 * the copy and paste service. The registrations only store factories; a model is made later, when
 * a copy, a paste or the question whether pasting is possible needs one. A screenshot step that
 * opens the product copy options is added as well.
 */
#include "importexport/products/DesktopClipboard.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "foundation/IdList.h"
#include "importexport/ClipboardAccess.h"
#include "importexport/products/Copier.h"
#include "importexport/products/CopyPasteService.h"
#include "importexport/products/ProductCopyPaste.h"
#include "model/ConnectionInfoBase.h"
#include "products/Products.h"
#include "ui/SharedDisplayerBase.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tb {

namespace {

class TDesktopClipboard : public IClipboardAccess {
public:
    void SetData(const QString& AMimeType, const QByteArray& AData) override
    {
        // The new object carries this one format and replaces the whole clipboard content, so two
        // calls with different formats do not add up.
        auto* data = new QMimeData;
        data->setData(AMimeType, AData);
        QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
    }
    QByteArray Data(const QString& AMimeType) const override
    {
        // No clipboard data at all gives the same empty result as a format that is not there;
        // HasFormat tells a missing format from empty data.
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
    // Static because only its address is passed on, and the object must still exist at each later
    // clipboard access.
    static TDesktopClipboard clipboard;
    SetClipboardAccess(&clipboard);
}

void RegisterProductClipboardCommands()
{
    TCopyPasteService& service = TCopyPasteService::Instance();
    service.RegisterCopyModelClass(QStringLiteral("TModelCopyDataProduct"),
        [](QObject* AOwner) { return std::make_unique<TModelCopyDataProduct>(AOwner); });
    service.RegisterPasteModelClass(QStringLiteral("TModelPasteDataProduct"),
        [](QObject* AOwner, TSharedDisplayerBase* ADisplayer) {
            // The displayer is null when only the format is asked about, and its linked list may
            // be null too; the model then gets no categories from here. The ids are read when the
            // model is made, so they match the choice at that moment.
            auto paste = std::make_unique<TModelPasteDataProduct>(AOwner);
            // New products land in the categories chosen in the tree too.
            if (TIdList* categories = ADisplayer ? ADisplayer->LinkedIdList() : nullptr)
                paste->SetLinkedIdList(categories->Ids());
            return paste;
        });
    RegisterCopyPasteService();
    // The copy options as the product window's Copy shows them.
    AddScreenshotStep(QStringLiteral("copy-options"), [](TfmMain& AMain) -> QWidget* {
        ShowProducts(AMain.Ui());
        // The dialog needs a reference to the model in its constructor, so the model is made first
        // and becomes the dialog's child afterwards. It then lives as long as the dialog and is
        // deleted with it on closing.
        auto* model = new TModelCopyDataProduct(FindConnectionInfo(&AMain));
        auto* dialog = new TOptionsDialog(&AMain, *model);
        model->setParent(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Does not wait for the user as a modal run would, so the open dialog can be returned to
        // the step's caller.
        dialog->show();
        return dialog;
    });
}

void RegisterImportExportProductCommands()
{
    RegisterDesktopClipboard();
    RegisterProductClipboardCommands();
}

}  // namespace tb
