/*
 * A grid that captions its columns from the connection found through its owner.
 */
#include "ui/ConnectionInfoTbGrid.h"

namespace tb {

TConnectionInfoTbGrid::TConnectionInfoTbGrid(
    QObject* AOwner, QWidget* AParent, TGridRowSource* ADataSource, const QString& AName)
    : TTbGrid(AOwner, AParent, ADataSource, AName), Fci(FindConnectionInfo(AOwner))
{
}

TTbGridColumn* TConnectionInfoTbGrid::CreateColumn(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, bool AReadOnly)
{
    // Without a connection the field name itself serves as the caption; the table name is used
    // only for the caption lookup.
    const QString caption = Fci ? Fci->FieldCaption(AFieldName, ATableName) : AFieldName;
    return TTbGrid::CreateColumn(AEditPropertiesClass, AFieldName, AReadOnly, caption);
}

}  // namespace tb
