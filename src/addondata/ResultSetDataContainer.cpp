/*
 * Builds result items and reads their status back, also after a trip through XML, where NewNested
 * restores the item class and KeyType the integer type of the status.
 */
#include "addondata/ResultSetDataContainer.h"

namespace tb {

TB_DC_KEY_TYPES(TResultItem, TTypedDataContainer,
    TB_DC_KEY_TYPE(String, ItemID, "ItemID") TB_DC_KEY_TYPE(Integer, ResultStatus, "ResultStatus")
        TB_DC_KEY_TYPE(String, ResultMessage, "ResultMessage"))

TResultStatus TResultItem::ResultStatus() const
{
    const QString key = QStringLiteral("ResultStatus");
    if (!ValueExists(key))
        return FResultStatus;
    // The stored number is checked before the cast: 5 gives rsWarning, 12 gives rsNone. A status
    // added after rsDeleted needs this bound moved.
    const int value = GetValueAsInteger(key);
    return value >= 0 && value <= int(TResultStatus::rsDeleted) ? TResultStatus(value)
                                                                : TResultStatus::rsNone;
}

void TResultItem::SetResultStatus(TResultStatus AValue)
{
    FResultStatus = AValue;
    SetValueAsInteger(QStringLiteral("ResultStatus"), int(AValue));
}

TResultItem* TResultSetDataContainer::AddResult(
    const QString& AItemID, TResultStatus AResultStatus, const QString& AMessage)
{
    auto item = std::make_unique<TResultItem>();
    item->SetItemID(AItemID);
    item->SetResultStatus(AResultStatus);
    item->SetResultMessage(AMessage);
    // Taken before the move, which leaves item null. A repeated AItemID is appended as another
    // result.
    TResultItem* result = item.get();
    AddValueAsContainer(QStringLiteral("ResultItem"), std::move(item));
    return result;
}

std::unique_ptr<TDataContainerBase> TResultSetDataContainer::NewNested(const QString& AName) const
{
    if (AName == u"ResultItem")
        return std::make_unique<TResultItem>();
    return TTypedDataContainer::NewNested(AName);
}

}  // namespace tb
