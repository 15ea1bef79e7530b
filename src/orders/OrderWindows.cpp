#include "orders/OrderWindows.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "orders/OrderWithOutBridgeDialog.h"
#include "shopmodel/ShippingPayment.h"

#include <QtWidgets/QApplication>

namespace tb {

void RegisterOrderDialogs()
{
    SetNoBridgeWizardOffer([] {
        QWidget* owner = QApplication::activeModalWidget();
        return TfmOrderWithOutBridgeDialog::ShowWarningMessage(
            owner ? owner : QApplication::activeWindow());
    });
}

void RegisterOrderWindows(TUiServices& /*AUi*/)
{
    RegisterOrderDialogs();
    AddScreenshotStep(QStringLiteral("order-no-bridge"), [](TfmMain& AMain) -> QWidget* {
        auto* dialog = new TfmOrderWithOutBridgeDialog(&AMain);
        dialog->move(AMain.geometry().center() - dialog->rect().center());
        FreeAfterScreenshot(dialog);
        dialog->show();
        return dialog;
    });
}

}  // namespace tb
