/*
 * Translates option kinds to and from their texts and captions through one constant table indexed
 * by the enumeration value.
 */
#include "model/OptionTypes.h"

#include <array>

namespace tb {

namespace {

struct TOptionTypeInfo {
    const char* text;
    const char* caption;
};

// The order must be that of TOptionType: otDate is 8 and finds "date" at index 8. A kind added in
// one place only would shift the texts of those after it.
constexpr std::array<TOptionTypeInfo, 11> kOptionTypes{
    {{"", ""}, {"select", "Select"}, {"radio", "Radio"}, {"checkbox", "Checkbox"},
        {"image", "Image"}, {"text", "Text"}, {"textarea", "Textarea"}, {"file", "File"},
        {"date", "Date"}, {"time", "Time"}, {"datetime", "Date and Time"}}};

}  // namespace

QString OptionTypeToString(TOptionType AType)
{
    // A value outside the enumeration gives an empty text instead of a read past the table.
    const auto index = static_cast<size_t>(AType);
    return index < kOptionTypes.size() ? QString::fromLatin1(kOptionTypes[index].text) : QString();
}

TOptionType StringToOptionType(const QString& AText)
{
    // Entry 0 is left out, since its empty text would give otNone anyway.
    for (size_t i = 1; i < kOptionTypes.size(); ++i) {
        if (AText == QLatin1String(kOptionTypes[i].text))
            return static_cast<TOptionType>(i);
    }
    return otNone;
}

QString OptionTypeToCaption(TOptionType AType)
{
    const auto index = static_cast<size_t>(AType);
    return index < kOptionTypes.size() ? QString::fromLatin1(kOptionTypes[index].caption)
                                       : QString();
}

bool OptionTypeHasValues(TOptionType AType)
{
    return AType == otSelect || AType == otRadio || AType == otCheckBox || AType == otImage;
}

}  // namespace tb
