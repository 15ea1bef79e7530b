/*
 * Holds the descriptions of calculated columns and caches their values per record. The cache
 * copies each column's name and type when it is built, so later changes to the descriptions do not
 * reach it. Values sit in a vector indexed by record number, where an entry is null (not cached)
 * or has one optional per column. SetValue makes entries on demand, GetValue reads them, and the
 * insert and delete calls shift them to keep the numbers in step with the records.
 */
#include "db/CalcFieldsCache.h"

namespace tb {

namespace {

// Bytes a column's slot takes in a cached record: a value flag and the value.
int SlotSize(TFieldType AType)
{
    // An integer takes 1 + 4 = 5 bytes. The sizes only add up to FRecSize, as the values
    // themselves are held as QVariant; 0 marks a type without a slot.
    switch (AType) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftWideMemo:
        return 9;
    case ftInteger:
        return 5;
    case ftFloat:
        return 11;
    default:
        return 0;
    }
}

[[noreturn]] void Fail(const char* AText)
{
    throw ECalcFieldError(QString::fromLatin1(AText));
}

}  // namespace

void TCalcFieldInfo::Assign(const TCalcFieldInfo& ASource)
{
    FFieldName = ASource.FFieldName;
    FFieldCaption = ASource.FFieldCaption;
    FFieldType = ASource.FFieldType;
    FOnChange = ASource.FOnChange;
}

TCalcFieldInfo* TCalcFieldInfos::AddCalcFieldInfo(const QString& AFieldName)
{
    // Pointers handed out earlier for this name dangle after this. Those to other descriptions
    // stay good, since each has its own allocation.
    std::erase_if(FItems,
        [&](const auto& i) { return i->FFieldName.compare(AFieldName, Qt::CaseInsensitive) == 0; });
    FItems.push_back(std::make_unique<TCalcFieldInfo>(AFieldName));
    return FItems.back().get();
}

TCalcFieldInfo* TCalcFieldInfos::InfoByName(const QString& AFieldName) const
{
    for (const auto& i : FItems)
        if (i->FFieldName == AFieldName)
            return i.get();
    throw ECalcFieldError(
        QStringLiteral("TCalcFieldInfos.InfoByName:  CalcFieldInfo %1 not found").arg(AFieldName));
}

void TCalcFieldInfos::RemoveCalcFieldInfo(const QString& AFieldName)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if ((*it)->FFieldName.compare(AFieldName, Qt::CaseInsensitive) == 0) {
            FItems.erase(it);
            return;
        }
    }
}

TCalcFieldsCache::TCalcFieldsCache(const TCalcFieldInfos& ACalcFieldInfos, qsizetype ACapacity)
{
    qint32 offset = 0;
    for (int i = 0; i < ACalcFieldInfos.Count(); ++i) {
        const TCalcFieldInfo* info = ACalcFieldInfos.Item(i);
        const int size = SlotSize(info->FFieldType);
        if (size == 0)
            Fail("TCalcFieldsCache.Create not supportet type");
        FColumns.push_back({info->FFieldName, info->FFieldType});
        // A text and an integer column give 9 + 5 = 14.
        offset += size;
    }
    FRecSize = offset;
    // One entry more for the unused number 0: a capacity of 10 gives indices 0 to 10. A negative
    // capacity counts as 0.
    FRecords.resize(static_cast<size_t>(std::max<qsizetype>(ACapacity, 0) + 1));
}

int TCalcFieldsCache::ColumnOf(const QString& AFieldName) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].name == AFieldName)
            return static_cast<int>(i);
    return -1;
}

bool TCalcFieldsCache::IsRecordCached(qsizetype ARecNo) const
{
    return ARecNo > 0 && ARecNo < Count() && FRecords[static_cast<size_t>(ARecNo)] != nullptr;
}

QVariant TCalcFieldsCache::GetValue(qsizetype ARecNo, const QString& AFieldName) const
{
    // A record not cached, an unknown column and a stored Null all give an invalid QVariant;
    // IsRecordCached tells the first case apart.
    if (!IsRecordCached(ARecNo))
        return {};
    const int c = ColumnOf(AFieldName);
    if (c < 0)
        return {};
    const std::optional<QVariant>& slot =
        (*FRecords[static_cast<size_t>(ARecNo)])[static_cast<size_t>(c)];
    if (!slot)
        return {};
    if (SlotSize(FColumns[static_cast<size_t>(c)].type) == 0)
        Fail("TCalcFieldsCache.GetValue not supportet type");
    return *slot;
}

void TCalcFieldsCache::SetValue(qsizetype ARecNo, const QString& AFieldName, const QVariant& AValue)
{
    if (ARecNo <= 0)
        return;
    // Growing fills the gap with null entries: writing record 8 when Count() is 5 makes it 9, and
    // 5 to 7 stay uncached.
    if (ARecNo >= Count())
        FRecords.resize(static_cast<size_t>(ARecNo + 1));
    auto& record = FRecords[static_cast<size_t>(ARecNo)];
    // Made before the column is looked up, so even an unknown name or a Null value leaves the
    // record cached.
    if (!record)
        record = std::make_unique<std::vector<std::optional<QVariant>>>(FColumns.size());
    const int c = ColumnOf(AFieldName);
    if (c < 0)
        return;
    std::optional<QVariant>& slot = (*record)[static_cast<size_t>(c)];
    if (AValue.isNull()) {
        slot.reset();
        return;
    }
    // The value is converted to the column's type: the text "12" becomes the number 12 in an
    // integer column.
    switch (FColumns[static_cast<size_t>(c)].type) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftWideMemo:
        slot = QVariant(AValue.toString());
        break;
    case ftInteger:
        slot = QVariant(static_cast<qint32>(AValue.toLongLong()));
        break;
    case ftFloat:
        slot = QVariant(AValue.toDouble());
        break;
    default:
        Fail("TCalcFieldsCache.SetValue not supportet type");
    }
}

void TCalcFieldsCache::ClearRecordCache(qsizetype ARecNo)
{
    // The entry itself stays, so later records keep their numbers.
    if (ARecNo > 0 && ARecNo < Count())
        FRecords[static_cast<size_t>(ARecNo)].reset();
}

void TCalcFieldsCache::DeleteRecordCache(qsizetype ARecNo)
{
    // Later entries move down: after deleting 3, the values cached for 4 answer for 3.
    if (ARecNo > 0 && ARecNo < Count())
        FRecords.erase(FRecords.begin() + ARecNo);
}

void TCalcFieldsCache::InsertRecordCache(qsizetype ARecNo)
{
    // The new entry is not cached yet, and the values of 3 move to 4 when 3 is inserted. Past the
    // end there is nothing to shift.
    if (ARecNo > 0 && ARecNo < Count())
        FRecords.insert(FRecords.begin() + ARecNo, nullptr);
}

}  // namespace tb
