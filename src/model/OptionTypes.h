#pragma once
// The kinds of product options: the enumeration, the shop's option type
// texts ("select", "radio" ...) and their captions. The texts are compared
// exactly (case-sensitive), as the shop stores them.
// Thread: any.

#include <QtCore/QString>

namespace tb {

enum TOptionType {
    otNone,
    otSelect,
    otRadio,
    otCheckBox,
    otImage,
    otText,
    otTextArea,
    otFile,
    otDate,
    otTime,
    otDateTime
};

// The shop's text of a kind; empty for otNone.
QString OptionTypeToString(TOptionType AType);
// The kind of a shop text; otNone for any other text.
TOptionType StringToOptionType(const QString& AText);
// The caption shown for a kind ("Date and Time"); empty for otNone.
QString OptionTypeToCaption(TOptionType AType);
// Whether a product offers the kind as a choice of values (select, radio,
// checkbox, image), rather than a text, date or file it asks for.
bool OptionTypeHasValues(TOptionType AType);

}  // namespace tb
