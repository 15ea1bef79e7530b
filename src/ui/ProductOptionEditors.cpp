/*
 * Builds one edit properties object for each described option and keeps it in a map under the
 * option's id. The constructor does all the building through CreateOptionEditProperties, so
 * ForOption is a plain lookup. The map owns the objects: a pointer from ForOption is good only as
 * long as the TOcProductOptionEditors it came from.
 */
#include "ui/ProductOptionEditors.h"

#include "ui/EditPropertyClasses.h"
#include "ui/OcEditProperties.h"

namespace tb {

std::unique_ptr<TTbEditProperties> CreateOptionEditProperties(const TOptionEditProperties& AKind)
{
    switch (AKind.Kind) {
    case TOptionEditorKind::ImageComboBox: {
        auto combo = std::make_unique<TTbImageComboBoxProperties>();
        for (const TOptionEditItem& item : AKind.Items)
            combo->AddItem(item.Value, item.Caption);
        return combo;
    }
    case TOptionEditorKind::RadioGroup: {
        auto radio = std::make_unique<TTbRadioGroupProperties>();
        for (const TOptionEditItem& item : AKind.Items)
            radio->AddItem(item.Value, item.Caption);
        return radio;
    }
    case TOptionEditorKind::CheckGroup: {
        auto group = std::make_unique<TOcEditPropertiesCheckGroup>();
        for (const TOptionEditItem& item : AKind.Items)
            group->AddItem(item.Value, item.Caption);
        return group;
    }
    case TOptionEditorKind::Memo:
        return std::make_unique<TTbMemoEditProperties>();
    case TOptionEditorKind::Date:
        return std::make_unique<TOcEditPropertiesOptionDate>();
    case TOptionEditorKind::Time:
        return std::make_unique<TOcEditPropertiesOptionTime>();
    case TOptionEditorKind::DateTime:
        return std::make_unique<TOcEditPropertiesOptionDateTime>();
    case TOptionEditorKind::Text:
        // Text leaves the switch for the plain editor below, which also serves a Kind outside the
        // enumeration, so the function does not return null.
        break;
    }
    return std::make_unique<TTbEditProperties>();
}

TOcProductOptionEditors::TOcProductOptionEditors(const TOcProductOptionsInfo& AInfo)
{
    // An id without a description gets no entry, so ForOption answers null for it just as for an
    // unknown id.
    for (int optionId : AInfo.EditPropertiesOptionIds())
        if (const TOptionEditProperties* kind = AInfo.GetEditProperties(optionId))
            FEditors[optionId] = CreateOptionEditProperties(*kind);
}

TOcProductOptionEditors::~TOcProductOptionEditors() = default;

const TTbEditProperties* TOcProductOptionEditors::ForOption(int AOptionId) const
{
    const auto it = FEditors.find(AOptionId);
    return it == FEditors.end() ? nullptr : it->second.get();
}

}  // namespace tb
