#pragma once
// The journal of row changes an edit-model tree makes before they are
// written: change items (one row of one table, found by its key conditions,
// with a kind, the changed columns and flags), an operator that builds and
// reads one item, and the manager that keeps the pending items by key and
// merges several edits of one row into one item.
//
// Threads: main thread only; nothing here is locked. Worker threads get SQL
// text, never items.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace tb {

enum class TUpdateKind { ukModify = 0, ukInsert = 1, ukDelete = 2 };

// Flag numbers of TDataChangeFlags (a set held in one byte).
enum TDataChangeFlag : int {
    // Written as an INSERT with an ON DUPLICATE KEY UPDATE section.
    dcfOnKeyDublicateUpdate = 0,
    // The row existed before: it is deleted first, then the item is written.
    dcfDeleted = 1,
    // Never stored: committing it removes the pending item of its key.
    dcfClear = 2,
    // Writes nothing: the script first makes sure that no row of the item's
    // table that meets its key conditions holds the new value of its one
    // change, and fails before any write when one does (server error 1242,
    // IsUniqueGuardFailure). A value two sessions could both take is thus
    // checked by the server in the same script as the write.
    dcfUniqueGuard = 3,
};
using TDataChangeFlags = quint8;

// The object that recorded a change (an edit model); not owned, only compared.
using TChangeSender = const void*;

// One key condition of a row. Condition is a template with ":[IDFIELD]" and
// ":[IDVALUE]", such as ":[IDFIELD] = ':[IDVALUE]'" for one id or
// ":[IDFIELD] IN (:[IDVALUE])" for a comma list of ids.
struct TDataChangeID {
    QString Field;
    QVariant Value;
    QString Condition;
    static TDataChangeID Create(
        const QString& AField, const QVariant& AValue, const QString& ACondition)
    {
        return {AField, AValue, ACondition};
    }
};

struct TFieldChange {
    QString Field;
    QVariant OldValue;
    QVariant NewValue;
    static TFieldChange Create(
        const QString& AField, const QVariant& AOldValue, const QVariant& ANewValue)
    {
        return {AField, AOldValue, ANewValue};
    }
};

// One row change. Table is the shop table's name without the table prefix.
struct TDataChangeItem {
    TUpdateKind Kind = TUpdateKind::ukModify;
    QString Table;
    QList<TDataChangeID> IDs;
    QList<TFieldChange> Changes;
    TDataChangeFlags Flags = 0;
    TChangeSender Sender = nullptr;
};

// Append a record and return its index.
qsizetype AddDataChangeID(QList<TDataChangeID>& AIDs, const TDataChangeID& AID);
qsizetype AddFieldChange(QList<TFieldChange>& AChanges, const TFieldChange& AChange);

// Values compared "as text": both null, or both not null with the same text.
// (A null and an empty text differ: setting a column from NULL to '' is a
// change.)
bool SameValueText(const QVariant& A, const QVariant& B);
// The text of a value in item keys and comparisons; empty for null.
QString ValueText(const QVariant& AValue);

class TChangesManager;

class TDataChangeOperator {
public:
    // AChangesManager (may be null) receives Commit.
    explicit TDataChangeOperator(TChangesManager* AChangesManager = nullptr);

    TDataChangeItem Item;

    TChangesManager* ChangesManager() const { return FChangesManager; }

    // An empty item (ukModify, no table, ids, changes or flags) of ASender.
    void New(TChangeSender ASender = nullptr);
    void SetKind(TUpdateKind AKind) { Item.Kind = AKind; }
    void SetTable(const QString& ATable) { Item.Table = ATable; }
    bool KindIs(TUpdateKind AKind) const { return Item.Kind == AKind; }
    bool TableIs(const QString& ATable) const { return Item.Table == ATable; }
    // Flag numbers above 7 (or below 0) are ignored / answer false.
    void AddFlag(int AFlag);
    bool HasFlag(int AFlag) const;

    void AddID(const QString& AField, const QVariant& AValue, const QString& ACondition);
    bool FindID(const QString& AField);
    bool IdFits(const QString& AField, const QVariant& AValue) const;
    TDataChangeID* CurrentID() const;

    // A field already changed keeps its first old value and takes the new
    // value; another field is appended.
    void AddChange(const QString& AField, const QVariant& AOldValue, const QVariant& ANewValue);
    void AddChange(const TFieldChange& AFieldChange);
    void AddChangesFrom(const TDataChangeItem& AItem);
    // Inserts only: every key condition becomes a change (old Null, new its value).
    void AddIDsToChanges();
    // Drops every change whose old and new values are the same (SameValueText).
    void ValidateChanges();
    bool CurrentValueChanged() const;
    bool FindChange(const QString& AField);
    bool FindFirstChange();
    TFieldChange* CurrentChange() const;
    void ClearChanges();
    void ClearIDs();
    bool HasChanges() const { return !Item.Changes.isEmpty(); }

    // Key conditions, a table name that is not blank, and a change unless the
    // kind is not ukModify or the row is flagged dcfDeleted.
    bool IsValid() const;
    // "|Table:<table>|IDs:[" + "|Field:<f>;Value:<text>|" per condition + "]".
    QString Key() const;
    static QString KeyOf(const TDataChangeItem& AItem);

    void Commit();

    // A copy of AItem in which key values reading as AOldIDValue read
    // ANewIDValue (one item per edited id from a ":[CURRENTID]" item).
    void CopyFrom(
        const TDataChangeItem& AItem, const QVariant& AOldIDValue, const QVariant& ANewIDValue);
    void CopyFrom(const TDataChangeOperator& AOperator, const QVariant& AOldIDValue,
        const QVariant& ANewIDValue);

private:
    TChangesManager* FChangesManager;
    qsizetype FCurrentChange = -1;
    qsizetype FCurrentID = -1;
};

class TChangesManager {
public:
    TChangesManager();
    ~TChangesManager();
    TChangesManager(const TChangesManager&) = delete;
    TChangesManager& operator=(const TChangesManager&) = delete;

    // Pending items by key; callers enumerate them and may remove by key.
    using TChanges = std::map<QString, TDataChangeItem>;
    const TChanges& Changes() const { return FChanges; }
    bool RemoveChange(const QString& AKey) { return FChanges.erase(AKey) > 0; }

    // The public operator: callers fill and commit it; finds load it.
    TDataChangeOperator& dco() { return *FOuterDCO; }

    void Clear() { FChanges.clear(); }
    // Commits a copy of the public operator's item / of AChangeItem.
    void Commit();
    void Commit(const TDataChangeItem& AChangeItem);

    bool FindByKey(const QString& AKey);
    int FindByTable(const QString& ATableName);
    bool Next();

    // One operator per object (child model, grid), owned by the manager.
    TDataChangeOperator& GetHelperDco(const void* AKey);

    void StopMonitoring() { ++FStopMonitoring; }
    void ResumeMonitoring()
    {
        if (FStopMonitoring > 0)
            --FStopMonitoring;
    }
    bool IsActive() const { return FStopMonitoring < 1; }
    bool IsStopped() const { return FStopMonitoring > 0; }
    bool ChangesDetected() const { return !FChanges.empty(); }

    // From Hold to TakeHeld, each commit is also kept as it came, so that
    // what was recorded while the pending changes were being written can be
    // recorded again once those are cleared.
    void Hold()
    {
        FHeld.clear();
        FHolding = true;
    }
    QList<TDataChangeItem> TakeHeld()
    {
        FHolding = false;
        return std::exchange(FHeld, {});
    }

private:
    void CommitItem(const TDataChangeItem& AItem);
    // AKey: the operator's key (its table and ids, which neither changes).
    void StoreItem(TDataChangeOperator& AOperator, const QString& AKey);
    void MergeWithExisting(TChanges::iterator APending);
    void LoadFound(qsizetype AIndex);
    // The key of AItem (TDataChangeOperator::KeyOf): a row's columns are
    // committed one after another, and the key of the last commit serves
    // while the table and the ids are the same.
    const QString& CommitKey(const TDataChangeItem& AItem);

    TChanges FChanges;
    QString FLastKey;
    QString FLastKeyTable;
    QList<TDataChangeID> FLastKeyIDs;
    int FStopMonitoring = 0;
    std::unique_ptr<TDataChangeOperator> FInnerDCO;
    std::unique_ptr<TDataChangeOperator> FCommitDCO;
    std::unique_ptr<TDataChangeOperator> FOuterDCO;
    std::unordered_map<const void*, std::unique_ptr<TDataChangeOperator>> FHelperDCOMap;
    QList<TDataChangeItem> FLastFindResult;
    qsizetype FLastFindIndex = -1;
    bool FHolding = false;
    QList<TDataChangeItem> FHeld;
};

}  // namespace tb
