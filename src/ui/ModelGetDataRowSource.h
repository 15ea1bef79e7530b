#pragma once
// The rows of a read model as grid rows. The model's own dataset holds the
// page it loaded (or, when every row is shown, the first block of them);
// the rows past it are read block by block with the model's statement
// limited to that block, so a list of a million rows never loads them all.
// Thread: main thread.

#include "platform/grid/GridRowSource.h"

namespace tb {

class IStoreConnection;
class TSharedModelGetDataBase;

class TModelGetDataRowSource : public TGridRowSource {
public:
    // AStore: the store connection the model's statements run on.
    TModelGetDataRowSource(TSharedModelGetDataBase& AModel, IStoreConnection& AStore);

    // The list shows ARows rows: the model's loaded rows first, then rows
    // read past them (only when ARows exceeds what the model loaded).
    void SetRows(qsizetype ARows);
    // Statements run for rows past the model's loaded ones.
    int BlockStatements() const { return FBlockStatements; }

    qsizetype gridRowCount() override { return FRows; }
    TGridRows gridFetch(qsizetype first, qsizetype count) override;

private:
    TSharedModelGetDataBase& FModel;
    IStoreConnection& FStore;
    TDataSetRowSource FLoaded;
    qsizetype FRows = 0;
    int FBlockStatements = 0;
};

}  // namespace tb
