/*
 * Registers three commands that open the older entity windows, and a screenshot step for each
 * window. A step opens its window, focuses the first row of its lists so that the editors have a
 * record to show, and returns null instead of a widget. The lambdas hold AUi by reference, so it
 * has to outlive them.
 */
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
    // The controller can be null when its window failed to build it, and an empty grid has no row
    // 0 to focus.
    TTbGridDBTableView* view = AController ? AController->Info().GridView : nullptr;
    if (!view || view->gridModel().rowCount() == 0)
        return;
    view->SetFocusedRow(0);
    view->SelectFocusedRow();
}

}  // namespace

void RegisterOlderWindows(TUiServices& AUi)
{
    AUi.Commands().RegisterMainCommand(QStringLiteral("acOption"), [&AUi] { ShowOptionsOld(AUi); });
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acCustomer"), [&AUi] { ShowCustomersOld(AUi); });
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acManufacturerOld"), [&AUi] { ShowManufacturersOld(AUi); });
    AddScreenshotStep(QStringLiteral("older-options"), [&AUi](TfmMain&) -> QWidget* {
        if (TfmOptions* window = ShowOptionsOld(AUi)) {
            // Options go first, because the values listed depend on the current option.
            FocusFirstRow(window->Options());
            FocusFirstRow(window->Values());
        }
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("older-customers"), [&AUi](TfmMain&) -> QWidget* {
        if (TfmCustomers* window = ShowCustomersOld(AUi)) {
            FocusFirstRow(window->CustomerGroups());
            FocusFirstRow(window->Customers());
        }
        return nullptr;
    });
    AddScreenshotStep(QStringLiteral("older-manufacturers"), [&AUi](TfmMain&) -> QWidget* {
        if (TfmManufacturersOld* window = ShowManufacturersOld(AUi))
            FocusFirstRow(window->Controller());
        return nullptr;
    });
}

}  // namespace tb
