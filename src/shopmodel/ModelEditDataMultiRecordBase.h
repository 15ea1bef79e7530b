#pragma once
// The edit models of child tables of many rows:
//
// - TSharedModelEditDataMultiRecordBase: a child table of many rows (a
//   product's specials, options, images); rows are added and deleted locally
//   and become insert and delete items. New rows carry provisional ids
//   (negative, never a real row's) while editing; at every post each one is
//   mapped, per edited parent record, to a final id counted up from the
//   table's next id read from the server right then, so a writer that added
//   rows meanwhile cannot make the post fail on a duplicate key.
// - TOCModelEditDataMultiRecordBase: its shop form (ci()).
// The shop's other edit-model bases are in shopmodel/OCModelEditDataBase.h.
//
// Thread: main thread.

#include "model/SharedModelEditDataBase.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

class TOCConnectionInfo;

class TSharedModelEditDataMultiRecordBase : public TSharedModelEditDataBase {
public:
    // A new row with the next provisional id; its id.
    int InsertRecord();
    // A new row with that id (the caller vouches for it).
    void InsertRecord(int AId);
    // Deletes the current row (nothing when there is none).
    virtual void DeleteRecord();
    // Deletes every loaded row whose id is in the list.
    void DeleteRecords(const QList<int>& AIds);
    // The final id of a new row for one parent record, taken at the post.
    int GetMappedId(int ARowId, int AParentId);
    bool InsertPerformed() const { return FInsertPreformed; }

protected:
    using TSharedModelEditDataBase::TSharedModelEditDataBase;

    void BeforeCollectChanges() override;
    void LoadIdle() override;
    void PrepareEditRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    void CreateChildModels() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    int GetIdForInsert() override;
    void ResetEditing(bool ACancel) override;

    // The fields that identify a row in a delete; the first is the id field.
    QStringList& IdFieldList() { return FIdFieldList; }

private:
    QHash<QString, int> FIdMap;
    QStringList FIdFieldList;
    int FMaxId = -1;
    int FProvisionalId = 0;
    bool FInsertPreformed = false;
};

class TOCModelEditDataMultiRecordBase : public TSharedModelEditDataMultiRecordBase {
public:
    TOCConnectionInfo& ci() const;

protected:
    using TSharedModelEditDataMultiRecordBase::TSharedModelEditDataMultiRecordBase;
};

// The filters linked to an entity: rows of a link table keyed by the
// entity's id and the filter id (GetIdFieldName), read with the filter's and
// its group's names in the current language, each posted by both keys.
class TOCModelEditDataFilterLinkBase : public TOCModelEditDataMultiRecordBase {
protected:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;
    // The link table's column of the entity's id.
    virtual QString GetOwnerFieldName() const = 0;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    int GetIdForInsert() override { return -1; }
};

// Makes AChange (of ASender) the item that writes one filter link row of
// ATable (category_filter, product_filter) of that kind, keyed by both its
// columns: the linked entity's and the filter's. Every model that posts
// link rows (the editors' filter tabs, the filter-group editor) makes them
// here, so the row and its key conditions are written one way.
void InitFilterLinkChange(TDataChangeOperator& AChange, TChangeSender ASender, TUpdateKind AKind,
    const QString& ATable, const QString& AOwnerField, const QVariant& AOwner,
    const QString& AFilterField, const QVariant& AFilter);

// Runs AStep on every row of the dataset, last row first (so AStep may
// delete the row it stands on), with the controls disabled; the position is
// kept (clamped) and the controls enabled again also after an exception.
void ForEachRowFromLast(TDataSet& AData, const std::function<void()>& AStep);

}  // namespace tb
