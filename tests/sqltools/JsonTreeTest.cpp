// JSON cells: member order, number texts and escapes kept; white space
// outside strings dropped without being fooled by escaped quotes; edited
// leaves keep their kind; what is not JSON is refused.
#include "sqltools/JsonTree.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Cell texts are parsed into a tree, edited leaf by leaf and written back, and the result is
// compared with exact strings. This helper walks down from the root by child indexes counted from
// 0, so {1, 0} is the first element of the second member. SetJsonLeafText tells by its return
// value whether a text was accepted, and ParseJsonTree answers a refused text with a null pointer.
TJsonNode& LeafOfJsonTreeTest(TJsonNode& ARoot, std::initializer_list<int> APath)
{
    TJsonNode* node = &ARoot;
    for (int i : APath)
        node = node->children.at(static_cast<size_t>(i)).get();
    return *node;
}

}  // namespace

TEST(JsonTree, KeepsOrderNumberTextsAndEscapes)
{
    // Sorted members would put a before b, and a number kept as a double would turn 1.50 into 1.5.
    const QString cell = QStringLiteral(R"({"b":1,"a":[1.50,"x\" y  z"],"c":null})");
    auto tree = ParseJsonTree(StripJsonWhiteSpace(cell));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(WriteJsonTree(*tree), cell);
    EXPECT_EQ(tree->children[0]->name, u"b");
    // The node holds the text without escapes; the backslash returns when the tree is written.
    EXPECT_EQ(LeafOfJsonTreeTest(*tree, {1, 1}).text, u"x\" y  z");

    ASSERT_TRUE(SetJsonLeafText(LeafOfJsonTreeTest(*tree, {1, 0}), QStringLiteral("2.75")));
    EXPECT_EQ(WriteJsonTree(*tree), QStringLiteral(R"({"b":1,"a":[2.75,"x\" y  z"],"c":null})"));
    // The leaf was a string and stays one, so 123 is written in quotes.
    ASSERT_TRUE(SetJsonLeafText(LeafOfJsonTreeTest(*tree, {1, 1}), QStringLiteral("123")));
    EXPECT_EQ(WriteJsonTree(*tree), QStringLiteral(R"({"b":1,"a":[2.75,"123"],"c":null})"));
    // A number refuses a text that is no number; a string takes a quote and a line break.
    EXPECT_FALSE(SetJsonLeafText(LeafOfJsonTreeTest(*tree, {0}), QStringLiteral("24,50")));
    ASSERT_TRUE(SetJsonLeafText(LeafOfJsonTreeTest(*tree, {1, 1}), QStringLiteral("a\"b\nc")));
    // The first member is still 1, so the refused text left it alone. The line break is written as
    // a backslash and an n.
    EXPECT_EQ(WriteJsonTree(*tree), QStringLiteral(R"({"b":1,"a":[2.75,"a\"b\nc"],"c":null})"));
}

TEST(JsonTree, WhiteSpaceOutsideStringsGoes)
{
    // The second name ends in an escaped backslash, so the quote after it does close the string.
    // Taking that quote as escaped would keep the blanks that follow.
    EXPECT_EQ(StripJsonWhiteSpace(
                  QStringLiteral("{ \"a\" : \"x\\\" y  z\" ,\n\t\"b\\\\\" : [ 1 , 2 ] }")),
        QStringLiteral(R"({"a":"x\" y  z","b\\":[1,2]})"));
}

TEST(JsonTree, NullMembersTakeTheKindOfTheirText)
{
    struct Case {
        const char* text;
        const char* written;
    };
    for (const Case& c : {Case{"12", "{\"v\":12}"}, Case{"true", "{\"v\":true}"},
             Case{"abc", "{\"v\":\"abc\"}"}, Case{"null", "{\"v\":null}"}}) {
        SCOPED_TRACE(c.text);
        // Parsed anew for each case, because the first text set decides the kind of a null leaf.
        auto tree = ParseJsonTree(QStringLiteral("{\"v\":null}"));
        ASSERT_TRUE(SetJsonLeafText(*tree->children[0], QString::fromUtf8(c.text)));
        EXPECT_EQ(WriteJsonTree(*tree), QString::fromUtf8(c.written));
    }
    auto flag = ParseJsonTree(QStringLiteral("[false]"));
    // Unlike null, false already has a kind, so a text that is no boolean is refused.
    EXPECT_FALSE(SetJsonLeafText(*flag->children[0], QStringLiteral("yes")));
    EXPECT_TRUE(SetJsonLeafText(*flag->children[0], QStringLiteral("true")));
    EXPECT_EQ(WriteJsonTree(*flag), u"[true]");
}

TEST(JsonTree, RefusesWhatIsNotJson)
{
    // The texts go to the parser without stripping, which matters for [1 2]: with its blank
    // dropped it would read [12], a valid array. Leading zeros, a point without digits, unknown
    // escapes and text after the end are refused too.
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "01", "1.", "\"open",
             "{\"a\":1}x", "tru", "[1 2]", "\"a\\qb\""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseJsonTree(QString::fromUtf8(text)), nullptr);
    }
    for (const char* number : {"0", "-0.5", "1e3", "2.5E-7", "19.99"})
        EXPECT_TRUE(IsJsonNumberText(QString::fromUtf8(number))) << number;
}

}  // namespace tb
