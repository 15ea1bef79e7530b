/*
 * Builds the rows of the rights grid and links dependent rights to each other. A row owns its
 * rights and the list owns its rows; the manager's map and the sub and parent lists hold plain
 * pointers into them, so the rows must outlive every use of those.
 */
#include "access/AccessRows.h"

#include "access/UserAccessManager.h"

#include <algorithm>

namespace tb {

TAccessRight::TAccessRight(int AID, QString ACaption, TAccessRow* ARow, int AGridColumnIndex)
    : FID(AID), FCaption(std::move(ACaption)), FAccessRow(ARow), FGridColumnIndex(AGridColumnIndex)
{
}

TAccessRow::TAccessRow(TCustomUserAccessManager* AManager, QString ACaption)
    : fManager(AManager), fCaption(std::move(ACaption))
{
}

TAccessRight* TAccessRow::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ItemCount())
        return nullptr;
    return FListIndex[size_t(AIndex)].get();
}

TAccessRight* TAccessRow::AddRight(int ARightID, const QString& ARightCaption, int AParentID)
{
    if (!fManager->GetRightIsUsed(ARightID))
        return nullptr;
    // This map spans all rows of the manager, so a right number can appear in one row only.
    auto& all = fManager->fRightItemList;
    if (all.count(ARightID))
        return nullptr;
    // ItemCount() is read before the right is appended: the first gets column 2, the second column
    // 3.
    auto right = std::make_unique<TAccessRight>(ARightID, ARightCaption, this, 2 + ItemCount());
    TAccessRight* added = right.get();
    FListIndex.push_back(std::move(right));
    fListID[ARightID] = added;
    all[ARightID] = added;
    if (AParentID >= 0) {
        const auto parent = all.find(AParentID);
        // The parent must have been added earlier; otherwise the right is still added, but without
        // a link.
        if (parent != all.end()) {
            parent->second->FSubList[ARightID] = added;
            added->FParentList[AParentID] = parent->second;
        }
    }
    return added;
}

TAccessRow* TAccessRowList::Add(std::unique_ptr<TAccessRow> ARow)
{
    // Taken before the append, so the ID equals the row's index in Items().
    ARow->FID = Count();
    FList.push_back(std::move(ARow));
    return FList.back().get();
}

TAccessRow* TAccessRowList::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FList[size_t(AIndex)].get();
}

std::vector<TAccessRow*> TAccessRowList::RetAlphaSortedRows() const
{
    std::vector<TAccessRow*> rows;
    for (const auto& row : FList)
        rows.push_back(row.get());
    std::stable_sort(rows.begin(), rows.end(), [](const TAccessRow* A, const TAccessRow* B) {
        return QString::compare(A->Caption(), B->Caption(), Qt::CaseSensitive) < 0;
    });
    return rows;
}

}  // namespace tb
