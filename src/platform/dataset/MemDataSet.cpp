/*
 * Keeps a list of field declarations and opens a table without rows over it, so that records come
 * in through appendRecord(). The list changes only while the table is closed, and emptyTable()
 * leaves it alone.
 */
#include "platform/dataset/MemDataSet.h"

#include "platform/ScopeGuard.h"

namespace tb {

TMemDataSet::TMemDataSet(QList<TDataFieldDef> fields) : defs_(std::move(fields))
{
    open();
}

void TMemDataSet::addFieldDef(TDataFieldDef def)
{
    if (isOpen())
        throw TDataSetError(QStringLiteral("Cannot add a field to an open table"));
    defs_.append(std::move(def));
}

void TMemDataSet::clearFieldDefs()
{
    if (isOpen())
        throw TDataSetError(QStringLiteral("Cannot remove the fields of an open table"));
    defs_.clear();
}

void TMemDataSet::open()
{
    TDataSet::open(std::make_shared<TEmptyRows>(static_cast<int>(defs_.size())), defs_);
}

void TMemDataSet::emptyTable()
{
    if (isOpen())
        replaceRows(std::make_shared<TEmptyRows>(dataFieldCount()));
}

void TMemDataSet::appendRecord(const QVariantList& values)
{
    append();
    TScopeFail cancelAfterError([this] { cancel(); });
    // Stops at the shorter list: two values for three fields leave the third unset.
    for (int c = 0; c < values.size() && c < dataFieldCount(); ++c)
        field(c).setValue(values[c]);
    post();
}

}  // namespace tb
