/*
 * Gathers row changes in memory, one pending item per table and ID values. An operator builds an
 * item and commits it; the manager checks it, makes its key, and either stores it or merges it
 * with the pending item by a rule table. Finding works on copies: a found item is loaded into the
 * outer operator, and edits to it reach the pending changes only through another commit. The inner
 * and commit operators are working space that each commit overwrites.
 */
#include "model/ChangesManager.h"

#include <algorithm>

namespace tb {

qsizetype AddDataChangeID(QList<TDataChangeID>& AIDs, const TDataChangeID& AID)
{
    AIDs.append(AID);
    return AIDs.size() - 1;
}

qsizetype AddFieldChange(QList<TFieldChange>& AChanges, const TFieldChange& AChange)
{
    AChanges.append(AChange);
    return AChanges.size() - 1;
}

QString ValueText(const QVariant& AValue)
{
    // Null and empty give the same text here, so they are equal in a key or an ID comparison,
    // unlike in SameValueText.
    return AValue.isNull() ? QString() : AValue.toString();
}

bool SameValueText(const QVariant& A, const QVariant& B)
{
    // Null equals only null, so a change from null to an empty string counts as a change.
    // Otherwise the text decides: the number 5 and the string "5" are the same.
    if (A.isNull() || B.isNull())
        return A.isNull() && B.isNull();
    return A.toString() == B.toString();
}

// ---- TDataChangeOperator ----

TDataChangeOperator::TDataChangeOperator(TChangesManager* AChangesManager)
    : FChangesManager(AChangesManager)
{
}

void TDataChangeOperator::New(TChangeSender ASender)
{
    // The cursors index into the lists of Item, so they are reset whenever a new item is set up
    // here.
    Item = TDataChangeItem();
    Item.Sender = ASender;
    FCurrentChange = -1;
    FCurrentID = -1;
}

void TDataChangeOperator::AddFlag(int AFlag)
{
    // AFlag is a bit number, not a mask: 3 sets the bit of value 8. Numbers outside 0 to 7 are
    // ignored, and HasFlag answers false for them.
    if (AFlag >= 0 && AFlag <= 7)
        Item.Flags |= TDataChangeFlags(1u << AFlag);
}

bool TDataChangeOperator::HasFlag(int AFlag) const
{
    return AFlag >= 0 && AFlag <= 7 && (Item.Flags & (1u << AFlag)) != 0;
}

void TDataChangeOperator::AddID(
    const QString& AField, const QVariant& AValue, const QString& ACondition)
{
    AddDataChangeID(Item.IDs, TDataChangeID::Create(AField, AValue, ACondition));
}

bool TDataChangeOperator::FindID(const QString& AField)
{
    FCurrentID = -1;
    for (qsizetype i = 0; i < Item.IDs.size(); ++i)
        if (Item.IDs.at(i).Field == AField) {
            FCurrentID = i;
            return true;
        }
    return false;
}

bool TDataChangeOperator::IdFits(const QString& AField, const QVariant& AValue) const
{
    for (const TDataChangeID& id : Item.IDs)
        if (id.Field == AField)
            return ValueText(id.Value) == ValueText(AValue);
    return false;
}

TDataChangeID* TDataChangeOperator::CurrentID() const
{
    // The lists can shrink or be replaced through the public Item, so the cursor is checked
    // against the present size. The returned pointer holds only until the list changes.
    if (FCurrentID < 0 || FCurrentID >= Item.IDs.size())
        return nullptr;
    // Through the non-const index: the item may share its list with the
    // item it was copied from, and a write through the pointer must not
    // reach that one.
    auto& self = const_cast<TDataChangeOperator&>(*this);
    return &self.Item.IDs[FCurrentID];
}

void TDataChangeOperator::AddChange(
    const QString& AField, const QVariant& AOldValue, const QVariant& ANewValue)
{
    // A field has one change at most. Recording 1 to 2 and then 2 to 3 leaves 1 to 3, which is
    // what merging two commits relies on.
    for (TFieldChange& change : Item.Changes)
        if (change.Field == AField) {
            change.NewValue = ANewValue;  // the first old value stays
            return;
        }
    AddFieldChange(Item.Changes, TFieldChange::Create(AField, AOldValue, ANewValue));
}

void TDataChangeOperator::AddChange(const TFieldChange& AFieldChange)
{
    AddChange(AFieldChange.Field, AFieldChange.OldValue, AFieldChange.NewValue);
}

void TDataChangeOperator::AddChangesFrom(const TDataChangeItem& AItem)
{
    for (const TFieldChange& change : AItem.Changes)
        AddChange(change);
}

void TDataChangeOperator::AddIDsToChanges()
{
    // An insert has to write its ID columns as values too. Their old value is null, and a change
    // already recorded for such a field takes the ID's value as its new one.
    if (Item.Kind != TUpdateKind::ukInsert)
        return;
    for (const TDataChangeID& id : Item.IDs)
        AddChange(id.Field, QVariant(), id.Value);
}

void TDataChangeOperator::ValidateChanges()
{
    // Drops fields that ended where they began, such as 1 to 2 followed by 2 to 1. Removal shifts
    // the indexes, so the cursor is reset afterwards.
    Item.Changes.removeIf(
        [](const TFieldChange& c) { return SameValueText(c.OldValue, c.NewValue); });
    FCurrentChange = -1;
}

bool TDataChangeOperator::CurrentValueChanged() const
{
    const TFieldChange* change = CurrentChange();
    return change != nullptr && !SameValueText(change->NewValue, change->OldValue);
}

bool TDataChangeOperator::FindChange(const QString& AField)
{
    FCurrentChange = -1;
    for (qsizetype i = 0; i < Item.Changes.size(); ++i)
        if (Item.Changes.at(i).Field == AField) {
            FCurrentChange = i;
            return true;
        }
    return false;
}

bool TDataChangeOperator::FindFirstChange()
{
    FCurrentChange = Item.Changes.isEmpty() ? -1 : 0;
    return FCurrentChange == 0;
}

TFieldChange* TDataChangeOperator::CurrentChange() const
{
    if (FCurrentChange < 0 || FCurrentChange >= Item.Changes.size())
        return nullptr;
    auto& self = const_cast<TDataChangeOperator&>(*this);
    return &self.Item.Changes[FCurrentChange];
}

void TDataChangeOperator::ClearChanges()
{
    Item.Changes.clear();
    FCurrentChange = -1;
}

void TDataChangeOperator::ClearIDs()
{
    Item.IDs.clear();
    FCurrentID = -1;
}

bool TDataChangeOperator::IsValid() const
{
    // An insert or delete may stand without field changes, but a modify needs at least one unless
    // it carries dcfDeleted. An item without IDs or with a blank table name is never valid.
    return !Item.IDs.isEmpty() && !Item.Table.trimmed().isEmpty()
        && (HasChanges() || Item.Kind != TUpdateKind::ukModify || HasFlag(dcfDeleted));
}

QString TDataChangeOperator::KeyOf(const TDataChangeItem& AItem)
{
    // Made for every change recorded: appended in place.
    QString key;
    // Table t with the ID id = 5 gives "|Table:t|IDs:[|Field:id;Value:5|]". The order of the IDs
    // counts, so the same IDs added in another order make another key. Kind, flags and changes
    // take no part, which lets an insert and a delete of one row meet.
    key.reserve(16 + AItem.Table.size() + AItem.IDs.size() * 40);
    key += QLatin1String("|Table:");
    key += AItem.Table;
    key += QLatin1String("|IDs:[");
    for (const TDataChangeID& id : AItem.IDs) {
        key += QLatin1String("|Field:");
        key += id.Field;
        key += QLatin1String(";Value:");
        key += ValueText(id.Value);
        key += u'|';
    }
    key += u']';
    return key;
}

QString TDataChangeOperator::Key() const
{
    return KeyOf(Item);
}

void TDataChangeOperator::Commit()
{
    if (FChangesManager != nullptr)
        FChangesManager->Commit(Item);
}

void TDataChangeOperator::CopyFrom(
    const TDataChangeItem& AItem, const QVariant& AOldIDValue, const QVariant& ANewIDValue)
{
    // Works on a copy, since AItem may be this operator's own Item. Every ID whose text equals the
    // old value gets the new one; the field changes are taken over as they are.
    TDataChangeItem copy = AItem;
    const QString oldText = ValueText(AOldIDValue);
    for (TDataChangeID& id : copy.IDs)
        if (ValueText(id.Value) == oldText)
            id.Value = ANewIDValue;
    Item = std::move(copy);
    FCurrentChange = -1;
    FCurrentID = -1;
}

void TDataChangeOperator::CopyFrom(
    const TDataChangeOperator& AOperator, const QVariant& AOldIDValue, const QVariant& ANewIDValue)
{
    CopyFrom(AOperator.Item, AOldIDValue, ANewIDValue);
}

// ---- TChangesManager ----

namespace {

// What a commit does with the pending item of the same key.
enum class TMerge {
    Merged,  // the incoming changes join the pending item, which keeps the rest
    IncomingStored,  // the incoming item replaces the pending one
    IncomingStoredDeleted,  // the same, flagged dcfDeleted
    PendingKept,  // the pending item stays as it was
    NothingStored,  // both cancel out
};

// Rows: pending modify, insert, insert of a row that existed (dcfDeleted),
// delete. Columns: incoming modify, insert, delete.
constexpr TMerge kMergeRules[4][3] = {
    {TMerge::Merged, TMerge::IncomingStored, TMerge::IncomingStored},
    {TMerge::Merged, TMerge::Merged, TMerge::NothingStored},
    {TMerge::Merged, TMerge::Merged, TMerge::IncomingStored},
    // A modify of a row that is to be deleted does not bring it back: the
    // delete stays pending (dropping both would silently keep the row).
    {TMerge::PendingKept, TMerge::IncomingStoredDeleted, TMerge::IncomingStored},
};

int pendingRow(const TDataChangeOperator& APending)
{
    switch (APending.Item.Kind) {
    case TUpdateKind::ukModify:
        return 0;
    case TUpdateKind::ukInsert:
        // The flag marks an insert that followed a pending delete, so the row is there already.
        // Deleting it again must then store a delete, while a plain pending insert and a delete
        // cancel out.
        return APending.HasFlag(dcfDeleted) ? 2 : 1;
    case TUpdateKind::ukDelete:
        break;
    }
    return 3;
}

}  // namespace

TChangesManager::TChangesManager()
    : FInnerDCO(std::make_unique<TDataChangeOperator>(this)),
      FCommitDCO(std::make_unique<TDataChangeOperator>(this)),
      FOuterDCO(std::make_unique<TDataChangeOperator>(this))
{
}

TChangesManager::~TChangesManager() = default;

void TChangesManager::Commit()
{
    CommitItem(FOuterDCO->Item);
}

void TChangesManager::Commit(const TDataChangeItem& AChangeItem)
{
    CommitItem(AChangeItem);
}

void TChangesManager::CommitItem(const TDataChangeItem& AItem)
{
    FCommitDCO->Item = AItem;
    if (!FCommitDCO->IsValid())
        return;
    // While holding, each valid item is also kept as it came in, before validation drops fields or
    // a merge changes it.
    if (FHolding)
        FHeld.append(AItem);
    // The reference points at the cached key, so it holds only until the next CommitKey call.
    const QString& key = CommitKey(FCommitDCO->Item);
    const auto pending = FChanges.find(key);
    if (pending == FChanges.end())
        StoreItem(*FCommitDCO, key);
    else
        MergeWithExisting(pending);
}

// Successive commits often concern the same row, so the last key is reused while table and IDs
// match. The types must match as well: true and 1 compare equal as variants but give the texts
// "true" and "1".
const QString& TChangesManager::CommitKey(const TDataChangeItem& AItem)
{
    // Values of one type that compare equal give the same text.
    const auto sameId = [](const TDataChangeID& A, const TDataChangeID& B) {
        return A.Field == B.Field && A.Value.metaType() == B.Value.metaType() && A.Value == B.Value;
    };
    if (!FLastKey.isEmpty() && AItem.Table == FLastKeyTable
        && AItem.IDs.size() == FLastKeyIDs.size()
        && std::equal(AItem.IDs.cbegin(), AItem.IDs.cend(), FLastKeyIDs.cbegin(), sameId))
        return FLastKey;
    FLastKey = TDataChangeOperator::KeyOf(AItem);
    FLastKeyTable = AItem.Table;
    FLastKeyIDs = AItem.IDs;
    return FLastKey;
}

void TChangesManager::StoreItem(TDataChangeOperator& AOperator, const QString& AKey)
{
    // A clearing item only removes what is pending. With nothing pending under its key there is
    // nothing to do.
    if (AOperator.HasFlag(dcfClear))
        return;
    AOperator.ValidateChanges();
    // Checked again because validation may have removed the last change of a modify, which then
    // must not be stored.
    if (AOperator.IsValid())
        FChanges[AKey] = AOperator.Item;
}

void TChangesManager::MergeWithExisting(TChanges::iterator APending)
{
    // The outcome takes the pending item's place (the same key): a row's
    // every column change merges into its item without a new node.
    const auto store = [&](TDataChangeOperator& AOperator) {
        AOperator.ValidateChanges();
        if (AOperator.IsValid())
            APending->second = std::move(AOperator.Item);
        else
            FChanges.erase(APending);
    };
    if (FCommitDCO->HasFlag(dcfClear)) {
        FChanges.erase(APending);
        return;
    }
    // The pending item is moved out, so from here each case has to refill its place or erase it;
    // otherwise an emptied item would stay under the key.
    FInnerDCO->Item = std::move(APending->second);
    // The column is the numeric value of the incoming kind, so the rule table depends on the order
    // modify, insert, delete. A pending plain insert and an incoming delete read [1][2],
    // NothingStored.
    switch (kMergeRules[pendingRow(*FInnerDCO)][int(FCommitDCO->Item.Kind)]) {
    case TMerge::Merged:
        // Kind, IDs and flags stay those of the pending item. An insert with name null to A,
        // merged with a modify A to B, remains an insert with name null to B.
        FInnerDCO->AddChangesFrom(FCommitDCO->Item);
        store(*FInnerDCO);
        break;
    case TMerge::IncomingStoredDeleted:
        // The flag records that the row existed before the insert, which pendingRow needs at the
        // next commit for this key.
        FCommitDCO->AddFlag(dcfDeleted);
        store(*FCommitDCO);
        break;
    case TMerge::IncomingStored:
        store(*FCommitDCO);
        break;
    case TMerge::PendingKept:
        // Puts back the item that was moved out above.
        APending->second = FInnerDCO->Item;
        break;
    case TMerge::NothingStored:
        FChanges.erase(APending);
        break;
    }
}

void TChangesManager::LoadFound(qsizetype AIndex)
{
    FLastFindIndex = AIndex;
    // Loads a copy, so the pending item is untouched by edits. AIndex must be within the last
    // result.
    FOuterDCO->Item = FLastFindResult.at(AIndex);
}

bool TChangesManager::FindByKey(const QString& AKey)
{
    // A failed search also drops the previous result, so Next then returns false; the outer
    // operator keeps the item it had.
    FLastFindResult.clear();
    FLastFindIndex = -1;
    const auto found = FChanges.find(AKey);
    if (found == FChanges.end())
        return false;
    FLastFindResult.append(found->second);
    LoadFound(0);
    return true;
}

int TChangesManager::FindByTable(const QString& ATableName)
{
    FLastFindResult.clear();
    FLastFindIndex = -1;
    // The result is a snapshot: commits made while stepping through it with Next neither change it
    // nor disturb the loop.
    for (const auto& [key, item] : FChanges)
        if (item.Table == ATableName)
            FLastFindResult.append(item);
    if (!FLastFindResult.isEmpty())
        LoadFound(0);
    return int(FLastFindResult.size());
}

bool TChangesManager::Next()
{
    // At the last item, or with no result, nothing is loaded and the position stays.
    if (FLastFindIndex < 0 || FLastFindIndex >= FLastFindResult.size() - 1)
        return false;
    LoadFound(FLastFindIndex + 1);
    return true;
}

TDataChangeOperator& TChangesManager::GetHelperDco(const void* AKey)
{
    // Each key gets its own operator on first use and the same one later, with whatever item it
    // still holds; call New to start afresh. The key is only an identity and is not dereferenced.
    auto& slot = FHelperDCOMap[AKey];
    if (!slot)
        slot = std::make_unique<TDataChangeOperator>(this);
    return *slot;
}

}  // namespace tb
