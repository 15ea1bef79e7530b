#include "catalog/OldWindows.h"

#include "app/MainCommands.h"
#include "app/ScreenshotTour.h"
#include "catalog/OldCustomers.h"
#include "catalog/OldManufacturers.h"
#include "catalog/OldOptions.h"
#include "model/BaseModel.h"
#include "platform/grid/GridView.h"

namespace tb {

namespace {

// Focuses the first row of a controller's list; its editor follows.
void FocusFirstRow(TControllerBaseEntityOld* AController)
{
    TTbGridDBTableView* view = AController ? AController->Info().GridView : nullptr;
    if (!view || view->gridModel().rowCount() == 0)
        return;
    view->SetFocusedRow(0);
    view->SelectFocusedRow();
}

}  // namespace

void RegisterOlderWindows()
{
    RegisterMainCommand(QStringLiteral("acOption"), [] { ShowOptionsOld(); });
    RegisterMainCommand(QStringLiteral("acCustomer"), [] { ShowCustomersOld(); });
    RegisterMainCommand(QStringLiteral("acManufacturerOld"), [] { ShowManufacturersOld(); });
    AddScreenshotStep(QStringLiteral("older-options"), [](TfmMain&) -> QWidget* {
        if (TfmOptions* window = ShowOptionsOld()) {
            FocusFirstRow(window->Options());
            FocusFirstRow(window->Values());
        }
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("older-customers"), [](TfmMain&) -> QWidget* {
        if (TfmCustomers* window = ShowCustomersOld()) {
            FocusFirstRow(window->CustomerGroups());
            FocusFirstRow(window->Customers());
        }
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("older-manufacturers"), [](TfmMain&) -> QWidget* {
        if (TfmManufacturersOld* window = ShowManufacturersOld())
            FocusFirstRow(window->Controller());
        return nullptr;
    });
}

}  // namespace tb
