// The option-type helpers: every kind to its shop text and back, captions,
// and texts the shop does not write.
#include "model/OptionTypes.h"

#include <gtest/gtest.h>

namespace tb::test {
namespace {

TEST(OptionTypesTest, KindsTextsAndCaptions)
{
    struct Case {
        TOptionType type;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {{otSelect, "select", "Select"}, {otRadio, "radio", "Radio"},
        {otCheckBox, "checkbox", "Checkbox"}, {otImage, "image", "Image"}, {otText, "text", "Text"},
        {otTextArea, "textarea", "Textarea"}, {otFile, "file", "File"}, {otDate, "date", "Date"},
        {otTime, "time", "Time"}, {otDateTime, "datetime", "Date and Time"}};
    // Each row is checked in both directions, so a kind whose text is written one way and read
    // another fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(OptionTypeToString(c.type), QString::fromLatin1(c.text));
        EXPECT_EQ(StringToOptionType(QString::fromLatin1(c.text)), c.type) << c.text;
        EXPECT_EQ(OptionTypeToCaption(c.type), QString::fromLatin1(c.caption));
    }
    EXPECT_EQ(OptionTypeToString(otNone), QString());
    // Reading is exact: a capital letter, a space before or after, or a space inside a known text
    // all give otNone. The empty text belongs here too, which fits the line above, where otNone is
    // written as an empty text.
    for (const char* other : {"Select", "", " select", "date time", "datetime "})
        EXPECT_EQ(StringToOptionType(QString::fromLatin1(other)), otNone) << other;
}

}  // namespace
}  // namespace tb::test
