#pragma once
// The texts of one record per language: one nested TItem per language, each
// under "nn_lang_data_item", found by its LangID (exact comparison, the
// first match wins). An object belongs to one thread.

#include "addondata/TypedDataContainer.h"

namespace tb {

inline const QString kLanguageDataItem = QStringLiteral("nn_lang_data_item");

template <class TItem> class TLanguageDataContainerOf : public TTypedDataContainer {
public:
    // The item of that language, made when there is none.
    TItem* AddLanguageContainer(const QString& ALanguageID)
    {
        if (TItem* found = GetLanguageContainer(ALanguageID))
            return found;
        auto item = std::make_unique<TItem>();
        item->SetLangID(ALanguageID);
        TItem* result = item.get();
        AddValueAsContainer(kLanguageDataItem, std::move(item));
        return result;
    }
    // Null when there is none.
    TItem* GetLanguageContainer(const QString& ALanguageID)
    {
        for (int i = 0; i < Count(); ++i) {
            TItem* item = GetLanguageContainerIdx(i);
            if (item != nullptr && item->LangID() == ALanguageID)
                return item;
        }
        return nullptr;
    }
    // Null unless the value at Index is a language item.
    TItem* GetLanguageContainerIdx(int Index)
    {
        if (Index < 0 || Index >= Count() || Items(Index).FName != kLanguageDataItem)
            return nullptr;
        return TypedAt<TItem>(Index);
    }
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override
    {
        if (AName == kLanguageDataItem)
            return std::make_unique<TItem>();
        return TTypedDataContainer::NewNested(AName);
    }
};

}  // namespace tb
