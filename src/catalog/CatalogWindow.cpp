#include "catalog/CatalogWindow.h"

#include "app/MainWindow.h"
#include "app/TbCore.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace tb {

bool BringCatalogWindowForward(TfmChildBase* AOpen)
{
    if (AOpen == nullptr)
        return false;
    if (QMdiSubWindow* sub = AOpen->SubWindow())
        sub->mdiArea()->setActiveSubWindow(sub);
    AOpen->show();
    return true;
}

void ShowCatalogWindow(TfmChildBase* AWindow)
{
    auto* main = TbCore() ? qobject_cast<TfmMain*>(TbCore()->MainForm()) : nullptr;
    AWindow->setAttribute(Qt::WA_DeleteOnClose);
    if (main && main->MdiArea()) {
        QMdiSubWindow* sub = main->MdiArea()->addSubWindow(AWindow);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
    } else {
        AWindow->show();
    }
}

void WidenColumns(TTbGridDBTableView& AView, std::initializer_list<std::pair<QString, int>> AWidths)
{
    for (const auto& [field, width] : AWidths) {
        const int index = AView.GetColumnIndexByDbFieldName(field);
        if (index >= 0 && AView.Column(index)->width() < width)
            AView.SetColumnWidth(AView.Column(index), width);
    }
}

}  // namespace tb
