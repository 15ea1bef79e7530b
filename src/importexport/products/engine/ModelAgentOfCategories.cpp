#include "importexport/products/engine/ModelAgentOfCategories.h"

#include "db/TbConnection.h"

namespace tb {

TCategoryPath::TCategoryPath(TTbConnection& AConnection) : FConnection(AConnection) { }
void TCategoryPath::Reload() { }
void TCategoryPath::SetCategory(int ACategoryID, int AParentID)
{
    FMap.insert(ACategoryID, AParentID);
}
void TCategoryPath::RemoveCategory(int ACategoryID)
{
    FMap.remove(ACategoryID);
}
QList<int> TCategoryPath::GetPath(int) const
{
    return {};
}
QString TCategoryPath::GetSQL(int) const
{
    return {};
}

TModelAgentOfCategories::TModelAgentOfCategories(TTbConnection& AConnection, int AStoreVersion,
    TCategoryIDMethod ACategoryIDMethod, const QString& ASeparator, bool ACreateCategories)
    : FConnection(AConnection), FStoreVersion(AStoreVersion),
      FCategoryIDMethod(ACategoryIDMethod), FSeparator(ASeparator),
      FCreateIfNotFound(ACreateCategories)
{
}
TModelAgentOfCategories::~TModelAgentOfCategories() = default;
QList<int> TModelAgentOfCategories::GetCategoryID(int, const QString&)
{
    return {-1};
}
QList<int> TModelAgentOfCategories::GetMasterCategoryId(int, const QString&, const QString&, int)
{
    return {-1};
}
void TModelAgentOfCategories::BeginRow(int ARow)
{
    FRow = ARow;
}
void TModelAgentOfCategories::DropRowEntries(int) { }
QStringList TModelAgentOfCategories::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

}  // namespace tb
