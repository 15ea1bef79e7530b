#pragma once
// TConnectionInfoTbGrid: the grid bound to its owner's connection
// information, so that a column's caption is the shop schema's caption of
// the field in its table.
// Thread: main thread.

#include "model/ConnectionInfoBase.h"
#include "platform/grid/TbGrid.h"

namespace tb {

class TConnectionInfoTbGrid : public TTbGrid, public ICiGetter {
public:
    TConnectionInfoTbGrid(
        QObject* AOwner, QWidget* AParent, TGridRowSource* ADataSource, const QString& AName);

    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }
    using TTbGrid::CreateColumn;
    // The caption is the connection's caption of the field in the table.
    TTbGridColumn* CreateColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, bool AReadOnly);

private:
    TConnectionInfoBase* Fci;
};

}  // namespace tb
