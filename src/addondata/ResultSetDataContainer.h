#pragma once
// The result set the data-container controller hands back for a set: one
// result item per processed item, with its identifier, a status and a
// message. An object belongs to one thread.

#include "addondata/TypedDataContainer.h"

namespace tb {

enum class TResultStatus {
    rsNone,
    rsInfo,
    rsAdded,
    rsModifed,
    rsSkipped,
    rsWarning,
    rsError,
    rsReplaced,
    rsCleared,
    rsDeleted,
};

class TResultItem : public TTypedDataContainer {
public:
    TB_DC_PROPERTY(String, ItemID, "ItemID")
    // From the stored value when there is one (0 when it is no number),
    // else the item's own field.
    TResultStatus ResultStatus() const;
    // Into the field and as the ordinal.
    void SetResultStatus(TResultStatus AValue);
    TB_DC_PROPERTY(String, ResultMessage, "ResultMessage")
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;

private:
    TResultStatus FResultStatus = TResultStatus::rsNone;
};

class TResultSetDataContainer : public TTypedDataContainer {
public:
    TResultItem* AddResult(
        const QString& AItemID, TResultStatus AResultStatus, const QString& AMessage);
    // The result at that position; null for another value.
    TResultItem* ResultItem(int AIndex) { return TypedAt<TResultItem>(AIndex); }
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

}  // namespace tb
