#pragma once
// The rows of the rights grid: a caption and one right ("Enable") or a view
// right and the modify right that depends on it ("View", "Modify"). The
// manager builds them on first use, only for the rights it uses.
// Main thread.

#include <QtCore/QString>

#include <map>
#include <memory>
#include <vector>

namespace tb {

class TAccessRow;
class TCustomUserAccessManager;

class TAccessRight {
public:
    TAccessRight(int AID, QString ACaption, TAccessRow* ARow, int AGridColumnIndex);

    int ID() const { return FID; }
    const QString& Caption() const { return FCaption; }
    const QString& CaptionConstant() const { return FCaption; }
    TAccessRow* AccessRow() const { return FAccessRow; }
    // 2 for the first right of its row, 3 for the second.
    int GridColumnIndex() const { return FGridColumnIndex; }
    bool IsAdminRight() const { return FID == 0; }
    bool HasSubRights() const { return !FSubList.empty(); }
    bool HasParentRights() const { return !FParentList.empty(); }
    // By right number.
    const std::map<int, TAccessRight*>& SubList() const { return FSubList; }
    const std::map<int, TAccessRight*>& ParentList() const { return FParentList; }

private:
    friend class TAccessRow;
    int FID;
    QString FCaption;
    TAccessRow* FAccessRow;
    int FGridColumnIndex;
    std::map<int, TAccessRight*> FSubList;
    std::map<int, TAccessRight*> FParentList;
};

class TAccessRow {
public:
    TAccessRow(TCustomUserAccessManager* AManager, QString ACaption);

    int ID() const { return FID; }
    const QString& Caption() const { return fCaption; }
    int ItemCount() const { return int(FListIndex.size()); }
    // Null outside 0 to ItemCount() - 1.
    TAccessRight* Items(int AIndex) const;
    // Adds the right when the manager uses it and no row has it yet; it
    // depends on AParentID when that right exists. Null when not added.
    TAccessRight* AddRight(int ARightID, const QString& ARightCaption, int AParentID = -1);

private:
    friend class TAccessRowList;
    int FID = -1;
    TCustomUserAccessManager* fManager;
    QString fCaption;
    std::vector<std::unique_ptr<TAccessRight>> FListIndex;
    std::map<int, TAccessRight*> fListID;
};

class TAccessRowList {
public:
    // Sets the row's ID to the current count and appends it.
    TAccessRow* Add(std::unique_ptr<TAccessRow> ARow);
    int Count() const { return int(FList.size()); }
    TAccessRow* Items(int AIndex) const;
    // The rows sorted by caption (ordinal, case-sensitive); not owned.
    std::vector<TAccessRow*> RetAlphaSortedRows() const;

private:
    std::vector<std::unique_ptr<TAccessRow>> FList;
};

}  // namespace tb
