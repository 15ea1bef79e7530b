/*
 * Widens named grid columns to a minimum width and skips fields the view has no column for.
 */
#include "catalog/CatalogWindow.h"

#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"

namespace tb {

void WidenColumns(TTbGridDBTableView& AView, std::initializer_list<std::pair<QString, int>> AWidths)
{
    for (const auto& [field, width] : AWidths) {
        const int index = AView.GetColumnIndexByDbFieldName(field);
        // With 200 asked, 120 grows to 200 and 260 stays.
        if (index >= 0 && AView.Column(index)->width() < width)
            AView.SetColumnWidth(AView.Column(index), width);
    }
}

}  // namespace tb
