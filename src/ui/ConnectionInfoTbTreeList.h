#pragma once
// TConnectionInfoTbTreeList: the tree list bound to its parent's connection
// information, so that a column's caption is the shop schema's caption of
// the field in its table (as TConnectionInfoTbGrid's columns).
// Thread: main thread.

#include "model/ConnectionInfoBase.h"
#include "platform/grid/TbTreeList.h"

namespace tb {

class TConnectionInfoTbTreeList : public TTbTreeList, public ICiGetter {
public:
    TConnectionInfoTbTreeList(QWidget* AParent, TTreeRowSource* ADataSource,
        const QString& AKeyField, const QString& AParentField);

    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }
    using TTbTreeList::CreateColumn;
    // The caption is the connection's caption of the field in the table
    // (the arguments in the order of TConnectionInfoTbGrid's); false (and
    // no current column) when the field name is blank.
    bool CreateColumn(TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName,
        const QString& ATableName, bool AReadOnly);

private:
    TConnectionInfoBase* Fci;
};

}  // namespace tb
