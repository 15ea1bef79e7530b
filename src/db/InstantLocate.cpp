/*
 * Keeps hash lookups in step with a dataset: the text of a record's key fields becomes one key,
 * and the record's number, value or integer is stored under it. A rebuild walks the dataset with
 * controls disabled and passes each record to AddKey; the filler makes one such walk for its whole
 * list. Single-entry lookups keep the holder of a key in FHash, its duplicates in FTwins and the
 * duplicates' bookmarks in FTwinRecords, so these three must change together. Removal computes the
 * key from the current record, so it must run while that record is current and still has the key
 * values it was added with.
 */
#include "db/InstantLocate.h"

#include "foundation/ScopeGuard.h"

#include <algorithm>

namespace tb {

namespace {

// Characters below code 33 off both ends, then lower case.
QString TrimLower(const QString& AText)
{
    // The second scan stops at b, so a text of blanks alone gives an empty string. Blanks inside
    // the text stay: " A B " becomes "a b".
    qsizetype b = 0, e = AText.size();
    while (b < e && AText.at(b).unicode() < 33)
        ++b;
    while (e > b && AText.at(e - 1).unicode() < 33)
        --e;
    return AText.mid(b, e - b).toLower();
}

bool IsBlank(const QString& AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar c) { return c.unicode() < 33; });
}

// Walks every record with controls disabled and comes back to the record
// that was current, also when a step throws.
template <typename Step> void WalkRecords(TDataSet* ADataSet, Step AStep)
{
    // Leaves before controls are disabled, so nothing has to be restored on this path.
    if (!ADataSet || !ADataSet->isOpen() || ADataSet->isEmpty())
        return;
    ADataSet->disableControls();
    const qsizetype recNo = ADataSet->recNo();
    // Both ways out share this closure: the guard runs it when a step throws, otherwise it is
    // called by hand after dismiss. Controls are thus enabled once for the one disable.
    const auto restore = [&] {
        ADataSet->setRecNo(recNo);
        ADataSet->enableControls();
    };
    TScopeFail restoreAfterError(restore);
    for (ADataSet->first(); !ADataSet->eof(); ADataSet->next())
        AStep();
    restoreAfterError.dismiss();
    restore();
}

}  // namespace

QStringList VarRecToStrings(const QVariantList& AValues)
{
    QStringList r;
    for (const QVariant& v : AValues)
        r.append(TDataField::textOf(v));
    return r;
}

TDataSetNavigationBase::TDataSetNavigationBase(TDataSet* ADataSet, const QStringList& AFields)
    : FDataSet(ADataSet), FFields(AFields)
{
}

TDataSetNavigationBase::~TDataSetNavigationBase()
{
    // The filler holds plain pointers, so a lookup that dies first has to leave its list.
    if (FHashFiller)
        FHashFiller->Remove(this);
}

QString TDataSetNavigationBase::GetKey(const QStringList& AValues)
{
    QString key;
    for (int i = 0; i < AValues.size(); ++i) {
        // A blank start is replaced, not extended: {"", "A"} gives "a", while {"A", "B"} gives
        // "a|b" and {"A", ""} gives "a|". Only the ends of the joined text are trimmed, so {"A ",
        // "B"} gives "a |b" and does not match "a|b".
        if (i == 0 || IsBlank(key))
            key = AValues[i];
        else
            key += QLatin1Char('|') + AValues[i];
    }
    return TrimLower(key);
}

QString TDataSetNavigationBase::CurrentKey() const
{
    // The order of FFields is part of the key: callers must give their values in the same order to
    // find it.
    QStringList values;
    for (const QString& f : FFields)
        values.append(FDataSet->fieldByName(f).asString());
    return GetKey(values);
}

bool TDataSetNavigationBase::CanReadRecords() const
{
    if (!FDataSet || !FDataSet->isOpen())
        return false;
    return std::all_of(FFields.begin(), FFields.end(),
        [this](const QString& f) { return FDataSet->findField(f) != nullptr; });
}

void TDataSetNavigationBase::ReBuild()
{
    // Cleared even when the records cannot be read, so no keys of an earlier result survive.
    ClearKeys();
    if (CanReadRecords())
        WalkRecords(FDataSet, [this] { AddKey(CurrentKey()); });
}

void TDataSetNavigationBase::AddCurrentRecord()
{
    if (CanReadRecords())
        AddKey(CurrentKey());
}

void TDataSetNavigationBase::DeleteCurrentRecord()
{
    if (CanReadRecords())
        RemoveKey(CurrentKey());
}

// --- TInstantLocateBase ----------------------------------------------------------

qsizetype TInstantLocateBase::RecNoOf(TEntry& AEntry) const
{
    if (AEntry.record == kNoBookmark)
        return 0;
    // Usually the record is still where it was seen: no search.
    if (DataSet()->bookmarkAt(AEntry.recNo) != AEntry.record)
        AEntry.recNo = DataSet()->recNoOf(AEntry.record);
    return AEntry.recNo;
}

void TInstantLocateBase::AddKey(const QString& AKey)
{
    const TEntry entry{CurrentValue(), DataSet()->bookmark(), DataSet()->recNo()};
    const auto it = FHash.find(AKey);
    if (it == FHash.end()) {
        FHash.insert(AKey, entry);
        return;
    }
    // Without a bookmark a duplicate could not be found again, so it is dropped. A record that
    // already holds the key keeps its old entry: to take in a changed value it must be removed and
    // added again.
    if (entry.record == kNoBookmark || it->record == entry.record)
        return;
    // A record waits in one place only; adding it twice would leave an entry behind after its
    // removal.
    if (FTwinRecords.contains(entry.record))
        return;
    QList<TEntry>& twins = FTwins[AKey];
    const qsizetype holderAt = RecNoOf(*it);
    // With the holder at 8, a record at 5 takes the key and the old holder becomes the first twin,
    // which keeps the twins in record order. A holder no longer in the dataset (0) is replaced
    // too; one without a bookmark keeps the key.
    if (it->record != kNoBookmark && (holderAt == 0 || entry.recNo < holderAt)) {
        FTwinRecords.insert(it->record);
        twins.prepend(*it);
        *it = entry;
    } else {
        FTwinRecords.insert(entry.record);
        // In record order, as a rebuild has them: a record put in between or
        // refreshed is not the last. Inserts and deletes keep the twins'
        // order, so a binary search finds the place; finding a moved record
        // is a walk over the dataset, so few of them are looked at.
        qsizetype at = twins.size();
        // Twins at 3, 7 and 9 and a new record at 5: 9 is greater, so the search runs over places
        // 0 to 2; 7 is greater, 3 is not, and the record goes in at place 1. A record after the
        // last twin, the usual case in a walk, skips the search.
        if (at > 0 && RecNoOf(twins[at - 1]) > entry.recNo) {
            qsizetype low = 0;
            --at;
            while (low < at) {
                const qsizetype mid = low + (at - low) / 2;
                if (RecNoOf(twins[mid]) > entry.recNo)
                    at = mid;
                else
                    low = mid + 1;
            }
        }
        twins.insert(at, entry);
    }
}

void TInstantLocateBase::DropHolder(QHash<QString, TEntry>::iterator AIt)
{
    // Emptied twin lists are erased wherever entries leave them, so a list found here has a first
    // entry to take.
    const auto twins = FTwins.find(AIt.key());
    if (twins == FTwins.end()) {
        FHash.erase(AIt);
        return;
    }
    *AIt = twins->takeFirst();
    // AIt now refers to the promoted entry, whose record holds the key and no longer counts as a
    // twin.
    FTwinRecords.remove(AIt->record);
    if (twins->isEmpty())
        FTwins.erase(twins);
}

void TInstantLocateBase::RemoveKey(const QString& AKey)
{
    const TBookmark record = DataSet()->bookmark();
    if (record == kNoBookmark)
        return;
    const auto it = FHash.find(AKey);
    if (it == FHash.end())
        return;
    if (it->record == record) {
        DropHolder(it);
        return;
    }
    // The set answers at once for records that wait nowhere and saves a scan of the twin list.
    if (!FTwinRecords.contains(record))
        return;
    const auto twins = FTwins.find(AKey);
    if (twins == FTwins.end()
        || twins->removeIf([record](const TEntry& t) { return t.record == record; }) == 0)
        return;
    // Reached only when an entry really left the list, so set and lists stay in step.
    FTwinRecords.remove(record);
    if (twins->isEmpty())
        FTwins.erase(twins);
}

// --- TInstantLocate --------------------------------------------------------------

TInstantLocate::TInstantLocate(TDataSet* ADataSet, bool ABuild, const QStringList& AFields)
    : TInstantLocateBase(ADataSet, AFields)
{
    BuildIf(ABuild);
}

QVariant TInstantLocate::CurrentValue() const
{
    return QVariant(static_cast<qlonglong>(DataSet()->recNo()));
}

qsizetype TInstantLocate::ResolveRecNo(const QString& AKey)
{
    const auto it = FHash.find(AKey);
    if (it == FHash.end())
        return 0;
    // An entry without a bookmark cannot be followed when records move: its stored number is used
    // as it is, and 0 stands for text that is no number.
    if (it->record == kNoBookmark) {
        bool ok = false;
        const qsizetype stored = it->value.toString().toLongLong(&ok);
        return ok ? stored : 0;
    }
    if (const qsizetype recNo = RecNoOf(*it); recNo > 0)
        return recNo;
    // The holder has left the dataset: the first twin still present answers. The hash itself is
    // not changed; only RemoveKey or a rebuild hands the key on.
    const auto twins = FTwins.find(AKey);
    if (twins != FTwins.end())
        for (TEntry& t : *twins)
            if (const qsizetype recNo = RecNoOf(t); recNo > 0)
                return recNo;
    return 0;
}

bool TInstantLocate::InstantLocate(const QStringList& AValues, bool AGoToRecord)
{
    const qsizetype recNo = ResolveRecNo(GetKey(AValues));
    if (recNo <= 0)
        return false;
    if (AGoToRecord)
        DataSet()->setRecNo(recNo);
    return true;
}

bool TInstantLocate::InstantLocateEx(const QVariantList& AValues, bool AGoToRecord)
{
    return InstantLocate(VarRecToStrings(AValues), AGoToRecord);
}

// --- TInstantLocateValue -------------------------------------------------------------

TInstantLocateValue::TInstantLocateValue(
    TDataSet* ADataSet, const QString& AField, const QStringList& AFields, bool ABuild)
    : TInstantLocateBase(ADataSet, AFields), FField(AField)
{
    BuildIf(ABuild);
}

std::unique_ptr<TInstantLocateValue> TInstantLocateValue::CreateInstantLocateValue(
    TDataSet* ADataSet, const QString& AField, const QStringList& AFields)
{
    return std::make_unique<TInstantLocateValue>(ADataSet, AField, AFields, true);
}

std::unique_ptr<TInstantLocateValue> TInstantLocateValue::CreateInstantLocateValueIdle(
    TDataSet* ADataSet, const QString& AField, const QStringList& AFields)
{
    return std::make_unique<TInstantLocateValue>(ADataSet, AField, AFields, false);
}

QVariant TInstantLocateValue::CurrentValue() const
{
    return DataSet()->fieldByName(FField).value();
}

bool TInstantLocateValue::CanReadRecords() const
{
    // The value field counts as well, since CurrentValue reads it for each added record.
    return TInstantLocateBase::CanReadRecords() && DataSet()->findField(FField) != nullptr;
}

QVariant TInstantLocateValue::InstantLocateValue(const QStringList& AValues) const
{
    const auto it = FHash.constFind(GetKey(AValues));
    // A missing key gives the default, an invalid QVariant until SetDefValue is called.
    return it == FHash.constEnd() ? FDefValue : it->value;
}

bool TInstantLocateValue::AddValueToHash(const QStringList& AIDs, const QVariant& AValue)
{
    const QString key = GetKey(AIDs);
    // A key already there wins, whether it came from a record or by hand.
    if (FHash.contains(key))
        return false;
    FHash.insert(key, TEntry{AValue, kNoBookmark, 0});
    return true;
}

void TInstantLocateValue::DeleteValueFromHash(const QStringList& AIDs)
{
    const QString key = GetKey(AIDs);
    // The whole key goes, twins included: unlike RemoveKey, no waiting record takes it over.
    FHash.remove(key);
    for (const TEntry& t : FTwins.take(key))
        FTwinRecords.remove(t.record);
}

// --- TInstantLocateMultiValue ---------------------------------------------------------

TInstantLocateMultiValue::TInstantLocateMultiValue(
    TDataSet* ADataSet, const QString& AIntField, const QStringList& AFields, bool ABuild)
    : TDataSetNavigationBase(ADataSet, AFields), FIntValueField(AIntField)
{
    BuildIf(ABuild);
}

bool TInstantLocateMultiValue::CanReadRecords() const
{
    return TDataSetNavigationBase::CanReadRecords()
        && (HoldsRecordNumbers() || DataSet()->findField(FIntValueField.trimmed()) != nullptr);
}

qint32 TInstantLocateMultiValue::CurrentInt() const
{
    // Record numbers and field values alike are narrowed to 32 bits here.
    if (FIntValueField.trimmed().isEmpty())
        return static_cast<qint32>(DataSet()->recNo());
    return static_cast<qint32>(DataSet()->fieldByName(FIntValueField.trimmed()).asInteger());
}

void TInstantLocateMultiValue::AddKey(const QString& AKey)
{
    // Equal integers are kept side by side, one per added record, in the order of adding.
    FHash[AKey].append(CurrentInt());
}

void TInstantLocateMultiValue::RemoveKey(const QString& AKey)
{
    auto it = FHash.find(AKey);
    if (it == FHash.end())
        return;
    // One entry per record: a twin record with the same integer keeps its own.
    it->removeOne(CurrentInt());
    // An emptied list is erased so that the hash holds only keys with values.
    if (it->isEmpty())
        FHash.erase(it);
}

QList<qint32> TInstantLocateMultiValue::GetValues(const QStringList& AValues) const
{
    return FHash.value(GetKey(AValues));
}

QList<qint32> TInstantLocateMultiValue::GetValuesEx(const QVariantList& AValues) const
{
    return GetValues(VarRecToStrings(AValues));
}

// --- THashFiller -------------------------------------------------------------------

THashFiller::~THashFiller()
{
    // Without this a lookup that outlives the filler would call Remove on a destroyed object.
    for (TDataSetNavigationBase* l : FList)
        l->FHashFiller = nullptr;
}

void THashFiller::Add(TDataSetNavigationBase* ALookup)
{
    if (!ALookup || ALookup->DataSet() != FDataSet)
        return;
    if (std::find(FList.begin(), FList.end(), ALookup) != FList.end())
        return;
    // A lookup has one back pointer and so one filler. The old one lets go first, because its
    // Remove sets the pointer to null.
    if (ALookup->FHashFiller)
        ALookup->FHashFiller->Remove(ALookup);
    FList.push_back(ALookup);
    ALookup->FHashFiller = this;
}

void THashFiller::Remove(TDataSetNavigationBase* ALookup)
{
    const auto it = std::find(FList.begin(), FList.end(), ALookup);
    if (it == FList.end())
        return;
    FList.erase(it);
    ALookup->FHashFiller = nullptr;
}

void THashFiller::AddCurrentRecord()
{
    for (TDataSetNavigationBase* l : FList)
        l->AddCurrentRecord();
}

void THashFiller::DeleteCurrentRecord()
{
    for (TDataSetNavigationBase* l : FList)
        l->DeleteCurrentRecord();
}

void THashFiller::ClearHash()
{
    for (TDataSetNavigationBase* l : FList)
        l->ClearKeys();
}

void THashFiller::ReBuild()
{
    if (FList.empty())
        return;
    // Each lookup tests CanReadRecords for itself at each record, so one that lacks a field stays
    // out without stopping the others.
    WalkRecords(FDataSet, [this] { AddCurrentRecord(); });
}

}  // namespace tb
