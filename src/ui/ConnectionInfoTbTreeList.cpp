/*
 * Creates tree list columns whose captions come from the connection information that is looked up
 * through the parent widget when the list is built.
 */
#include "ui/ConnectionInfoTbTreeList.h"

namespace tb {

TConnectionInfoTbTreeList::TConnectionInfoTbTreeList(QWidget* AParent, TTreeRowSource* ADataSource,
    const QString& AKeyField, const QString& AParentField)
    : TTbTreeList(AParent, ADataSource, AKeyField, AParentField), Fci(GetConnectionInfo(AParent))
{
}

bool TConnectionInfoTbTreeList::CreateColumn(TEditPropertiesClass AEditPropertiesClass,
    const QString& AFieldName, const QString& ATableName, bool AReadOnly)
{
    // Without connection information the bare field name is the caption.
    const QString caption = Fci ? Fci->FieldCaption(AFieldName, ATableName) : AFieldName;
    return TTbTreeList::CreateColumn(AEditPropertiesClass, AFieldName, AReadOnly, caption);
}

}  // namespace tb
